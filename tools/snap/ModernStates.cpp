// Sheets of the modern view's states under the mouse: "modern-hover" (an
// action and the keys with the mouse over them, beside their resting look)
// and "modern-pressed" (keys held, a pad in the middle of a stroke).
#include "SheetParts.h"
#include "Sheets.h"

#include "core/PluginProcessor.h"
#include "modern/Buttons.h"
#include "modern/Harmonics.h"
#include "modern/Keys.h"
#include "modern/WavePad.h"
#include "tools/snap/Hover.h"

namespace
{
using Snap::caption;
using Snap::mouseAt;

// Each sheet starts as a 660 x 250 image filled with the card colour.
juce::Image sheetImage()
{
    juce::Image image(juce::Image::ARGB, 660, 250, true);
    juce::Graphics(image).fillAll(Modern::cardFill);
    return image;
}

// The keys over two octaves, C3 to C5, at the panel's key width.
struct TwoOctaves : juce::Component
{
    // Notes 48 to 72 hold 15 white keys, so 520 / 15, about 34.7 px each, fills the width exactly.
    explicit TwoOctaves(juce::MidiKeyboardState& state) : keys(state)
    {
        setSize(520, 64);
        keys.setAvailableRange(48, 72);
        keys.setBounds(getLocalBounds());
        keys.setKeyWidth(520.0f / 15.0f);
        addAndMakeVisible(keys);
    }
    Modern::Keys keys;
};

juce::Image hover(const Snap::Args&)
{
    auto image = sheetImage();
    juce::Graphics g(image);
    caption(g, "ACTION at rest and with the mouse over it", 10, 8);
    Modern::Action action([] { return juce::String("Random..."); }, nullptr);
    action.setBounds(0, 0, 104, 28);
    {
        Snap::Stage stage(action);
        // The first snapshot comes before any mouse move, so it shows the rest look; 50,14 is near
        // the middle of the 104 x 28 action.
        g.drawImageAt(stage.snapshot(action), 10, 30);
        stage.moveMouse({50.0f, 14.0f});
        g.drawImageAt(stage.snapshot(action), 130, 30);
    }

    juce::MidiKeyboardState state;
    TwoOctaves keys(state);
    Snap::Stage stage(keys);
    const auto white = keys.keys.getRectangleForKey(62), black = keys.keys.getRectangleForKey(61);
    caption(g, "KEYS with the mouse over D4 (white)", 10, 70);
    // y=56 of 64 is near the bottom of the white key, and y=10 near the top is used for the black
    // key.
    stage.moveMouse({white.getCentreX(), 56.0f});
    g.drawImageAt(stage.snapshot(keys), 10, 90);
    caption(g, "KEYS with the mouse over C#4 (black)", 10, 160);
    stage.moveMouse({black.getCentreX(), 10.0f});
    g.drawImageAt(stage.snapshot(keys), 10, 180);
    return image;
}

juce::Image pressed(const Snap::Args&)
{
    auto image = sheetImage();
    juce::Graphics g(image);
    VelkProcessor p;
    // The keys follow the processor's keyboard state, so the held notes below are the processor's.
    juce::MidiKeyboardState& state = p.keyboardState;
    TwoOctaves keys(state);
    // These notes match the caption drawn below.
    for (int note : {48, 61, 64, 67, 70})
        state.noteOn(1, note, 1.0f);
    Snap::pump();
    caption(g, "KEYS: C3, C#4, E4, G4, A#4 held", 10, 8);
    g.drawImageAt(keys.createComponentSnapshot(keys.getLocalBounds()), 10, 28);

    // The harmonic editor is never painted here; it is there only as the pad's editor.
    Modern::Harmonics editor(p);
    editor.setSize(568, 228);
    Modern::WavePad pad(editor, false);
    pad.setSize(276, 110);
    caption(g, "PAD B: at rest, then in the middle of a stroke", 10, 104);
    g.drawImageAt(pad.createComponentSnapshot(pad.getLocalBounds()), 10, 124);
    // The drag and the release repeat the press's point {20, 40} as their second argument.
    pad.mouseDown(mouseAt(pad, {20, 40}, {20, 40}));
    pad.mouseDrag(mouseAt(pad, {200, 90}, {20, 40}));
    g.drawImageAt(pad.createComponentSnapshot(pad.getLocalBounds()), 300, 124);
    // The release comes after the second snapshot, so the picture is taken mid-stroke.
    pad.mouseUp(mouseAt(pad, {200, 90}, {20, 40}));
    return image;
}

const Snap::Register hoverSheet("modern-hover", "an action and the keys with the mouse over them", hover);
const Snap::Register pressedSheet("modern-pressed", "keys held and a pad in the middle of a stroke", pressed);
} // namespace
