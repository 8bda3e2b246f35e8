/*
 * Tests that drive an ArtControl with made-up mouse events and check two things: the parameter
 * value it leaves, and the begin and end gesture counts that GuiHarness::GestureLog records for
 * that parameter. Each control is built from one row of Velk::controlDefs and bound to a
 * VelkProcessor parameter. The fixture's make sets the value first, then builds the control, pumps
 * the message loop and clears the log, so each check counts only what the case itself did. The
 * painting tests compare every pixel of GuiHarness::paint against an image made by drawing the
 * expected rectangle of the control's sprite. The last test covers the scope row, which has no
 * parameter, by setting harmonic parameters and liveMorph and looking for bright pixels.
 */
#include "GuiHarness.h"
#include "core/PluginProcessor.h"
#include "editor/ArtControl.h"
#include "editor/ControlDefs.h"

#include <gtest/gtest.h>

#include <memory>

using GuiHarness::mouseAt;

namespace
{
// Rows of the control table used below.
constexpr int slideRow = 5, faderARow = 6, smallKnobRow = 38, listRow = 42, xFaderRow = 43, largeKnobRow = 65;

// Members are built in the order they are declared, so processor exists before log takes a
// reference to it; swapping these two lines would hand log an object that has not been built yet.
struct ArtFixture : ::testing::Test
{
    VelkProcessor processor;
    GuiHarness::GestureLog log{processor};

    // Follows table row, then parameter index, then paramDef id, then the tree's parameter, and
    // dereferences the result without a check, so only rows whose param is zero or more may be
    // passed here.
    juce::RangedAudioParameter& param(int row)
    {
        return *processor.parameters.getParameter(Velk::paramDef(Velk::controlDefs[row].param).id);
    }
    // Rows with a negative param, such as the scope, skip setting a value. The pump comes before
    // clear so that anything the setup delivers late is flushed first and does not count against
    // the case.
    std::unique_ptr<ArtControl> make(int row, float normalised)
    {
        if (Velk::controlDefs[row].param >= 0)
            param(row).setValueNotifyingHost(normalised);
        auto c = std::make_unique<ArtControl>(processor, Velk::controlDefs[row]);
        GuiHarness::pump();
        log.clear();
        return c;
    }
    // Gesture counts are kept by parameter index, so the row is first turned into its param index.
    GuiHarness::GestureLog::Entry entry(int row) { return log.at(Velk::controlDefs[row].param); }
};

// One mouse event of a case.
struct Step
{
    // destroy resets the control's pointer in the middle of a case, to check that the destructor
    // itself closes a gesture that is still open.
    enum Kind
    {
        down,
        drag,
        up,
        wheel,
        doubleClick,
        destroy
    } kind;
    float x = 0, y = 0; // position (down, drag) or wheel deltas
    // A drag or press takes these keys; an up step ignores them and is always sent with no
    // modifiers.
    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier;
};

// One table case. begins and ends are the gesture counts expected for the row's parameter after
// all steps have run; 0 and 0 means the control must not open a gesture at all.
struct MouseCase
{
    const char* what;
    int row;
    float start; // normalised, or the plain wave for the list
    std::vector<Step> steps;
    float end; // normalised, or the plain wave for the list
    int begins, ends;
};

// Shift is joined with the left button here, because a drag event reports which button is held as
// well as Shift.
const auto shiftDrag =
    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const auto rightButton = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);

// The expected values imply these travels. A small knob covers its full range in 150 px, or 750 px
// with Shift (150 px with Shift gives 0.2). A harmonic fader covers it in 72 px and a lower fader
// in 46 px. The slide maps x 10 to x 61 onto the range, so x 35 gives (35 - 10) / 51 = 25/51.
std::vector<MouseCase> mouseCases()
{
    using S = Step;
    // Knob drags count from the press point, not from where the value was clamped. For example,
    // press at 300 from 0.5, drag to 0 and the value clamps at 1.0; drag back to 240 and it reads
    // 0.5 + (300 - 240) / 150 = 0.9. A list click steps to (wave + 1) mod 5, so 4, 5 and 6 go to
    // 0, 1 and 2. The wheel cases leave the list inside 0 to 4. A wheel notch moves a knob, fader
    // or slide by 1/40, or a large knob by 1/63.
    return {
        {"knob: 150 px up, bottom to top",
         smallKnobRow,
         0.0f,
         {{S::down, 16, 200}, {S::drag, 16, 50}, {S::up}},
         1.0f,
         1,
         1},
        {"knob: 150 px with Shift is a fifth",
         smallKnobRow,
         0.0f,
         {{S::down, 16, 200}, {S::drag, 16, 50, shiftDrag}, {S::up}},
         0.2f,
         1,
         1},
        {"knob: 750 px with Shift, bottom to top",
         smallKnobRow,
         0.0f,
         {{S::down, 16, 800}, {S::drag, 16, 50, shiftDrag}, {S::up}},
         1.0f,
         1,
         1},
        {"knob: overshoot stops at the top",
         largeKnobRow,
         0.5f,
         {{S::down, 20, 300}, {S::drag, 20, 0}, {S::up}},
         1.0f,
         1,
         1},
        {"knob: back from overshoot counts from the press",
         largeKnobRow,
         0.5f,
         {{S::down, 20, 300}, {S::drag, 20, 0}, {S::drag, 20, 240}, {S::up}},
         0.9f,
         1,
         1},
        {"knob: downwards lowers",
         smallKnobRow,
         1.0f,
         {{S::down, 16, 0}, {S::drag, 16, 75}, {S::up}},
         0.5f,
         1,
         1},
        {"knob: a right-button press drags too",
         smallKnobRow,
         0.0f,
         {{S::down, 16, 200, rightButton}, {S::drag, 16, 125, rightButton}, {S::up}},
         0.5f,
         1,
         1},
        {"harmonic fader: 72 px, bottom to top",
         faderARow,
         0.0f,
         {{S::down, 9, 90}, {S::drag, 9, 18}, {S::up}},
         1.0f,
         1,
         1},
        {"lower fader: 46 px, bottom to top",
         xFaderRow,
         0.0f,
         {{S::down, 7, 50}, {S::drag, 7, 4}, {S::up}},
         1.0f,
         1,
         1},
        {"lower fader: 23 px down is half",
         xFaderRow,
         1.0f,
         {{S::down, 7, 10}, {S::drag, 7, 33}, {S::up}},
         0.5f,
         1,
         1},
        {"slide: a click at x 10 is the lowest", slideRow, 0.7f, {{S::down, 10, 10}, {S::up}}, 0.0f, 1, 1},
        {"slide: a click at width - 10 is the highest",
         slideRow,
         0.2f,
         {{S::down, 61, 10}, {S::up}},
         1.0f,
         1,
         1},
        {"slide: the thumb follows the mouse",
         slideRow,
         0.0f,
         {{S::down, 61, 10}, {S::drag, 35, 10}, {S::up}},
         25.0f / 51.0f,
         1,
         1},
        {"slide: Shift changes nothing",
         slideRow,
         0.0f,
         {{S::down, 61, 10, shiftDrag}, {S::drag, 0, 10, shiftDrag}, {S::up}},
         0.0f,
         1,
         1},
        {"list: a click steps on", listRow, 2.0f, {{S::down, 10, 10}, {S::up}}, 3.0f, 1, 1},
        {"list: a click wraps 4 to 0", listRow, 4.0f, {{S::down, 10, 10}, {S::up}}, 0.0f, 1, 1},
        {"list: noise steps to saw", listRow, 5.0f, {{S::down, 10, 10}, {S::up}}, 1.0f, 1, 1},
        {"list: sample and hold steps to ramp", listRow, 6.0f, {{S::down, 10, 10}, {S::up}}, 2.0f, 1, 1},
        {"list: wheel up from noise is pulse", listRow, 5.0f, {{S::wheel, 0, 0.5f}}, 4.0f, 1, 1},
        {"list: wheel down from sample and hold is pulse", listRow, 6.0f, {{S::wheel, 0, -0.5f}}, 4.0f, 1, 1},
        {"list: wheel down stops at sine", listRow, 0.0f, {{S::wheel, 0, -0.5f}}, 0.0f, 0, 0},
        {"list: a double-click does nothing more", listRow, 1.0f, {{S::doubleClick, 10, 10}}, 1.0f, 0, 0},
        {"list: no drag", listRow, 1.0f, {{S::down, 10, 10}, {S::drag, 10, 100}, {S::up}}, 2.0f, 1, 1},
        {"small knob: wheel up is a fortieth", smallKnobRow, 0.5f, {{S::wheel, 0, 1.0f}}, 0.525f, 1, 1},
        {"large knob: wheel down is a sixty-third",
         largeKnobRow,
         0.5f,
         {{S::wheel, 0, -1.0f}},
         0.5f - 1.0f / 63.0f,
         1,
         1},
        {"fader: a horizontal-only wheel steps down", faderARow, 0.5f, {{S::wheel, 1.0f, 0}}, 0.475f, 1, 1},
        {"slide: wheel up is a fortieth", slideRow, 0.0f, {{S::wheel, 0, 1.0f}}, 0.025f, 1, 1},
        {"knob: destroyed mid-drag ends its gesture",
         smallKnobRow,
         0.0f,
         {{S::down, 16, 200}, {S::drag, 16, 125}, {S::destroy}},
         0.5f,
         1,
         1},
        {"fader: destroyed mid-drag ends its gesture",
         faderARow,
         0.0f,
         {{S::down, 9, 90}, {S::destroy}},
         0.0f,
         1,
         1},
        {"knob: a press without its release is closed by the next",
         smallKnobRow,
         0.0f,
         {{S::down, 16, 200}, {S::down, 16, 200}, {S::up}},
         0.0f,
         2,
         2},
    };
}
} // namespace

// List cases give start and end as plain wave numbers, which are converted through the parameter's
// range; every other row uses normalised values directly.
TEST_F(ArtFixture, MouseRulesThroughTheGestureLog)
{
    for (const auto& c : mouseCases())
    {
        SCOPED_TRACE(c.what);
        const bool list = c.row == listRow;
        auto& p = param(c.row);
        auto control = make(c.row, list ? p.convertTo0to1(c.start) : c.start);
        // The last press position is kept, because every later drag passes it as the mouse-down
        // point (the knob measures distance from the press) and the release is sent at the same
        // spot.
        juce::Point<float> down;
        for (const auto& s : c.steps)
        {
            switch (s.kind)
            {
            case Step::down:
                down = {s.x, s.y};
                control->mouseDown(mouseAt(*control, down, down, s.mods));
                break;
            case Step::drag:
                control->mouseDrag(mouseAt(*control, {s.x, s.y}, down, s.mods, 1, true));
                break;
            case Step::up:
                // The release carries no buttons or modifiers, as a real mouse-up does.
                control->mouseUp(mouseAt(*control, down, down, {}));
                break;
            case Step::wheel:
                // Wheel events always land at (5, 5); in this step s.x and s.y are the horizontal
                // and vertical deltas, not a position.
                control->mouseWheelMove(mouseAt(*control, {5, 5}, {5, 5}, {}), GuiHarness::wheel(s.x, s.y));
                break;
            case Step::doubleClick:
                // The click count of 2 makes this a double-click event.
                control->mouseDoubleClick(mouseAt(*control, {s.x, s.y}, {s.x, s.y}, s.mods, 2));
                break;
            case Step::destroy:
                // The control's pointer becomes null here, so destroy must be the last step of any
                // case that uses it.
                control.reset();
                break;
            }
        }
        // Pumping lets the updates delivered from the message thread reach the parameter and the
        // log before they are checked.
        GuiHarness::pump();
        if (list)
            EXPECT_FLOAT_EQ(p.convertFrom0to1(p.getValue()), c.end);
        else
            EXPECT_NEAR(p.getValue(), c.end, 1.0e-4f);
        EXPECT_EQ(entry(c.row).begins, c.begins);
        EXPECT_EQ(entry(c.row).ends, c.ends);
        EXPECT_TRUE(log.balanced());
        EXPECT_TRUE(log.bracketed());
    }
}

// From the top of the range, one double-click must land on each parameter's default and count as
// exactly one gesture.
TEST_F(ArtFixture, DoubleClickRestoresTheDefault)
{
    for (int row : {smallKnobRow, faderARow, slideRow})
    {
        auto control = make(row, 1.0f);
        control->mouseDoubleClick(
            mouseAt(*control, {5, 5}, {5, 5}, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_FLOAT_EQ(param(row).getValue(), param(row).getDefaultValue()) << row;
        EXPECT_EQ(entry(row).begins, 1);
        EXPECT_EQ(entry(row).ends, 1);
    }
}

// The tooltip is the parameter name, cut to 64 characters, then a colon and the current value
// text. It must be rebuilt once a change from outside has been delivered by the pump.
TEST_F(ArtFixture, TooltipShowsNameAndValueAndFollowsChanges)
{
    auto control = make(smallKnobRow, 0.0f);
    auto& p = param(smallKnobRow);
    EXPECT_EQ(control->getTooltip(), p.getName(64) + ": " + p.getCurrentValueAsText());
    p.setValueNotifyingHost(1.0f);
    GuiHarness::pump();
    EXPECT_EQ(control->getTooltip(), p.getName(64) + ": " + p.getCurrentValueAsText());
    EXPECT_TRUE(control->getTooltip().startsWith("Fazor Rate: "));
}

// The menu holds seven items with ids 1 to 7, one per wave, id being wave + 1. Only the current
// wave's item is ticked. A result of 6 picks wave 5; a result of 0, a dismissed menu, changes
// nothing and opens no gesture, so the counts stay at 1.
TEST_F(ArtFixture, WaveMenuTicksTheWaveAndSetsThePick)
{
    auto control = make(listRow, 0.0f);
    auto& p = param(listRow);
    const char* const names[] = {"Sine", "Saw", "Ramp", "Triangle", "Pulse", "White Noise", "Sample & Hold"};
    for (int wave = 0; wave <= 6; ++wave)
    {
        p.setValueNotifyingHost(p.convertTo0to1((float)wave));
        int count = 0;
        const auto menu = control->waveMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            ++count;
            EXPECT_EQ(item.text, names[item.itemID - 1]);
            EXPECT_TRUE(item.isEnabled);
            EXPECT_EQ(item.isTicked, item.itemID == wave + 1) << wave;
        }
        EXPECT_EQ(count, 7);
    }
    // The setValueNotifyingHost calls in the loop above must not count towards the menu's gesture
    // checks.
    log.clear();
    control->waveMenuResult(6);
    EXPECT_FLOAT_EQ(p.convertFrom0to1(p.getValue()), 5.0f);
    control->waveMenuResult(0);
    EXPECT_FLOAT_EQ(p.convertFrom0to1(p.getValue()), 5.0f);
    EXPECT_EQ(entry(listRow).begins, 1);
    EXPECT_EQ(entry(listRow).ends, 1);
}

namespace
{
// The control as painted, against its sprite's rectangle drawn where the rule says.
int differingPixels(const juce::Image& painted, const juce::Image& expected)
{
    int differing = 0;
    for (int y = 0; y < painted.getHeight(); ++y)
        for (int x = 0; x < painted.getWidth(); ++x)
            if (painted.getPixelAt(x, y).getARGB() != expected.getPixelAt(x, y).getARGB())
                ++differing;
    return differing;
}

// A transparent image the size of the control, holding only the w by h rectangle from (sx, sy) of
// the sprite, drawn at (dx, dy).
juce::Image expectedStrip(const ArtControl& c, int sx, int sy, int w, int h, int dx, int dy)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    g.drawImage(c.sprite, dx, dy, w, h, sx, sy, w, h);
    return image;
}
} // namespace

// A knob sprite is a vertical strip of square frames as tall as the control is wide. With the 31
// frames the small knob reports in the missing-sprite test, 0.5 falls on frame 15; the large
// knob's middle frame is 31.
TEST_F(ArtFixture, KnobsShowTheMiddleFrameAtTheMiddle)
{
    for (const auto& [row, frame] : {std::pair{smallKnobRow, 15}, std::pair{largeKnobRow, 31}})
    {
        auto control = make(row, 0.5f);
        ASSERT_TRUE(control->sprite.isValid());
        EXPECT_EQ(control->currentFrame(), frame);
        const int size = control->getWidth();
        EXPECT_EQ(control->frameHeight, size);
        EXPECT_EQ(differingPixels(GuiHarness::paint(*control),
                                  expectedStrip(*control, 0, frame * size, size, size, 0, 0)),
                  0);
    }
}

// List frames are 31 by 64 px, stacked down the sprite. Waves 5 and 6 have no picture of their own
// and reuse frame 4.
TEST_F(ArtFixture, ListShowsTheLastPictureForNoiseAndSampleAndHold)
{
    auto control = make(listRow, 0.0f);
    auto& p = param(listRow);
    for (const auto& [wave, frame] :
         {std::pair{0, 0}, std::pair{3, 3}, std::pair{4, 4}, std::pair{5, 4}, std::pair{6, 4}})
    {
        p.setValueNotifyingHost(p.convertTo0to1((float)wave));
        EXPECT_EQ(control->currentFrame(), frame) << wave;
        EXPECT_EQ(differingPixels(GuiHarness::paint(*control),
                                  expectedStrip(*control, 0, frame * 64, 31, 64, 0, 0)),
                  0);
    }
}

// The track is the sprite's top-left rectangle of trackWidth by trackHeight. The thumb rectangle
// is copied, centred across the track, at thumbY. The harmonic fader's thumb runs from 74 to 2 and
// the lower fader's from 47 to 1; those spans, 72 px and 46 px, match their drag travel.
TEST_F(ArtFixture, FaderThumbAtBothEndsOfItsTravel)
{
    struct Case
    {
        int row;
        float v;
        int thumbY;
    };
    for (const auto& c : {Case{faderARow, 1.0f, 2}, Case{faderARow, 0.0f, 74}, Case{xFaderRow, 1.0f, 1},
                          Case{xFaderRow, 0.0f, 47}})
    {
        auto control = make(c.row, c.v);
        const auto& d = control->def;
        const int tw = d.thumbRight - d.thumbLeft, th = d.thumbBottom - d.thumbTop;
        juce::Image expected(juce::Image::ARGB, control->getWidth(), control->getHeight(), true);
        {
            juce::Graphics g(expected);
            g.drawImage(control->sprite, 0, 0, d.trackWidth, d.trackHeight, 0, 0, d.trackWidth,
                        d.trackHeight);
            g.drawImage(control->sprite, (d.trackWidth - tw) / 2, c.thumbY, tw, th, d.thumbLeft, d.thumbTop,
                        tw, th);
        }
        EXPECT_EQ(differingPixels(GuiHarness::paint(*control), expected), 0) << c.row << " at " << c.v;
    }
}

// The 20 by 20 thumb sits at x = value × 51, rounded, so 0.5 gives 25.5, which becomes 26.
TEST_F(ArtFixture, SlideThumbFollowsTheValue)
{
    for (const auto& [v, x] : {std::pair{0.0f, 0}, std::pair{1.0f, 51}, std::pair{0.5f, 26}})
    {
        auto control = make(slideRow, v);
        EXPECT_EQ(differingPixels(GuiHarness::paint(*control), expectedStrip(*control, 0, 0, 20, 20, x, 0)),
                  0)
            << v;
    }
}

// Without its image, the control still takes its frame count of 31 from the def and gets a frame
// height of 0. It paints nothing on its 32 by 32 area, yet a wheel notch still moves the value by
// 1/40.
TEST_F(ArtFixture, MissingSpriteDrawsNothingButStillEdits)
{
    Velk::ControlDef def = Velk::controlDefs[smallKnobRow];
    def.image = "no_such_png";
    param(smallKnobRow).setValueNotifyingHost(0.0f);
    ArtControl control(processor, def);
    EXPECT_FALSE(control.sprite.isValid());
    EXPECT_EQ(control.frames, 31);
    EXPECT_EQ(control.frameHeight, 0);
    EXPECT_EQ(differingPixels(GuiHarness::paint(control), juce::Image(juce::Image::ARGB, 32, 32, true)), 0);
    control.mouseWheelMove(mouseAt(control, {5, 5}, {5, 5}, {}), GuiHarness::wheel(0, 1));
    EXPECT_NEAR(param(smallKnobRow).getValue(), 0.025f, 1.0e-5f);
}

// Row 2 is a scope: it has no parameter and no attachment, and it lets every click pass through to
// the controls beneath it.
TEST_F(ArtFixture, ScopeTakesNoClicksAndDrawsTheMorphedWave)
{
    auto scope = make(2, 0.0f);
    EXPECT_EQ(scope->parameter, nullptr);
    EXPECT_EQ(scope->attachment, nullptr);
    bool children = true, self = true;
    scope->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);

    const auto& roles = Velk::ids();
    // Sets harmonic 1 of set A to a1 and of set B to b1, and every other harmonic of both sets to
    // 0. Set B's 16 roles are taken to follow set A's in the role table.
    auto setHarmonics = [&](float a1, float b1)
    {
        for (int k = 0; k < 16; ++k)
            for (int set = 0; set < 2; ++set)
            {
                const float v = k == 0 ? (set == 0 ? a1 : b1) : 0.0f;
                auto* p = processor.parameters.getParameter(
                    Velk::paramDef(roles[Velk::Role::harmonicA + 16 * set + k]).id);
                p->setValueNotifyingHost(p->convertTo0to1(v));
            }
    };
    // The thin bright line, not its faint glow.
    auto lit = [](const juce::Image& img, int x, int y)
    {
        const auto c = img.getPixelAt(x, y);
        return c.getAlpha() > 150 && c.getGreen() > 200 && c.getRed() < 50;
    };
    auto litRows = [&](const juce::Image& img, int x)
    {
        std::vector<int> rows;
        for (int y = 0; y < img.getHeight(); ++y)
            if (lit(img, x, y))
                rows.push_back(y);
        return rows;
    };

    // Silence: a flat line at mid height (H = 32, mid = 20).
    setHarmonics(0.0f, 0.0f);
    // With every harmonic at zero, the morph position has nothing to blend, so any morph should
    // draw the same flat line.
    processor.liveMorph = 3.0f;
    auto flat = GuiHarness::paint(*scope);
    for (int x : {2, 15, 30, 53})
        EXPECT_EQ(litRows(flat, x), std::vector<int>({19, 20})) << x;

    // Only harmonic 1 of set B at morph 0: one period of a sine, peaks touching 4 and 36.
    setHarmonics(0.0f, 5.0f);
    processor.liveMorph = 0.0f;
    auto sine = GuiHarness::paint(*scope);
    EXPECT_TRUE(lit(sine, 15, 4));  // i = 13, a quarter period
    EXPECT_TRUE(lit(sine, 41, 35)); // i = 39, three quarters
    EXPECT_TRUE(lit(sine, 28, 20)); // i = 26, half way
    EXPECT_FALSE(lit(sine, 15, 20));
    // Set A alone at morph 10 gives the same picture; at morph 0 it is silent.
    setHarmonics(5.0f, 0.0f);
    processor.liveMorph = 10.0f;
    // At morph 10, set A alone must give the same peak at (15, 4) that set B gave at morph 0.
    EXPECT_TRUE(lit(GuiHarness::paint(*scope), 15, 4));
    processor.liveMorph = 0.0f;
    EXPECT_EQ(litRows(GuiHarness::paint(*scope), 15), std::vector<int>({19, 20}));
}
