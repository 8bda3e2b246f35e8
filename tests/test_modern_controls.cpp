// The modern view's bound controls: knob texts, the mouse rules as the host
// sees them, the choice's segments, and a few pixels of each.
#include "AudioChecks.h"
#include "GuiHarness.h"
#include "modern/Choice.h"
#include "modern/Knob.h"

#include <gtest/gtest.h>

#include <cmath>

using GuiHarness::mouseAt;

using AudioChecks::setPlain;

namespace
{
// Near in every channel, within a tolerance for antialiasing.
constexpr int controlTolerance = 12;

// Turns a role into the parameter row that Knob, Choice, knobText and setPlain take, by indexing
// the table Velk::ids() returns.
int rowOfRole(int role)
{
    return Velk::ids()[role];
}

// Each test gets a fresh processor and a gesture log bound to it; log is declared after p, so it
// is built after the processor and destroyed before it.
struct ModernControls : ::testing::Test
{
    VelkProcessor p;
    GuiHarness::GestureLog log{p};
};

// A knob at the panel's size, with the log cleared after its set-up.
struct KnobRig
{
    // Held by pointer so a test can destroy the knob in the middle of a drag and watch the log
    // afterwards.
    std::unique_ptr<Modern::Knob> knob;
    // The parameter's host index, the key under which the log counts this knob's gestures.
    int index;

    // At 52 by 66 the press points the tests use, such as (26, 20), fall inside the knob; the log
    // is cleared after the pump, so the set-up's own write is not counted in a test's begins and
    // ends.
    KnobRig(VelkProcessor& p, GuiHarness::GestureLog& log, int role, float normalised)
    {
        knob = std::make_unique<Modern::Knob>(p, rowOfRole(role), "Caption");
        knob->setSize(52, 66);
        knob->parameter->setValueNotifyingHost(normalised);
        index = knob->parameter->getParameterIndex();
        GuiHarness::pump();
        log.clear();
    }
    float value() const { return knob->parameter->getValue(); }

    static constexpr auto left = juce::ModifierKeys::leftButtonModifier;
    // The event's down position is the press point itself; clicks is raised to 2 only to model the
    // second press of a double-click.
    void press(juce::Point<float> at, juce::ModifierKeys mods = left, int clicks = 1)
    {
        knob->mouseDown(mouseAt(*knob, at, at, mods, clicks));
    }
    // The press point stays the event's down position, so every drag event carries the whole
    // distance since the press, not the step since the last event.
    void dragTo(juce::Point<float> at, juce::Point<float> down, juce::ModifierKeys mods = left)
    {
        knob->mouseDrag(mouseAt(*knob, at, down, mods, 1, true));
    }
};
} // namespace

// The rows pin the decimals each value gets: detune 9.96 shows as "10.0" while 10.0 shows as "10",
// so the number of decimals is chosen before rounding. Cutoff rows show hertz, 440 at 5 and
// doubling per unit: 0 gives 440 / 32 = 13.75, shown "14"; 10 gives 440 * 32 = 14080, shown
// "14.1k".
TEST(ModernKnobText, RulesByRangeAndRole)
{
    using namespace Velk::Role;
    struct Row
    {
        int role;
        float value;
        const char* text;
    } rows[] = {
        {detune, 7.5f, "7.5"},           {detune, 9.96f, "10.0"},
        {detune, 10.0f, "10"},           {detune, 12.4f, "12"},
        {detune, 50.0f, "50"},           {lfoDelay, 5.29f, "5"},
        {ekoDelay, 0.35f, "0.35"},       {vibratoAmount, 0.012f, "0.012"},
        {vibratoRate, -1.943f, "-1.94"}, {korusShift, 0.081f, "0.081"},
        {fazorWidth, 1.68f, "1.7"},      {ekoRepeat, -6.04f, "-6.0"},
        {volume, 5.2f, "5.2"},           {reverbMix, -3.25f, "-3.2"},
        {lineACutoff, 5.0f, "440"},      {lineBCutoff, 5.0f, "440"},
        {lineACutoff, 0.0f, "14"},       {lineACutoff, 10.0f, "14.1k"},
        {lineBCutoff, 6.0f, "880"},      {cutoff1, 5.0f, "5.0"},
    };
    // On failure the row's parameter name is printed beside the texts.
    for (const auto& r : rows)
        EXPECT_EQ(Modern::knobText(rowOfRole(r.role), r.value), r.text)
            << Velk::paramDef(rowOfRole(r.role)).name;
}

TEST(ModernKnobText, CutoffAroundOneKilohertz)
{
    const int row = rowOfRole(Velk::Role::lineACutoff);
    // 999.7 Hz rounds to a whole 1000; the first value that computes to 1000 Hz
    // or more switches to kilohertz.
    const float at999_7 = 5.0f + std::log2(999.7f / 440.0f);
    EXPECT_EQ(Modern::knobText(row, at999_7), "1000");
    // Stepping one float at a time towards 10 finds the smallest value whose frequency by this
    // formula reaches 1000 Hz; with the check below, the switch to kilohertz is pinned to a single
    // float step.
    float v = at999_7;
    while (440.0f * std::pow(2.0f, v - 5.0f) < 1000.0f)
        v = std::nextafter(v, 10.0f);
    EXPECT_EQ(Modern::knobText(row, v), "1.0k");
    EXPECT_EQ(Modern::knobText(row, std::nextafter(v, 0.0f)), "1000");
}

// The rows imply 160 pixels per full range: 0 moved up 80 pixels gives 0.5, and -400 clamps at 1.
// Shift makes it five times finer: 160 pixels give 0.2 and 800 give 1. A drag of no distance still
// brackets one gesture.
TEST_F(ModernControls, KnobDragsAsOneGesture)
{
    struct Row
    {
        float start;
        int dy; // downwards positive
        bool shift;
        float expected;
    } rows[] = {
        {0.0f, -160, false, 1.0f}, {0.0f, -400, false, 1.0f}, {0.0f, -80, false, 0.5f},
        {0.75f, 80, false, 0.25f}, {0.5f, 200, false, 0.0f},  {0.0f, -800, true, 1.0f},
        {0.0f, -160, true, 0.2f},  {0.3f, 0, false, 0.3f},
    };
    for (const auto& r : rows)
    {
        KnobRig rig(p, log, Velk::Role::volume, r.start);
        const juce::Point<float> down(26, 20);
        const auto mods = r.shift ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                       juce::ModifierKeys::shiftModifier)
                                  : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        rig.press(down, mods);
        EXPECT_EQ(rig.value(), r.start) << "a press alone changes nothing";
        // Four drag events, each at a quarter more of the distance; x drifts by 3 pixels, which
        // the expected values show does not count.
        for (int step = 1; step <= 4; ++step)
            rig.dragTo(down.translated(3.0f, (float)(r.dy * step / 4)), down, mods);
        rig.knob->mouseUp(mouseAt(*rig.knob, down.translated(3.0f, (float)r.dy), down, mods));
        EXPECT_NEAR(rig.value(), r.expected, 1e-6f) << r.start << " " << r.dy << " shift " << r.shift;
        // One begin and one end per press and release, however many drag events come between.
        EXPECT_EQ(log.at(rig.index).begins, 1);
        EXPECT_EQ(log.at(rig.index).ends, 1);
        EXPECT_FALSE(rig.knob->dragging);
    }
}

// Holding shift halfway through rescales the whole distance since the press: the same 80 pixels
// give 0.5 unshifted and 80 / 800 = 0.1 shifted, not 0.5 plus a finer step.
TEST_F(ModernControls, KnobShiftChangesScaleMidDrag)
{
    KnobRig rig(p, log, Velk::Role::volume, 0.0f);
    const juce::Point<float> down(26, 40);
    rig.press(down);
    rig.dragTo(down.translated(0, -80), down);
    EXPECT_NEAR(rig.value(), 0.5f, 1e-6f);
    rig.dragTo(
        down.translated(0, -80), down,
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR(rig.value(), 0.1f, 1e-6f);
    rig.knob->mouseUp(mouseAt(*rig.knob, down.translated(0, -80), down));
    EXPECT_EQ(log.at(rig.index).begins, 1);
    EXPECT_TRUE(log.balanced());
    EXPECT_TRUE(log.bracketed());
}

// Each wheel event is a full gesture of its own and moves a fixed step whatever its size: 50 steps
// reach 1 from 0, and one step down gives 0.98, so the step is 0.02.
TEST_F(ModernControls, KnobWheelStepsAreCompleteGestures)
{
    KnobRig rig(p, log, Velk::Role::volume, 0.0f);
    const auto e = mouseAt(*rig.knob, {26, 20}, {26, 20});
    for (int i = 0; i < 50; ++i)
        rig.knob->mouseWheelMove(e,
                                 GuiHarness::wheel(0.0f, i % 2 ? 0.7f : 0.05f)); // the size does not matter
    EXPECT_NEAR(rig.value(), 1.0f, 1e-5f);
    EXPECT_EQ(log.at(rig.index).begins, 50);
    EXPECT_EQ(log.at(rig.index).ends, 50);
    rig.knob->mouseWheelMove(e, GuiHarness::wheel(1.0f, 0.0f)); // sideways only: a step down
    EXPECT_NEAR(rig.value(), 0.98f, 1e-5f);
    // Sixty steps of 0.02 down from 0.98 would pass below zero; the value clamps at exactly 0.
    for (int i = 0; i < 60; ++i)
        rig.knob->mouseWheelMove(e, GuiHarness::wheel(0.0f, -1.0f));
    EXPECT_EQ(rig.value(), 0.0f);
    EXPECT_TRUE(log.balanced());
    EXPECT_TRUE(log.bracketed());
}

// A double-click writes the default in one begin and end pair of its own.
TEST_F(ModernControls, KnobDoubleClickRestoresTheDefault)
{
    KnobRig rig(p, log, Velk::Role::volume, 0.9f);
    const float fallback = rig.knob->parameter->getDefaultValue();
    const juce::Point<float> at(26, 20);
    rig.knob->mouseDoubleClick(mouseAt(*rig.knob, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR(rig.value(), fallback, 1e-6f);
    EXPECT_EQ(log.at(rig.index).begins, 1);
    EXPECT_EQ(log.at(rig.index).ends, 1);

    // As the framework delivers it: press, release, press, double-click,
    // release. The change lies in the second press's gesture, never nested.
    rig.knob->parameter->setValueNotifyingHost(0.9f);
    log.clear();
    rig.press(at);
    rig.knob->mouseUp(mouseAt(*rig.knob, at, at));
    // The second press, with a click count of 2, opens the second gesture; the double-click that
    // follows writes inside it instead of opening a third.
    rig.press(at, KnobRig::left, 2);
    EXPECT_EQ(log.at(rig.index).begins, 2);
    rig.knob->mouseDoubleClick(mouseAt(*rig.knob, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ(log.at(rig.index).begins, 2);
    rig.knob->mouseUp(mouseAt(*rig.knob, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR(rig.value(), fallback, 1e-6f);
    EXPECT_EQ(log.at(rig.index).ends, 2);
}

// Destroying the knob while dragging must end the gesture it opened; the fixture's log outlives
// the knob, so the end can still be counted.
TEST_F(ModernControls, KnobDestroyedMidDragEndsItsGesture)
{
    KnobRig rig(p, log, Velk::Role::volume, 0.5f);
    const juce::Point<float> down(26, 20);
    rig.press(down);
    rig.dragTo(down.translated(0, -30), down);
    EXPECT_EQ(log.at(rig.index).begins, 1);
    rig.knob.reset();
    EXPECT_EQ(log.at(rig.index).ends, 1);
    EXPECT_TRUE(log.balanced());
    EXPECT_TRUE(log.bracketed());
}

// The tooltip is the row's full name, and a knob is bipolar only when its range reaches above 0
// from below it, as Amp Attack's -1..10 does.
TEST_F(ModernControls, KnobTooltipAndBipolarFromTheRow)
{
    Modern::Knob attack(p, rowOfRole(Velk::Role::ampAttack), "Attack");
    EXPECT_TRUE(attack.bipolar);
    EXPECT_EQ(attack.getTooltip(), "Amp Attack");
    EXPECT_EQ(attack.colour, Modern::neutral);
    const Modern::Knob reverbMix(p, rowOfRole(Velk::Role::reverbMix), "Mix");
    EXPECT_FALSE(reverbMix.bipolar); // -5..0: the maximum is not above 0
    EXPECT_FALSE(Modern::Knob(p, rowOfRole(Velk::Role::volume), "Volume").bipolar);
}

// Points lie on a circle of radius 15 about (26, 20), with angle 0 at the top and growing
// clockwise. The arc runs from -3π/4 over 3π/2 to 3π/4, and 0 sits 1/11 of the way along Amp
// Attack's -1..10, near -1.93. So 10 lights from there to the right end, including the middle
// point near 0.21, while -1 lights only the stretch left of it, where -2.2 lies.
TEST_F(ModernControls, KnobArcPixels)
{
    // Amp Attack, -1..10: the arc is lit from the position of 0. Points on the
    // arc's centre line at angles just inside the right and left ends, and at 0.
    const int row = rowOfRole(Velk::Role::ampAttack);
    const auto onArc = [](float angle)
    {
        return juce::Point<int>(juce::roundToInt(26.0f + 15.0f * std::sin(angle)),
                                juce::roundToInt(20.0f - 15.0f * std::cos(angle)));
    };
    const auto zeroAngle = (1.0f / 11.0f) * 4.712389f - 2.3561945f;
    struct Row
    {
        float value;
        bool rightLit, leftLit;
    } rows[] = {{0.0f, false, false}, {10.0f, true, false}, {-1.0f, false, true}};
    for (const auto& r : rows)
    {
        Modern::Knob knob(p, row, "Attack");
        knob.colour = Modern::amber;
        knob.setSize(52, 66);
        setPlain(p, row, r.value);
        const auto image = GuiHarness::paint(knob);
        // The middle point is halfway between the angle of 0 and the right end, so it is lit
        // exactly when the right end is.
        const auto right = onArc(2.0f), left = onArc(-2.2f), middle = onArc(0.5f * (zeroAngle + 2.3561945f));
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(right.x, right.y),
                                        r.rightLit ? Modern::amber : Modern::track, controlTolerance))
            << r.value;
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(left.x, left.y),
                                        r.leftLit ? Modern::amber : Modern::track, controlTolerance))
            << r.value;
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(middle.x, middle.y),
                                        r.rightLit ? Modern::amber : Modern::track, controlTolerance))
            << r.value;
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(26, 26), Modern::body, controlTolerance))
            << "the disc";
    }
}

// octaveIndex splits 0..10 into quarters at 2.5, 5 and 7.5, but 2.49975 and 4.99975 already count
// as the next quarter while 2.4997 does not. nearestIndex rounds half to even and clamps to
// 0..n-1, so 9 with 5 options gives 4.
TEST(ModernChoiceIndex, OctaveQuartersAndNearest)
{
    struct Row
    {
        float value;
        int index;
    } octave[] = {{0.0f, 0},     {1.25f, 0}, {2.4997f, 0}, {2.49975f, 1}, {2.5f, 1}, {4.22565f, 1},
                  {4.99975f, 2}, {5.0f, 2},  {7.5f, 3},    {8.75f, 3},    {10.0f, 3}};
    for (const auto& r : octave)
        EXPECT_EQ(Modern::octaveIndex(r.value), r.index) << r.value;
    EXPECT_EQ(Modern::nearestIndex(2.5f, 5), 2); // halves to even
    EXPECT_EQ(Modern::nearestIndex(3.5f, 5), 4);
    EXPECT_EQ(Modern::nearestIndex(6.0f, 7), 6);
    EXPECT_EQ(Modern::nearestIndex(9.0f, 5), 4);
    EXPECT_EQ(Modern::nearestIndex(-1.0f, 5), 0);
}

namespace
{
// Each option's value is the centre of its quarter of 0..10, so octaveIndex maps every option back
// to its own segment.
Modern::Choice::Options octaveOptions()
{
    return {{"-2", 1.25f}, {"-1", 3.75f}, {"0", 6.25f}, {"+1", 8.75f}};
}
} // namespace

// At 160 pixels, four options give 40-pixel segments: 39.9 is still the first and 40.0 the second.
// Points outside the bounds clamp to the end segments, and each click is one complete gesture.
TEST_F(ModernControls, ChoiceClicksPickTheSegmentUnderTheMouse)
{
    const int row = rowOfRole(Velk::Role::octave);
    Modern::Choice choice(p, row, octaveOptions(), Modern::octaveIndex);
    choice.setSize(160, 24);
    const int index = choice.parameter->getParameterIndex();
    struct Row
    {
        float x;
        float value;
    } rows[] = {{1.0f, 1.25f},   {39.9f, 1.25f},  {40.0f, 3.75f},  {100.0f, 6.25f},
                {159.9f, 8.75f}, {160.0f, 8.75f}, {400.0f, 8.75f}, {-20.0f, 1.25f}};
    for (const auto& r : rows)
    {
        log.clear();
        setPlain(p, row, 5.0f);
        // Cleared again after setPlain, so only the click's gesture is counted.
        log.clear();
        choice.mouseDown(mouseAt(choice, {r.x, 12}, {r.x, 12}));
        EXPECT_NEAR(p.rawValues[row]->load(), r.value, 1e-4f) << r.x;
        EXPECT_EQ(log.at(index).begins, 1);
        EXPECT_EQ(log.at(index).ends, 1);
    }
    setPlain(p, row, 5.0f);
    log.clear();
    choice.mouseDown(mouseAt(choice, {10, 12}, {10, 12}));
    choice.mouseDown(mouseAt(choice, {10, 12}, {10, 12}));
    EXPECT_EQ(log.at(index).changes, 1) << "the selected option again writes nothing";
}

TEST_F(ModernControls, ChoiceWheelStopsAtTheEnds)
{
    const int row = rowOfRole(Velk::Role::octave);
    int shown = 0;
    // The index function ignores the value and returns shown, so each row sets directly which
    // option the choice takes as selected.
    Modern::Choice choice(p, row, octaveOptions(), [&shown](float) { return shown; });
    choice.setSize(160, 24);
    const auto e = mouseAt(choice, {10, 12}, {10, 12});
    struct Row
    {
        int shown;
        float deltaY;
        float value;
    } rows[] = {{1, 1.0f, 6.25f}, {1, -1.0f, 1.25f}, {3, 1.0f, 8.75f},  {0, -1.0f, 1.25f},
                {0, 0.0f, 1.25f}, {-3, 1.0f, 1.25f}, {99, -1.0f, 8.75f}};
    // From shown, one wheel step is taken and then clamped to 0..3: -3 stepped up gives -2,
    // clamped to 0 and written as 1.25; 99 stepped down gives 98, clamped to 3 and written as
    // 8.75.
    for (const auto& r : rows)
    {
        shown = r.shown;
        setPlain(p, row, 5.0f);
        choice.mouseWheelMove(e, GuiHarness::wheel(0.0f, r.deltaY));
        EXPECT_NEAR(p.rawValues[row]->load(), r.value, 1e-4f) << r.shown << " " << r.deltaY;
    }
    EXPECT_TRUE(log.balanced());
}

TEST_F(ModernControls, ChoiceHighlightsTheIndexShown)
{
    const int row = rowOfRole(Velk::Role::lineAFilter);
    int shown = 2;
    Modern::Choice choice(p, row, {{"Off", 0}, {"Low", 1}, {"Band", 2}, {"High", 3}, {"Peak", 4}},
                          [&shown](float) { return shown; });
    choice.colour = Modern::colourB;
    choice.setSize(200, 24);
    // The lit colour is the well with colourB at alpha 0x33 laid over it.
    const auto highlight = Modern::well.overlaidWith(Modern::colourB.withAlpha((juce::uint8)0x33));
    // A corner of each segment's box, away from its caption.
    for (int i = 0; i < 5; ++i)
    {
        // 200 pixels over five options gives 40-pixel segments; (i * 40 + 6, 5) is near each
        // segment's top-left corner.
        const auto image = GuiHarness::paint(choice);
        EXPECT_TRUE(
            GuiHarness::closeTo(image.getPixelAt(i * 40 + 6, 5), i == shown ? highlight : Modern::well, 6))
            << i;
    }
    shown = 7; // out of range: nothing lit
    const auto image = GuiHarness::paint(choice);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(i * 40 + 6, 5), Modern::well, 6)) << i;
}

TEST_F(ModernControls, BoundControlsRepaintWhenTheirParameterChanges)
{
    // From any writer: here the host's side, not the control.
    const int wave = rowOfRole(Velk::Role::lfoWave), volume = rowOfRole(Velk::Role::volume);
    Modern::Choice choice(p, wave, {{"Sine", 0}, {"Saw", 1}},
                          [](float v) { return Modern::nearestIndex(v, 2); });
    choice.setSize(100, 24);
    Modern::Knob knob(p, volume, "Volume");
    knob.setSize(52, 66);
    // Shown, as on the panel: a hidden component's repaints go nowhere.
    choice.setVisible(true);
    knob.setVisible(true);
    struct Case
    {
        // A reference, so the loop's Cases point at the controls themselves rather than copies of
        // them.
        juce::Component& control;
        int row;
        float from, to;
    };
    for (const auto& c : {Case{choice, wave, 0.0f, 1.0f}, Case{knob, volume, 2.0f, 7.0f}})
    {
        setPlain(p, c.row, c.from);
        // Pumping before the counter starts flushes repaints from the first write, so only the
        // second write's repaints are counted.
        GuiHarness::pump();
        auto& repaints = GuiHarness::countRepaints(c.control);
        setPlain(p, c.row, c.to);
        GuiHarness::pump();
        // With the wave set to 1, nearestIndex picks the second of two 50-pixel segments, and (56,
        // 5) lies near its corner, lit with the default neutral colour.
        EXPECT_GT(repaints.count, 0) << c.row;
    }
    // And the choice shows the new option when it paints.
    EXPECT_TRUE(GuiHarness::closeTo(GuiHarness::paint(choice).getPixelAt(56, 5),
                                    Modern::well.overlaidWith(Modern::neutral.withAlpha((juce::uint8)0x33)),
                                    6));
}
