// The modern view's unbound widgets: actions, tabs, displays and the keyboard.
#include "GuiHarness.h"
#include "modern/Buttons.h"
#include "modern/Display.h"
#include "modern/Keys.h"
#include "tools/snap/Hover.h"

#include <gtest/gtest.h>

using GuiHarness::mouseAt;

namespace
{
// Near in every channel, within a tolerance for antialiasing.
constexpr int kitTolerance = 10;

// How many pixels of `image` in `area` differ clearly from the background.
int inked(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Counts the pixels in the area that are more than 40 off the background in some channel.
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += GuiHarness::closeTo(image.getPixelAt(x, y), background, 40) ? 0 : 1;
    return n;
}
} // namespace

TEST(ModernKit, ActionAsksForItsLabelAtEveryPaintAndActsOnThePress)
{
    int paints = 0, clicks = 0;
    // The label function runs once per paint, here numbering the paints; the click function runs
    // on every mouse-down.
    Modern::Action action([&paints] { return "Bank " + juce::String(++paints); }, [&clicks] { ++clicks; });
    action.setSize(120, 28);
    EXPECT_TRUE(action.boxed);
    GuiHarness::paint(action);
    GuiHarness::paint(action);
    EXPECT_EQ(paints, 2);
    action.mouseDown(mouseAt(action, {10, 10}, {10, 10}));
    // A right-button double press also acts, so the click count reaches 2.
    action.mouseDown(mouseAt(action, {10, 10}, {10, 10}, juce::ModifierKeys::rightButtonModifier, 2));
    EXPECT_EQ(clicks, 2);
    action.mouseUp(mouseAt(action, {10, 10}, {10, 10}));
    EXPECT_EQ(clicks, 2) << "the release does nothing";

    Modern::Action empty([] { return juce::String("Vary"); }, nullptr);
    empty.setSize(60, 28);
    empty.mouseDown(mouseAt(empty, {5, 5}, {5, 5})); // no click function: nothing happens
    const auto image = GuiHarness::paint(empty);
    // At x 3 the boxed action shows its body colour.
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(3, 14), Modern::body, kitTolerance));
}

TEST(ModernKit, ActionLabelIsNeverCutShort)
{
    // A label far too wide for its box is squeezed, never ended with "...":
    // the capitals' upper halves still show at the box's right end, where the
    // framework's own fitting would put the dots of an ellipsis on the baseline.
    const juce::String wide("Velk (built in) / 128 programs / WWWWWWWW");
    // The top 5 px of the box's right end, above where an ellipsis would put its dots.
    const juce::Rectangle<int> rightEndUpperHalf(72, 8, 10, 5);
    Modern::Action action([wide] { return wide; }, nullptr);
    action.setSize(90, 28);
    EXPECT_GT(inked(GuiHarness::paint(action), rightEndUpperHalf, Modern::body), 4);

    // Reproduces the framework's own fitting in the same box inset by 6 px at a minimum scale of
    // 0.8; this leaves the probed area with no ink at all.
    Modern::Display framework(
        [wide](juce::Graphics& g, juce::Rectangle<float>)
        {
            g.fillAll(Modern::body);
            g.setColour(Modern::text);
            g.setFont(Modern::font(12.0f, false));
            g.drawFittedText(wide, {6, 0, 78, 28}, juce::Justification::centred, 1, 0.8f);
        });
    framework.setSize(90, 28);
    EXPECT_EQ(inked(GuiHarness::paint(framework), rightEndUpperHalf, Modern::body), 0);
}

TEST(ModernKit, TabsSelectTheClickedTabAndAlwaysReport)
{
    Modern::Tabs tabs({"Main", "Line A", "Line B"});
    tabs.setSize(272, 24);
    std::vector<int> reported;
    tabs.onChange = [&reported](int i) { reported.push_back(i); };
    EXPECT_EQ(tabs.current, 0);
    // With three tabs over 272 px, each is about 90.7 px wide: 200 and 271.9 fall in tab 2, 300
    // past the right end also gives 2, 0 and -5 give 0, and 100 gives 1.
    const float xs[] = {200.0f, 271.9f, 300.0f, 0.0f, 0.0f, -5.0f, 100.0f};
    for (float x : xs)
        tabs.mouseDown(mouseAt(tabs, {x, 12}, {x, 12}));
    // A click reports its tab even when that tab is already selected.
    EXPECT_EQ(reported, (std::vector<int>{2, 2, 2, 0, 0, 0, 1}));
    EXPECT_EQ(tabs.current, 1);

    // The selected tab's face is the brightened body; the others the well.
    const auto image = GuiHarness::paint(tabs);
    // x 95 lies in tab 1, the one selected last.
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(95, 5), Modern::body.brighter(0.12f), 4));
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(5, 5), Modern::well, 4));
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(185, 5), Modern::well, 4));
}

TEST(ModernKit, DisplayDrawsThroughItsFunctionAndTakesNoClicks)
{
    juce::Rectangle<float> given;
    Modern::Display display(
        [&given](juce::Graphics& g, juce::Rectangle<float> r)
        {
            given = r;
            g.fillAll(Modern::amber);
        });
    display.setBounds(10, 20, 64, 32);
    const auto image = GuiHarness::paint(display);
    // The function gets the local bounds at the origin, not the position at (10, 20) in the
    // parent.
    EXPECT_EQ(given, juce::Rectangle<float>(0, 0, 64, 32));
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(30, 16), Modern::amber, 2));
    bool self = true, children = true;
    display.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
}

TEST(ModernKit, KeysSpanC2ToC7AndShowHeldNotes)
{
    juce::MidiKeyboardState state;
    Modern::Keys keys(state);
    keys.setBounds(0, 0, 1224, 64);
    keys.setKeyWidth(1224.0f / 36.0f);
    // Notes 36 to 96 are C2 to C7: five octaves of 7 white keys plus the last C make the 36 white
    // keys of 34 px each.
    EXPECT_EQ(keys.getRangeStart(), 36);
    EXPECT_EQ(keys.getRangeEnd(), 96);
    EXPECT_FALSE(keys.getWantsKeyboardFocus());
    EXPECT_EQ(keys.findColour(juce::MidiKeyboardComponent::keySeparatorLineColourId), Modern::muted);
    // The 36 white keys fill the width: the last one ends at the right edge.
    const auto last = keys.getRectangleForKey(96);
    EXPECT_NEAR(last.getRight(), 1224.0f, 0.5f);

    state.noteOn(1, 60, 1.0f); // C4, white
    state.noteOn(1, 61, 1.0f); // C#4, black
    GuiHarness::pump();
    const auto image = GuiHarness::paint(keys);
    const auto c4 = keys.getRectangleForKey(60), cs4 = keys.getRectangleForKey(61),
               d4 = keys.getRectangleForKey(62);
    const auto lighterA = Modern::colourA.interpolatedWith(juce::Colours::white, 0.35f);
    // A held white key is lit in a lighter set A colour low in the key, and a held black key in
    // set A's own colour.
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt((int)c4.getX() + 3, 58), lighterA, 4));
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt((int)cs4.getCentreX(), 10), Modern::colourA, 4));
    // D4 and D#4 are not held and show the plain white and black key colours.
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt((int)d4.getCentreX(), 58), juce::Colour(0xFFDFE3E8), 4));
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt((int)keys.getRectangleForKey(63).getCentreX(), 10),
                                    juce::Colour(0xFF1A1D23), 4));

    // Only the C keys carry a label: dark text low in the key.
    const juce::Colour white(0xFFDFE3E8);
    for (int note : {36, 48, 60, 72, 84, 96})
    {
        const auto r = keys.getRectangleForKey(note).toNearestInt();
        // The label strip is the bottom 16 px of a C key, inset by 2 px on each side.
        EXPECT_GT(inked(image, {r.getX() + 2, r.getBottom() - 16, r.getWidth() - 4, 14}, white), 6) << note;
    }
    const auto e4 = keys.getRectangleForKey(64).toNearestInt();
    EXPECT_EQ(inked(image, {e4.getX() + 2, e4.getBottom() - 16, e4.getWidth() - 4, 14}, white), 0);
}

TEST(ModernKit, KeysLabelEachCWithItsOctave)
{
    juce::MidiKeyboardState state;
    Modern::Keys keys(state);
    keys.setBounds(0, 0, 1248, 64);
    keys.setKeyWidth(1248.0f / 36.0f);
    // Records each text drawn during the paint along with the image.
    const auto [texts, image] =
        GuiHarness::record(1248, 64, [&](auto& g) { keys.paintEntireComponent(g, false); });
    // Middle C, note 60, is C4.
    const std::pair<int, const char*> labels[] = {{36, "C2"}, {48, "C3"}, {60, "C4"},
                                                  {72, "C5"}, {84, "C6"}, {96, "C7"}};
    // The C keys' six labels are the only text on the keyboard.
    ASSERT_EQ(texts.size(), std::size(labels));
    for (const auto& [note, label] : labels)
    {
        SCOPED_TRACE(label);
        const auto* t = GuiHarness::findText(texts, label);
        ASSERT_NE(t, nullptr);
        const auto key = keys.getRectangleForKey(note);
        // Each label is centred on its key, within 1.5 px.
        EXPECT_NEAR(0.5f * (t->left + t->right), key.getCentreX(), 1.5f);
        EXPECT_GT(t->baseline, 52.0f) << "low in the key";
        EXPECT_EQ(t->colour, juce::Colour(0xFF6B7480));
    }
}

TEST(ModernKit, TheMouseOverBrightensActionsAndKeys)
{
    Modern::Action action([] { return juce::String("Random..."); }, nullptr);
    action.setBounds(0, 0, 104, 28);
    Snap::Stage stage(action);
    // The x 3 probe sits inside the action's body, away from its label.
    EXPECT_TRUE(GuiHarness::closeTo(stage.snapshot(action).getPixelAt(3, 14), Modern::body, 2));
    stage.moveMouse({50.0f, 14.0f});
    // With the mouse over it, the body brightens by 0.08.
    EXPECT_TRUE(
        GuiHarness::closeTo(stage.snapshot(action).getPixelAt(3, 14), Modern::body.brighter(0.08f), 2));
    stage.leave();
    EXPECT_TRUE(GuiHarness::closeTo(stage.snapshot(action).getPixelAt(3, 14), Modern::body, 2));

    juce::MidiKeyboardState state;
    Modern::Keys keys(state);
    keys.setBounds(0, 0, 1224, 64);
    keys.setKeyWidth(1224.0f / 36.0f);
    // The keyboard follows the mouse only over a window on the desktop.
    Snap::Stage keyStage(keys);
    struct Case
    {
        int note;
        float y;
        juce::Colour rest, over;
    };
    // One white key, D4, probed low in the key, and one black key, C#4, probed near the top, each
    // with its resting and its mouse-over colour.
    const Case cases[] = {{62, 56.0f, juce::Colour(0xFFDFE3E8), juce::Colour(0xFFEEF0F3)},
                          {61, 10.0f, juce::Colour(0xFF1A1D23), juce::Colour(0xFF2A2F37)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.note);
        const auto key = keys.getRectangleForKey(c.note);
        // The probe sits 3 px in from the key's left edge, while the mouse moves to its centre.
        const juce::Point<int> probe((int)key.getX() + 3, (int)c.y);
        EXPECT_TRUE(GuiHarness::closeTo(GuiHarness::paint(keys).getPixelAt(probe.x, probe.y), c.rest, 2));
        keys.mouseMove(
            mouseAt(keys, {key.getCentreX(), c.y}, {key.getCentreX(), c.y}, juce::ModifierKeys::noModifiers));
        EXPECT_TRUE(GuiHarness::closeTo(GuiHarness::paint(keys).getPixelAt(probe.x, probe.y), c.over, 2));
        // Leaving the stage clears the mouse-over before the next case.
        keyStage.leave();
    }
}
