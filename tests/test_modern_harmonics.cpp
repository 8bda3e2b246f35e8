// The harmonic editor and the wave pads: strokes as the host sees them, the
// analysis of drawn shapes, and a few pixels of the bars, markers and waves.
#include "GuiHarness.h"
#include "modern/Harmonics.h"
#include "modern/WavePad.h"

#include <gtest/gtest.h>

#include <cmath>

using GuiHarness::mouseAt;

namespace
{
// The plot spans 542 px across 16 bars, so each slot is 33.875 px wide and bar k's centre sits at
// 26 + (k + 0.5) * 33.875.
constexpr float slot = 542.0f / 16.0f; // the plot is (26, 6, 542, 202)
// The plot's top 6 plus its height 202: the row where a value of 0 stands.
constexpr float plotBottom = 208.0f;
constexpr float plotHeight = 202.0f;

// Returns the point at the centre of slot k at the height of `value` on the 0..10 scale; for
// example bar(3, 5) is (144.56, 107), because 208 - 5 * 20.2 = 107.
juce::Point<float> bar(int k, float value)
{
    return {26.0f + ((float)k + 0.5f) * slot, plotBottom - value * plotHeight / 10.0f};
}

// Each test builds a fresh processor, a log of the host gestures on its parameters, the editor and
// two pads on that editor; the tests show that padA, built with true, works on set A and padB,
// built with false, on set B.
struct ModernHarmonics : ::testing::Test
{
    VelkProcessor p;
    GuiHarness::GestureLog log{p};
    Modern::Harmonics editor{p};
    Modern::WavePad padA{editor, true};
    Modern::WavePad padB{editor, false};

    ModernHarmonics()
    {
        // These sizes hold the plot rectangle that the constants above describe.
        editor.setSize(568, 228);
        padA.setSize(276, 110);
        padB.setSize(276, 110);
        // Clears all 32 harmonics, 0..15 for set A and 16..31 for set B, then pumps and clears the
        // log so the setup's own notifications count in no test.
        for (int i = 0; i < 32; ++i)
            set(i, 0.0f);
        GuiHarness::pump();
        log.clear();
    }
    // Any test that leaves a gesture begun but not ended fails here.
    ~ModernHarmonics() override { EXPECT_TRUE(log.balanced()); }

    juce::RangedAudioParameter& parameter(int i)
    {
        // Index i counts into Velk::ids(), and that id's definition names the parameter.
        return *p.parameters.getParameter(Velk::paramDef(Velk::ids()[i]).id);
    }
    // Goes through the host's 0..1 range, as a host automation write would.
    void set(int i, float v) { parameter(i).setValueNotifyingHost(parameter(i).convertTo0to1(v)); }
    // Reads the raw value the processor holds, not the host-normalised one.
    float value(int i) const { return p.rawValues[Velk::ids()[i]]->load(); }
    // The log is keyed by the parameter's host index, not by the position in ids().
    GuiHarness::GestureLog::Entry gestures(int i) { return log.at(parameter(i).getParameterIndex()); }

    void press(juce::Component& c, juce::Point<float> at, int clicks = 1)
    {
        // A left-button press at `at`, with the click count passed on for double-click tests.
        c.mouseDown(mouseAt(c, at, at, juce::ModifierKeys::leftButtonModifier, clicks));
    }
    void drag(juce::Component& c, juce::Point<float> at, juce::Point<float> down)
    {
        // `down` is where the stroke was pressed; the event carries both that point and the
        // current one.
        c.mouseDrag(mouseAt(c, at, down, juce::ModifierKeys::leftButtonModifier, 1, true));
    }
    void release(juce::Component& c, juce::Point<float> at)
    {
        // The release carries no button modifier, as the framework delivers it.
        c.mouseUp(mouseAt(c, at, at, juce::ModifierKeys::noModifiers));
    }
};
} // namespace

TEST_F(ModernHarmonics, AClickWritesItsBarInHundredths)
{
    // The point lies at 5.004, but the editor writes values in hundredths, so bar 3 gets exactly
    // 5.0.
    press(editor, bar(3, 5.004f));
    EXPECT_TRUE(editor.dragging);
    EXPECT_FLOAT_EQ(value(3), 5.0f);
    EXPECT_EQ(gestures(3).begins, 1);
    EXPECT_EQ(gestures(3).ends, 0) << "open until the mouse is released";
    release(editor, bar(3, 5.004f));
    EXPECT_EQ(gestures(3).ends, 1);
    EXPECT_FALSE(editor.dragging);

    log.clear();
    // This press lands on a value the bar already holds.
    press(editor, bar(3, 5.004f)); // the bar holds 5.0 already
    release(editor, bar(3, 5.004f));
    // A press that changes nothing opens no gesture and sends no change.
    EXPECT_EQ(gestures(3).begins, 0);
    EXPECT_EQ(gestures(3).changes, 0);
    for (int i = 0; i < 32; ++i)
        if (i != 3)
        {
            EXPECT_EQ(value(i), 0.0f) << i;
        }
}

TEST_F(ModernHarmonics, AFastStrokeFillsEveryBarBetweenTheTwoPoints)
{
    struct Row
    {
        int fromSlot;
        float fromValue;
        int toSlot;
        float toValue;
    } rows[] = {{2, 2.0f, 6, 6.0f}, {15, 0.0f, 0, 7.5f}, {4, 9.0f, 4, 1.0f}};
    for (const auto& r : rows)
    {
        // Set A starts at 0.25, so a bar the stroke never reached keeps a value that no stroke
        // writes.
        for (int i = 0; i < 16; ++i)
            set(i, 0.25f);
        log.clear();
        press(editor, bar(r.fromSlot, r.fromValue));
        drag(editor, bar(r.toSlot, r.toValue), bar(r.fromSlot, r.fromValue));
        release(editor, bar(r.toSlot, r.toValue));
        const int lo = std::min(r.fromSlot, r.toSlot), hi = std::max(r.fromSlot, r.toSlot);
        for (int k = 0; k < 16; ++k)
        {
            if (k < lo || k > hi)
            {
                EXPECT_FLOAT_EQ(value(k), 0.25f) << k;
                EXPECT_EQ(gestures(k).begins, 0) << k;
                continue;
            }
            // t is how far slot k lies from the start slot; in row one, k = 4 gives t = (4 - 2) /
            // (6 - 2) = 0.5 and a value of 2 + 0.5 * 4 = 4. A stroke inside one slot leaves its
            // bar at the end value, 1.0.
            const float t =
                r.toSlot == r.fromSlot ? 1.0f : (float)(k - r.fromSlot) / (float)(r.toSlot - r.fromSlot);
            // The tolerance covers rounding to hundredths.
            EXPECT_NEAR(value(k), r.fromValue + t * (r.toValue - r.fromValue), 0.0051f) << k;
            EXPECT_EQ(gestures(k).begins, 1) << k;
            EXPECT_EQ(gestures(k).ends, 1) << k;
        }
        for (int i = 16; i < 32; ++i)
            EXPECT_EQ(gestures(i).changes, 0) << "set B untouched";
    }
    EXPECT_TRUE(log.bracketed());
}

TEST_F(ModernHarmonics, OneGesturePerChangedHarmonicPerStroke)
{
    // Back and forth over bars 0..3 many times: each bar moved gets one gesture.
    const auto down = bar(0, 1.0f);
    press(editor, down);
    for (int pass = 0; pass < 6; ++pass)
    {
        // The same drag crosses bars 1 and 2 on each pass, so bars 0..3 change many times during a
        // single held press.
        drag(editor, bar(3, 2.0f + (float)pass), down);
        drag(editor, bar(0, 1.0f + (float)pass), down);
    }
    release(editor, bar(0, 6.0f));
    for (int k = 0; k < 4; ++k)
    {
        // The gesture opens at the first change of a harmonic and stays open until the release,
        // whatever number of changes comes between.
        EXPECT_EQ(gestures(k).begins, 1) << k;
        EXPECT_EQ(gestures(k).ends, 1) << k;
        EXPECT_GT(gestures(k).changes, 1) << k;
    }
    EXPECT_EQ(gestures(4).begins, 0);
    EXPECT_TRUE(log.bracketed());
}

TEST_F(ModernHarmonics, StrokesAboveAndBelowThePlotClamp)
{
    // A point above the plot reads as 10, and the point at y 400 below it reads as 0; bar 6,
    // midway between slots 5 and 7, gets 5.
    press(editor, {bar(5, 0).x, -40.0f});
    drag(editor, {bar(7, 0).x, 400.0f}, {bar(5, 0).x, -40.0f});
    // This point lies right of and below the plot, and bar 15 ends at 0.
    drag(editor, {900.0f, 400.0f}, {bar(5, 0).x, -40.0f});
    release(editor, {900.0f, 400.0f});
    EXPECT_FLOAT_EQ(value(5), 10.0f);
    EXPECT_FLOAT_EQ(value(6), 5.0f);
    EXPECT_FLOAT_EQ(value(7), 0.0f);
    EXPECT_FLOAT_EQ(value(15), 0.0f);
}

TEST_F(ModernHarmonics, EditingSetBWritesTheSecondSixteen)
{
    int changes = 0;
    editor.onChange = [&changes] { ++changes; };
    // The editor starts on set A.
    EXPECT_TRUE(editor.editA);
    EXPECT_TRUE(editor.getTooltip().contains("A (red)"));
    // Selecting the set already being edited fires no onChange; switching to B fires it once.
    editor.setActive(true);
    EXPECT_EQ(changes, 0) << "no change, no callback";
    editor.setActive(false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor.getTooltip(),
              "Drag across the bars to draw the B (green) harmonics. Double-click a bar to "
              "clear it. Click or draw on the other wave to edit A.");
    // With set B edited, bar 9 writes parameter 16 + 9 and leaves A's ninth bar alone.
    press(editor, bar(9, 4.0f));
    release(editor, bar(9, 4.0f));
    EXPECT_FLOAT_EQ(value(16 + 9), 4.0f);
    EXPECT_FLOAT_EQ(value(9), 0.0f);
    EXPECT_TRUE(log.bracketed());
}

TEST_F(ModernHarmonics, DoubleClickClearsOneBar)
{
    for (int i = 0; i < 32; ++i)
        set(i, 5.0f);
    log.clear();
    // As the framework delivers it; the presses themselves draw at 7.
    const auto at = bar(7, 7.0f);
    press(editor, at);
    release(editor, at);
    press(editor, at, 2);
    // The double-click arrives while the second press's gesture is open, so the clear to 0 happens
    // inside it: two begins and two ends in all.
    editor.mouseDoubleClick(mouseAt(editor, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    release(editor, at);
    EXPECT_FLOAT_EQ(value(7), 0.0f);
    for (int i = 0; i < 32; ++i)
        if (i != 7)
        {
            EXPECT_FLOAT_EQ(value(i), 5.0f) << i;
        }
    EXPECT_EQ(gestures(7).begins, 2);
    EXPECT_EQ(gestures(7).ends, 2);

    // A double-click on its own is one complete gesture; a position left of the
    // plot counts as the first bar.
    log.clear();
    // x = 3 lies left of the plot's left edge at 26.
    editor.mouseDoubleClick(mouseAt(editor, {3, 50}, {3, 50}, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ(value(0), 0.0f);
    EXPECT_EQ(gestures(0).begins, 1);
    EXPECT_EQ(gestures(0).ends, 1);
    EXPECT_TRUE(log.bracketed());
}

TEST_F(ModernHarmonics, DestroyedMidStrokeClosesItsGestures)
{
    {
        VelkProcessor q;
        GuiHarness::GestureLog qlog(q);
        auto own = std::make_unique<Modern::Harmonics>(q);
        own->setSize(568, 228);
        auto pad = std::make_unique<Modern::WavePad>(*own, false);
        pad->setSize(276, 110);
        // The editor's stroke across bars 1..8 is left open, then the pad begins a stroke of its
        // own.
        own->mouseDown(mouseAt(*own, bar(1, 9.0f), bar(1, 9.0f)));
        own->mouseDrag(
            mouseAt(*own, bar(8, 9.0f), bar(1, 9.0f), juce::ModifierKeys::leftButtonModifier, 1, true));
        pad->mouseDown(mouseAt(*pad, {40, 30}, {40, 30}));
        pad->mouseDrag(mouseAt(*pad, {200, 90}, {40, 30}, juce::ModifierKeys::leftButtonModifier, 1, true));
        EXPECT_FALSE(qlog.balanced());
        // Destroying the pad mid-stroke leaves no gesture open, the editor's earlier stroke
        // included.
        pad.reset();
        EXPECT_TRUE(qlog.balanced());
        // A new press on the editor opens a gesture again, and destroying the editor ends it.
        own->mouseDown(mouseAt(*own, bar(1, 2.0f), bar(1, 2.0f)));
        EXPECT_FALSE(qlog.balanced());
        own.reset();
        EXPECT_TRUE(qlog.balanced());
    }
}

TEST_F(ModernHarmonics, ThreeTimesASineIsHarmonicOneAtThree)
{
    // begin() sets up the 256-sample drawn buffer that this loop fills with one period of a sine
    // of amplitude 3.
    padA.begin();
    for (int n = 0; n < 256; ++n)
        padA.drawn[(size_t)n] = 3.0f * (float)std::sin(2.0 * juce::MathConstants<double>::pi * n / 256.0);
    padA.apply();
    // The pad's mouseUp ends the stroke and empties the drawn buffer.
    padA.mouseUp(mouseAt(padA, {0, 0}, {0, 0}));
    EXPECT_NEAR(value(0), 3.0f, 0.005f);
    for (int h = 1; h < 16; ++h)
        EXPECT_EQ(value(h), 0.0f) << h;
    EXPECT_EQ(gestures(0).begins, 1);
    EXPECT_EQ(gestures(1).begins, 0) << "an unchanged harmonic gets no gesture";
    EXPECT_TRUE(padA.drawn.empty());
    EXPECT_TRUE(log.bracketed());
}

TEST_F(ModernHarmonics, ADrawnSquareWaveHasOddHarmonicsFallingAsOneOverN)
{
    // Drawn on pad B of an empty set (scale 10): the top edge for 128 samples,
    // then the bottom edge. Harmonic 1 would be 12.7 and is capped at 10.
    const juce::Point<float> points[] = {{12, 22}, {138, 22}, {138, 100}, {264, 100}};
    press(padB, points[0]);
    EXPECT_FALSE(editor.editA) << "touching pad B edits set B";
    for (int i = 1; i < 4; ++i)
        drag(padB, points[i], points[0]);
    release(padB, points[3]);
    // A square wave of amplitude 10 has a fundamental of 4 * 10 / pi ≈ 12.73, which is written as
    // the cap of 10.
    const float first = 4.0f * 10.0f / juce::MathConstants<float>::pi;
    EXPECT_FLOAT_EQ(value(16), 10.0f);
    for (int h = 2; h <= 16; ++h)
    {
        // Odd harmonics fall as first / h, for example 4.24 at h = 3 and 2.55 at h = 5; even
        // harmonics are 0.
        const float expected = h % 2 ? first / (float)h : 0.0f;
        EXPECT_NEAR(value(16 + h - 1), expected, 0.025f) << h;
        EXPECT_LE(value(16 + h - 1), 10.0f);
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gestures(i).changes, 0) << "set A untouched";
    EXPECT_TRUE(log.bracketed());
}

TEST_F(ModernHarmonics, PadAnalysisDropsAmplitudesBelowTheFloor)
{
    // One drawn period with a harmonic of each amplitude: below 0.05 it is
    // written as 0, from 0.05 on kept, in hundredths.
    struct Row
    {
        int harmonic; // 0 is the fundamental
        float drawn, written;
    };
    // 0.04 and 0.049 fall below the floor and are written as 0, while 0.051 is rounded to 0.05.
    const Row rows[] = {{0, 3.0f, 3.0f},    {1, 0.04f, 0.0f},  {2, 0.049f, 0.0f},
                        {3, 0.051f, 0.05f}, {4, 0.06f, 0.06f}, {5, 0.3f, 0.3f}};
    padA.begin();
    for (int n = 0; n < 256; ++n)
    {
        float sample = 0.0f;
        for (const auto& r : rows)
            sample += r.drawn *
                      (float)std::sin(2.0 * juce::MathConstants<double>::pi * (r.harmonic + 1) * n / 256.0);
        padA.drawn[(size_t)n] = sample;
    }
    padA.apply();
    // Ends the stroke through the editor instead of the pad's mouseUp, so the buffer is emptied by
    // hand.
    editor.endStroke();
    padA.drawn.clear();
    for (const auto& r : rows)
        EXPECT_NEAR(value(r.harmonic), r.written, 1e-4f) << r.drawn;
    for (int h = 6; h < 16; ++h)
        EXPECT_EQ(value(h), 0.0f) << h;
}

TEST_F(ModernHarmonics, PadScaleKeepsHeadroom)
{
    // An empty set draws on a scale of 10.
    EXPECT_FLOAT_EQ(padA.scale(), 10.0f);
    set(0, 10.0f);
    // With harmonic 0 at 10 the scale grows to 11, leaving headroom above the wave; at 5 it is
    // back at 10.
    EXPECT_NEAR(padA.scale(), 11.0f, 1e-4f);
    set(0, 5.0f);
    EXPECT_FLOAT_EQ(padA.scale(), 10.0f);
    set(0, 10.0f);
    set(2, 10.0f);
    padA.begin(); // the stroke keeps the scale it started with
    const float frozen = padA.scale();
    set(2, 0.0f);
    EXPECT_FLOAT_EQ(padA.scale(), frozen);
    // At the release the scale is worked out again: harmonic 2 is back at 0, but harmonic 0 still
    // holds 10, so the scale is 11.
    padA.mouseUp(mouseAt(padA, {0, 0}, {0, 0}));
    EXPECT_NEAR(padA.scale(), 11.0f, 1e-4f);
}

TEST_F(ModernHarmonics, PadDoubleClickClearsItsSet)
{
    for (int i = 0; i < 32; ++i)
        set(i, 3.0f);
    log.clear();
    // As the framework delivers it; the presses themselves draw first.
    const juce::Point<float> at(100, 40);
    press(padA, at);
    release(padA, at);
    // The first press and release draw, and then the double-click clears set A; set B keeps its
    // 3s.
    press(padA, at, 2);
    padA.mouseDoubleClick(mouseAt(padA, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    release(padA, at);
    for (int h = 0; h < 16; ++h)
    {
        EXPECT_EQ(value(h), 0.0f) << h;
        EXPECT_FLOAT_EQ(value(16 + h), 3.0f) << h;
    }
    EXPECT_TRUE(padA.drawn.empty());

    // On its own: harmonics already at 0 get no gesture.
    set(16 + 2, 0.0f);
    log.clear();
    // A double-click on pad B with no press before it clears B's harmonics and selects set B;
    // harmonic 18 is already 0 and gets no gesture.
    padB.mouseDoubleClick(mouseAt(padB, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ(gestures(16 + 2).begins, 0);
    EXPECT_EQ(gestures(16 + 3).begins, 1);
    EXPECT_EQ(value(16 + 3), 0.0f);
    EXPECT_FALSE(editor.editA);
}

TEST_F(ModernHarmonics, TouchingAPadSelectsItsSet)
{
    int changes = 0;
    editor.onChange = [&changes] { ++changes; };
    // The first touch switches to set B and fires onChange once; the second touch finds B already
    // selected and fires nothing.
    press(padB, {100, 61});
    release(padB, {100, 61});
    EXPECT_FALSE(editor.editA);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(editor.getTooltip().contains("B (green)"));
    press(padB, {100, 61});
    release(padB, {100, 61});
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(padA.getTooltip().startsWith("Draw the A wave. Velk keeps the first 16 harmonics"));
    EXPECT_TRUE(padB.getTooltip().endsWith("Double-click to clear."));
}

TEST_F(ModernHarmonics, BarsStandAtTheirHeights)
{
    set(0, 10.0f); // A full, B empty
    set(4, 6.0f);
    set(16 + 4, 2.0f);
    GuiHarness::pump();
    const auto image = GuiHarness::paint(editor);
    // Returns the x at `offset` + 0.175 of a slot into slot k: offset 0.14 falls in the red A bar,
    // 0.51 in the green B bar; column(0, 0.14) = (int)(26 + 0.315 * 33.875) = 36.
    const auto column = [](int k, float offset)
    { return (int)(26.0f + ((float)k + offset + 0.175f) * slot); };
    // Returns the y of value v, for example rowAt(6) = 208 - 121.2 = 86.8; the probes at +3 fall
    // inside a bar, those at -4 in the track above it.
    const auto rowAt = [](float v) { return plotBottom - v * plotHeight / 10.0f; };

    // A full-height red bar (edited: full colour at its top), an empty green track.
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(column(0, 0.14f), 10), Modern::colourA, 12));
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(column(0, 0.51f), 100), Modern::well, 8));

    // Bar pair 5: red up to 6, green up to 2, each with nothing lit just above.
    EXPECT_TRUE(
        GuiHarness::closeTo(image.getPixelAt(column(4, 0.14f), (int)rowAt(6.0f) + 3), Modern::colourA, 16));
    // The track of the edited set is the well tinted with 14% of that set's colour.
    const auto trackA = Modern::well.overlaidWith(Modern::colourA.withMultipliedAlpha(0.14f));
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(column(4, 0.14f), (int)rowAt(6.0f) - 4), trackA, 6));
    const auto greenTop = image.getPixelAt(column(4, 0.51f), (int)rowAt(2.0f) + 3);
    EXPECT_GT(greenTop.getGreen(), greenTop.getRed() + 20) << "a green bar, dimmed while A is edited";
    EXPECT_TRUE(
        GuiHarness::closeTo(image.getPixelAt(column(4, 0.51f), (int)rowAt(2.0f) - 4), Modern::well, 8));

    // With set B edited its track lights as A's did, and A's bar dims.
    editor.setActive(false);
    const auto edited = GuiHarness::paint(editor);
    const auto trackB = Modern::well.overlaidWith(Modern::colourB.withMultipliedAlpha(0.14f));
    EXPECT_TRUE(GuiHarness::closeTo(edited.getPixelAt(column(4, 0.51f), (int)rowAt(2.0f) - 4), trackB, 6));
    EXPECT_TRUE(
        GuiHarness::closeTo(edited.getPixelAt(column(4, 0.51f), (int)rowAt(2.0f) + 3), Modern::colourB, 16));
    const auto dimmedA = edited.getPixelAt(column(4, 0.14f), (int)rowAt(6.0f) + 3);
    EXPECT_LT(dimmedA.getRed(), Modern::colourA.getRed() - 60) << "set A's bar, dimmed while B is edited";
}

TEST_F(ModernHarmonics, MarkersStandAtTheBlendOfTheSets)
{
    set(8, 8.0f);
    set(16 + 8, 2.0f);
    GuiHarness::pump();
    struct Row
    {
        float morph;
        float at;
    } rows[] = {{0.0f, 2.0f}, {10.0f, 8.0f}, {5.0f, 5.0f}, {20.0f, 10.0f}};
    // Probes slot 8 at 0.3 of its width.
    const int x = (int)(26.0f + (8.0f + 0.3f) * slot);
    for (const auto& r : rows)
    {
        // The marker stands at B + morph / 10 * (A - B): morph 5 gives 2 + 0.5 * 6 = 5. Morph 20
        // would give 14 and stands at the plot's top, 10.
        p.liveMorph.store(r.morph);
        const auto image = GuiHarness::paint(editor);
        const float y = plotBottom - r.at * plotHeight / 10.0f;
        // The lit pixel is the one just above the marker's row, and 4 px below and 5 px above it
        // nothing is lit.
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(x, (int)std::ceil(y - 1.0f)), Modern::bright, 10))
            << r.morph;
        EXPECT_FALSE(GuiHarness::closeTo(image.getPixelAt(x, (int)y + 4), Modern::bright, 40)) << r.morph;
        EXPECT_FALSE(GuiHarness::closeTo(image.getPixelAt(x, (int)y - 5), Modern::bright, 40)) << r.morph;
    }
}

TEST_F(ModernHarmonics, PadsDrawTheirWaveAndTheirState)
{
    set(0, 5.0f); // one sine of 5 on the scale 10: its peak halfway up the area
    GuiHarness::pump();
    const auto a = GuiHarness::paint(padA);
    EXPECT_TRUE(GuiHarness::closeTo(a.getPixelAt(75, 41), Modern::colourA, 30));  // 12 + 252 / 4, 61 - 19.5
    EXPECT_TRUE(GuiHarness::closeTo(a.getPixelAt(201, 80), Modern::colourA, 30)); // the trough
    // Below the crest lies plain well.
    EXPECT_TRUE(GuiHarness::closeTo(a.getPixelAt(75, 85), Modern::well, 4));
    // The edited pad's wave glows: a wide faint stroke around the line.
    const auto glow = Modern::well.overlaidWith(Modern::colourA.withAlpha((juce::uint8)0x2E));
    EXPECT_TRUE(GuiHarness::closeTo(a.getPixelAt(75, 38), glow, 8)) << "glow above the crest";
    EXPECT_TRUE(GuiHarness::closeTo(a.getPixelAt(201, 83), glow, 8)) << "glow below the trough";
    // The top-centre pixel of the border, in the edited set's colour at alpha 0xB2.
    EXPECT_TRUE(GuiHarness::closeTo(
        a.getPixelAt(138, 0), Modern::well.overlaidWith(Modern::colourA.withAlpha((juce::uint8)0xB2)), 6))
        << "active border";

    const auto b = GuiHarness::paint(padB);
    EXPECT_TRUE(GuiHarness::closeTo(b.getPixelAt(138, 0), Modern::border, 6)) << "inactive border";
    EXPECT_TRUE(GuiHarness::closeTo(b.getPixelAt(75, 41), Modern::well, 4));
    // An empty set draws its line at the centre row, y 61.
    const auto flat = b.getPixelAt(40, 61); // an empty set: a flat, dimmed green line
    EXPECT_TRUE(GuiHarness::closeTo(b.getPixelAt(40, 57), Modern::well, 4)) << "no glow while not edited";
    EXPECT_GT(flat.getGreen(), flat.getRed() + 30);

    // During a stroke the drawn samples show in white over the written wave.
    press(padB, {12, 40.5f});
    drag(padB, {264, 40.5f}, {12, 40.5f});
    const auto stroke = GuiHarness::paint(padB);
    EXPECT_TRUE(GuiHarness::closeTo(stroke.getPixelAt(40, 40), Modern::bright, 50));
    release(padB, {264, 40.5f});
    // After the release the drawn samples are gone, and only the written wave is painted.
    EXPECT_FALSE(GuiHarness::closeTo(GuiHarness::paint(padB).getPixelAt(40, 40), Modern::bright, 50));
}
