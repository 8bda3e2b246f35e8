// The modern panel's layout: every card and child at its fixed place, made in
// an order that decides which child lies above which.
#include "modern/Panel.h"

#include "core/PluginProcessor.h"
#include "modern/Choice.h"
#include "modern/Graphs.h"
#include "modern/Harmonics.h"
#include "modern/Knob.h"
#include "modern/Palette.h"
#include "modern/WavePad.h"

namespace Modern
{
namespace
{
// One knob in a row: its x (the row's y comes from the call), the role it edits and its caption.
struct KnobSpot
{
    int x;
    int role;
    const char* caption;
};

// These are 54 apart, leaving 2 pixels between the 52-wide knobs.
const KnobSpot waveEnvKnobs[] = {{30, Velk::Role::waveAttack, "Att"},
                                 {84, Velk::Role::waveDecay, "Dec"},
                                 {138, Velk::Role::waveSustain, "Sus"},
                                 {192, Velk::Role::waveRelease, "Rel"},
                                 {246, Velk::Role::waveEnvAmount, "Amount"}};

// The filter's six, then the envelope's five, 46 apart with 54 between the groups.
const KnobSpot filterMainKnobs[] = {
    {340, Velk::Role::cutoff1, "C1"},         {386, Velk::Role::resonance, "Res"},
    {432, Velk::Role::cutoff2, "C2"},         {478, Velk::Role::shift1, "Shift 1"},
    {524, Velk::Role::cutoff3, "C3"},         {570, Velk::Role::shift2, "Shift 2"},
    {624, Velk::Role::filterAttack, "Att"},   {670, Velk::Role::filterDecay, "Dec"},
    {716, Velk::Role::filterSustain, "Sus"},  {762, Velk::Role::filterRelease, "Rel"},
    {808, Velk::Role::filterEnvAmount, "Env"}};

// These are 64 apart, wider spacing than the envelope rows to fill the Amp card.
const KnobSpot ampKnobs[] = {{926, Velk::Role::ampAttack, "Att"},
                             {990, Velk::Role::ampDecay, "Dec"},
                             {1054, Velk::Role::ampSustain, "Sus"},
                             {1118, Velk::Role::ampRelease, "Rel"},
                             {1182, Velk::Role::volume, "Volume"}};

// These are 64 apart and drawn at y 708 under the LFO wave choice.
const KnobSpot lfoKnobs[] = {
    {34, Velk::Role::lfoRate, "Rate"},           {98, Velk::Role::lfoToWave, "To wave"},
    {162, Velk::Role::lfoToFilter, "To filter"}, {226, Velk::Role::lfoDelay, "Delay"},
    {290, Velk::Role::vibratoRate, "Vib rate"},  {354, Velk::Role::vibratoAmount, "Vibrato"}};

// The effect tables below use 54-pixel spacing inside their own cards.
const KnobSpot fazorKnobs[] = {{461, Velk::Role::fazorRate, "Rate"},
                               {515, Velk::Role::fazorFreq, "Freq"},
                               {569, Velk::Role::fazorWidth, "Width"},
                               {623, Velk::Role::fazorMix, "Mix"}};
const KnobSpot korusKnobs[] = {{711, Velk::Role::korusShift, "Shift"}, {765, Velk::Role::korusMix, "Mix"}};
const KnobSpot ekoKnobs[] = {{850, Velk::Role::ekoDelay, "Delay"},
                             {904, Velk::Role::ekoRepeat, "Repeat"},
                             {958, Velk::Role::ekoMix, "Mix"}};
const KnobSpot reverbKnobs[] = {{1041, Velk::Role::reverbSize, "Size"},
                                {1095, Velk::Role::reverbWidth, "Width"},
                                {1149, Velk::Role::reverbDamp, "Damp"},
                                {1203, Velk::Role::reverbMix, "Mix"}};

// Pairs each caption with the value in the same place. values needs at least as many entries as
// captions, because v advances without a check.
Choice::Options optionsOf(std::initializer_list<const char*> captions, std::initializer_list<float> values)
{
    Choice::Options o;
    auto v = values.begin();
    for (const char* c : captions)
        o.emplace_back(juce::String(c), *v++);
    return o;
}

// Options whose values are their places, 0, 1, 2 and so on.
Choice::Options wholeOptions(std::initializer_list<const char*> captions)
{
    Choice::Options o;
    for (const char* c : captions)
        o.emplace_back(juce::String(c), (float)o.size());
    return o;
}

} // namespace

void Panel::buildHarmonics()
{
    // The copy actions sit in the card's title row, right of the legend.
    card({16, 72, 880, 316}, "Harmonics", colourA);
    make<Action>(
        {600, 80, 84, 24}, [] { return juce::String("A > B"); }, [this] { copyAToB(); });
    make<Action>(
        {690, 80, 84, 24}, [] { return juce::String("B > A"); }, [this] { copyBToA(); });
    make<Action>(
        {780, 80, 100, 24}, [] { return juce::String("Swap A / B"); }, [this] { swapAB(); });
    display({150, 80, 420, 24}, drawLegend);
    // The pads take the harmonics editor by reference, so it must exist before them.
    harmonics = make<Harmonics>({316, 112, 568, 228}, processor);
    padA = make<WavePad>({28, 112, 276, 110}, *harmonics, true);
    padB = make<WavePad>({28, 230, 276, 110}, *harmonics, false);
    // Repaints the pads as soon as a harmonic changes, rather than waiting for the next tick.
    harmonics->onChange = [this]
    {
        padA->repaint();
        padB->repaint();
    };
    // Reads liveMorph on each tick's repaint.
    display({32, 350, 848, 28}, [this](juce::Graphics& g, juce::Rectangle<float> r)
            { drawMorphStrip(g, r, processor.liveMorph.load()); });
}

void Panel::buildWave()
{
    card({908, 72, 356, 316}, "Wave", colourB, "playing voice");
    display({924, 100, 324, 150},
            [this](juce::Graphics& g, juce::Rectangle<float> r)
            {
                Amplitudes a{}, b{};
                // Reads the roles harmonicA..harmonicA+15 and harmonicB..harmonicB+15 in order.
                for (int k = 0; k < 16; ++k)
                {
                    a[(size_t)k] = value(Velk::Role::harmonicA + k);
                    b[(size_t)k] = value(Velk::Role::harmonicB + k);
                }
                drawVoiceWave(g, r, a, b, processor.liveMorph.load());
            });
    knob(928, 260, Velk::Role::detune, "Detune", colourB);
    knob(986, 260, Velk::Role::drift, "Drift", colourB);
    display({1048, 262, 200, 60},
            [this](juce::Graphics& g, juce::Rectangle<float> r)
            {
                // Reads anyVoiceSounding and the first two liveCents entries on each repaint, the
                // cents with relaxed loads.
                drawCopies(g, r, value(Velk::Role::detune), value(Velk::Role::drift),
                           processor.anyVoiceSounding.load(),
                           processor.liveCents[0].load(std::memory_order_relaxed),
                           processor.liveCents[1].load(std::memory_order_relaxed));
            });
    display({924, 340, 70, 28}, drawOctaveCaption);
    // The four values are the midpoints of the quarters of 0..10 (1.25 = 2.5 / 2). octaveIndex
    // maps the parameter back to one of the four.
    auto* octave =
        make<Choice>({1000, 340, 248, 28}, processor, Velk::ids()[Velk::Role::octave],
                     optionsOf({"-2", "-1", "0", "+1"}, {1.25f, 3.75f, 6.25f, 8.75f}), octaveIndex);
    octave->colour = colourB;
}

void Panel::buildEnvelopes()
{
    card({16, 400, 300, 212}, "Wave env", colourA, "B to A");
    display({32, 438, 268, 80},
            [this](juce::Graphics& g, juce::Rectangle<float> r)
            {
                // The amount is scaled by a tenth before drawing, so 5 draws as 0.5.
                drawEnvelopeGraph(g, r, value(Velk::Role::waveAttack), value(Velk::Role::waveDecay),
                                  value(Velk::Role::waveSustain), value(Velk::Role::waveRelease),
                                  value(Velk::Role::waveEnvAmount) / 10.0f, colourA);
            });
    for (const auto& k : waveEnvKnobs)
        knob(k.x, 528, k.role, k.caption, colourA);

    card({328, 400, 560, 212}, "Filter", amber);
    // The tabs sit in the Filter card's title row. Their onChange is wired only after every page
    // is built.
    auto* tabs = make<Tabs>({600, 408, 272, 24}, juce::StringArray{"Main", "Line A", "Line B"});
    display({344, 438, 528, 80},
            [this](juce::Graphics& g, juce::Rectangle<float> r)
            {
                // The values gather what every page shows; page comes from filterPage, which is
                // why showFilterPage repaints the displays.
                FilterValues v;
                v.page = filterPage;
                v.resonance = value(Velk::Role::resonance);
                v.envAmount = value(Velk::Role::filterEnvAmount);
                v.cutoff1 = value(Velk::Role::cutoff1);
                v.cutoff2 = value(Velk::Role::cutoff2);
                v.cutoff3 = value(Velk::Role::cutoff3);
                for (int line = 0; line < 2; ++line)
                {
                    // Line B reads the role right after line A's for its type, cutoff and
                    // resonance.
                    v.lineType[line] = value(Velk::Role::lineAFilter + line);
                    v.lineCutoff[line] = value(Velk::Role::lineACutoff + line);
                    v.lineResonance[line] = value(Velk::Role::lineAResonance + line);
                }
                drawFilterResponse(g, r, v);
            });
    // Main knobs are 46 apart, so their 52-wide bounds overlap by 6 pixels and later knobs lie
    // above earlier ones. They are listed under page 0 so the tabs can hide them.
    for (const auto& k : filterMainKnobs)
        filterPages[0].push_back(knob(k.x, 528, k.role, k.caption, amber));
    // Both line pages use the same places over the Main knobs' row. Only one page is shown at a
    // time, so they never show together.
    for (int line = 0; line < 2; ++line)
    {
        const auto colour = line == 0 ? colourA : colourB;
        auto& page = filterPages[(size_t)(line + 1)];
        page.push_back(display({344, 530, 330, 16}, [line](juce::Graphics& g, juce::Rectangle<float> r)
                               { drawLineStrip(g, r, line); }));
        auto* type = make<Choice>({344, 552, 330, 30}, processor, Velk::ids()[Velk::Role::lineAFilter + line],
                                  wholeOptions({"Off", "Low", "Band", "High", "Peak"}),
                                  [](float v) { return nearestIndex(v, 5); });
        type->colour = colour;
        page.push_back(type);
        page.push_back(knob(700, 528, Velk::Role::lineACutoff + line, "Cutoff", colour));
        page.push_back(knob(760, 528, Velk::Role::lineAResonance + line, "Res", colour));
        page.push_back(display({820, 532, 56, 56}, drawLineNote));
    }
    // make shows every child, so without this call all three pages' children would be visible on
    // top of each other.
    tabs->onChange = [this](int page) { showFilterPage(page); };
    showFilterPage(0);

    card({900, 400, 364, 212}, "Amp", neutral);
    display({916, 438, 332, 80},
            [this](juce::Graphics& g, juce::Rectangle<float> r)
            {
                drawEnvelopeGraph(g, r, value(Velk::Role::ampAttack), value(Velk::Role::ampDecay),
                                  value(Velk::Role::ampSustain), value(Velk::Role::ampRelease),
                                  value(Velk::Role::volume) / 10.0f, neutral);
            });
    for (const auto& k : ampKnobs)
        knob(k.x, 528, k.role, k.caption, neutral);
}

void Panel::buildModulationAndEffects()
{
    // The LFO wave choice spans the card above the six knobs at y 708.
    card({16, 624, 420, 176}, "LFO / vibrato", blue, "Delay holds all three off after each key");
    auto* wave = make<Choice>({32, 662, 388, 28}, processor, Velk::ids()[Velk::Role::lfoWave],
                              wholeOptions({"Sine", "Saw", "Ramp", "Tri", "Pulse", "Noise", "S&H"}),
                              [](float v) { return nearestIndex(v, 7); });
    wave->colour = blue;
    for (const auto& k : lfoKnobs)
        knob(k.x, 708, k.role, k.caption, blue);

    // A card with a half-open range [first, last) over one KnobSpot table.
    struct Effect
    {
        juce::Rectangle<int> bounds;
        const char* title;
        const char* subtitle;
        const KnobSpot* first;
        const KnobSpot* last;
    };
    // The effect cards run left to right with 12-pixel gaps: 448 + 240 = 688, and the next starts
    // at 700. The last ends at 1264, which lines up with the Amp card.
    const Effect effects[] = {
        {{448, 624, 240, 176}, "Fazor", "phaser", std::begin(fazorKnobs), std::end(fazorKnobs)},
        {{700, 624, 128, 176}, "Korus", "", std::begin(korusKnobs), std::end(korusKnobs)},
        {{840, 624, 180, 176}, "Eko", "delay", std::begin(ekoKnobs), std::end(ekoKnobs)},
        {{1032, 624, 232, 176}, "Reverb", "", std::begin(reverbKnobs), std::end(reverbKnobs)}};
    for (const auto& e : effects)
    {
        card(e.bounds, e.title, neutral, e.subtitle);
        // Each effect card's knobs share row y 708 with the LFO knobs.
        for (auto* k = e.first; k != e.last; ++k)
            knob(k->x, 708, k->role, k->caption, neutral);
    }
}
} // namespace Modern
