// The modern view's widget kit on one sheet: knobs at several values, the
// choices, tabs and actions, the harmonic editor at three morph positions,
// both wave pads (one mid-stroke) and the keyboard with keys held.
//   velk_snap modern-widgets out.png [scale=2]

#include "SheetParts.h"
#include "Sheets.h"
#include "core/PluginProcessor.h"
#include "modern/Buttons.h"
#include "modern/Choice.h"
#include "modern/Harmonics.h"
#include "modern/Keys.h"
#include "modern/Knob.h"
#include "modern/WavePad.h"

namespace
{
using Snap::caption;
using Snap::mouseAt;

// Turns a value in the parameter's own units into its 0..1 range and sets it as a host change
// would.
void setPlain(VelkProcessor& p, int role, float value)
{
    auto* param = p.parameters.getParameter(Velk::paramDef(Velk::ids()[role]).id);
    param->setValueNotifyingHost(param->convertTo0to1(value));
}

juce::Image paintSheet(const Snap::Args& args)
{
    const float scale = juce::jlimit(0.5f, 4.0f, args.getValue("scale", "1").getFloatValue());
    VelkProcessor p;
    using namespace Velk::Role;

    struct KnobShown
    {
        int role;
        float value;
        const char* caption;
        juce::Colour colour;
    };
    // There are 18 knobs in one row, 58 px apart from x=24, so the last one ends at x=1062.
    const KnobShown knobs[] = {
        {volume, 0.0f, "Volume", Modern::neutral},       {volume, 5.2f, "Volume", Modern::neutral},
        {volume, 10.0f, "Volume", Modern::neutral},      {ampAttack, 0.0f, "Attack", Modern::neutral},
        {ampAttack, 10.0f, "Attack", Modern::neutral},   {waveAttack, -1.0f, "Attack", Modern::colourA},
        {ekoRepeat, -6.0f, "Repeat", Modern::neutral},   {detune, 9.96f, "Detune", Modern::colourB},
        {detune, 50.0f, "Detune", Modern::colourB},      {cutoff1, 7.3f, "Cutoff 1", Modern::amber},
        {resonance, 9.8f, "Resonance", Modern::amber},   {filterEnvAmount, 4.0f, "Env Amount", Modern::amber},
        {lineACutoff, 10.0f, "Cutoff", Modern::colourA}, {lineBCutoff, 1.0f, "Cutoff", Modern::colourB},
        {vibratoAmount, 0.012f, "Amount", Modern::blue}, {lfoDelay, 12.0f, "Delay", Modern::blue},
        {ekoDelay, 0.35f, "Delay", Modern::neutral},     {reverbMix, -3.25f, "Mix", Modern::neutral},
    };

    juce::Component sheet;
    sheet.setSize(1260, 860);
    juce::OwnedArray<juce::Component> children;
    // `children` owns every widget and `sheet` parents it. Being declared later, `children` is
    // destroyed first and deletes the widgets.
    const auto add = [&](juce::Component* c, juce::Rectangle<int> r)
    {
        children.add(c);
        c->setBounds(r);
        sheet.addAndMakeVisible(c);
        return c;
    };

    // Two of each knob kind would share a parameter: each knob gets the value
    // just before the sheet paints it, so every one shows its own.
    std::vector<std::pair<Modern::Knob*, float>> knobValues;
    for (size_t i = 0; i < std::size(knobs); ++i)
    {
        auto* k = new Modern::Knob(p, Velk::ids()[knobs[i].role], knobs[i].caption);
        k->colour = knobs[i].colour;
        add(k, {24 + (int)i * 58, 40, 52, 66});
        knobValues.emplace_back(k, knobs[i].value);
    }

    // Each choice's parameter is set before the choice is built.
    setPlain(p, octave, 4.22565f);
    auto* octaveChoice =
        new Modern::Choice(p, Velk::ids()[octave],
                           {{"-2", 1.25f}, {"-1", 3.75f}, {"0", 6.25f}, {"+1", 8.75f}}, Modern::octaveIndex);
    octaveChoice->colour = Modern::colourB;
    add(octaveChoice, {24, 136, 248, 28});
    setPlain(p, lfoWave, 6.0f);
    auto* wave = new Modern::Choice(
        p, Velk::ids()[lfoWave],
        {{"Sine", 0}, {"Saw", 1}, {"Ramp", 2}, {"Tri", 3}, {"Pulse", 4}, {"Noise", 5}, {"S&H", 6}},
        [](float v) { return Modern::nearestIndex(v, 7); });
    wave->colour = Modern::blue;
    add(wave, {290, 136, 388, 28});
    setPlain(p, lineBFilter, 2.0f);
    auto* line = new Modern::Choice(p, Velk::ids()[lineBFilter],
                                    {{"Off", 0}, {"Low", 1}, {"Band", 2}, {"High", 3}, {"Peak", 4}},
                                    [](float v) { return Modern::nearestIndex(v, 5); });
    line->colour = Modern::colourB;
    add(line, {696, 136, 330, 30});

    auto* tabs = new Modern::Tabs({"Main", "Line A", "Line B"});
    tabs->current = 1;
    add(tabs, {24, 196, 272, 24});
    add(new Modern::Action([] { return juce::String("Velk (built in)"); }, nullptr), {314, 196, 150, 28});
    add(new Modern::Action([] { return juce::String("001  Glass Organ"); }, nullptr), {474, 196, 180, 28});
    add(new Modern::Action([] { return juce::String("A > B"); }, nullptr), {664, 196, 84, 24});
    add(new Modern::Action([] { return juce::String("Swap A / B"); }, nullptr), {758, 196, 100, 24});

    // Harmonics: a bright A set and a darker B set.
    const float setA[16] = {8.6f,  6.2f, 1.6f, 0.3f, 4.0f, 0.0f, 2.2f, 0.1f,
                            10.0f, 0.2f, 0.0f, 1.5f, 0.1f, 0.0f, 0.6f, 0.1f};
    const float setB[16] = {5.0f, 6.0f, 4.0f, 4.9f, 1.9f, 0.9f, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.1f, 0.1f, 0.1f, 0.1f, 0.0f, 0.1f};
    // Each set's 16 harmonic roles are consecutive from harmonicA and harmonicB.
    for (int h = 0; h < 16; ++h)
    {
        setPlain(p, harmonicA + h, setA[h]);
        setPlain(p, harmonicB + h, setB[h]);
    }
    auto* editor = new Modern::Harmonics(p);
    add(editor, {16, 252, 568, 228});
    auto* padA = new Modern::WavePad(*editor, true);
    add(padA, {600, 252, 276, 110});
    auto* padB = new Modern::WavePad(*editor, false);
    add(padB, {600, 370, 276, 110});

    auto* keys = new Modern::Keys(p.keyboardState);
    add(keys, {16, 772, 1224, 64});
    // The key width splits the 1224 px across 36 keys.
    keys->setKeyWidth(1224.0f / 36.0f);
    for (int note : {48, 55, 60, 64, 67, 70})
        p.keyboardState.noteOn(1, note, 1.0f);

    // One pump after everything is set up and before anything is painted.
    Snap::pump();

    // The image has the scaled size, for example 2520 x 1720 at scale=2, while the transform keeps
    // all drawing in 1260 x 860 units.
    juce::Image image(juce::Image::ARGB, juce::roundToInt(1260 * scale), juce::roundToInt(860 * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.fillAll(Modern::cardFill);
    caption(g,
            "KNOBS at their minimum, middle and maximum; bipolar ranges lit from 0; detune, cutoff and small "
            "ranges",
            24, 16);
    caption(g, "CHOICES: Octave at its default, LFO wave S&H, Line B filter Band", 24, 116);
    caption(g, "TABS (Line A selected) AND ACTIONS", 24, 176);
    caption(g, "HARMONIC EDITOR, no voice sounding (morph 0); PADS: B mid-stroke, so B is the edited set", 16,
            232);
    caption(g, "AFTER THE STROKE ON B: morph 5 (left) and morph 14 (right)", 16, 492);

    // Children are painted one at a time at their own position rather than by painting `sheet`, so
    // parameter and morph changes made between paints show in each one.
    const auto paintChild = [&](juce::Component& c)
    {
        juce::Graphics::ScopedSaveState save(g);
        g.setOrigin(c.getPosition());
        g.reduceClipRegion(c.getLocalBounds().expanded(4)); // the editor's well reaches past its right edge
        c.paintEntireComponent(g, true);
    };

    // A parameter shared by several knobs ends at the last of their values.
    for (auto& [knob, value] : knobValues)
    {
        knob->parameter->setValueNotifyingHost(knob->parameter->convertTo0to1(value));
        paintChild(*knob);
    }
    for (auto* c : {(juce::Component*)octaveChoice, (juce::Component*)wave, (juce::Component*)line})
        paintChild(*c);
    // Picks the tabs and the actions out of `children`; every other widget is painted by its own
    // step.
    for (int i = 0; i < children.size(); ++i)
        if (dynamic_cast<Modern::Action*>(children[i]) != nullptr || children[i] == tabs)
            paintChild(*children[i]);

    // Morph 0 for the first editor paint, as its caption says.
    p.liveMorph.store(0.0f);
    paintChild(*editor);

    // Pad B mid-stroke: a rising ramp drawn over the set's wave.
    padB->mouseDown(mouseAt(*padB, {12, 90}, {12, 90}));
    padB->mouseDrag(mouseAt(*padB, {180, 30}, {12, 90}));
    // Both pads are painted while B's stroke is still held.
    paintChild(*padA);
    paintChild(*padB);
    // The release comes after the pads are painted, so the editor paints below come after the
    // stroke on B.
    padB->mouseUp(mouseAt(*padB, {180, 30}, {12, 90}));

    // The same editor at two more morph positions, after the stroke on B.
    p.liveMorph.store(5.0f);
    // Moving the editor moves where paintChild draws it, so one editor appears three times.
    editor->setTopLeftPosition(16, 512);
    paintChild(*editor);
    p.liveMorph.store(14.0f);
    editor->setTopLeftPosition(630, 512);
    paintChild(*editor);

    caption(g, "KEYBOARD: C3, G3, C4, E4, G4, A#4 held", 16, 752);
    // The keyboard is painted last.
    paintChild(*keys);
    return image;
}

const Snap::Register widgetsSheet("modern-widgets",
                                  "the modern view's widgets: knobs, choices, tabs, editor, pads, keys",
                                  paintSheet);
} // namespace
