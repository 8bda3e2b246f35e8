// The modern view's pictures, drawn from chosen values: a few pixels each
// where the values say a dot, a corner or a cutoff must be.
#include "GuiHarness.h"
#include "modern/Graphs.h"
#include "modern/Palette.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Draw = std::function<void(juce::Graphics&, juce::Rectangle<float>)>;

juce::Image drawn(int w, int h, const Draw& draw)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    draw(g, {0.0f, 0.0f, (float)w, (float)h});
    return image;
}

// Near in every channel, within a tolerance for antialiasing.
bool near(juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return GuiHarness::closeTo(a, b, tolerance);
}

TEST(ModernGraphs, MorphDotSitsWhereThePositionSays)
{
    struct Case
    {
        float morph, dotX;
    };
    for (const auto c : {Case{0.0f, 86.0f}, Case{5.0f, 425.0f}, Case{12.5f, 764.0f}, Case{20.0f, 764.0f}})
    {
        SCOPED_TRACE(c.morph);
        const auto image = drawn(848, 28, [&](auto& g, auto r) { Modern::drawMorphStrip(g, r, c.morph); });
        EXPECT_TRUE(near(image.getPixelAt((int)c.dotX, 14), Modern::bright));
        // Nowhere else along the bar is the dot.
        for (const float x : {100.0f, 300.0f, 600.0f, 750.0f})
        {
            if (std::abs(x - c.dotX) > 10.0f)
            {
                EXPECT_FALSE(near(image.getPixelAt((int)x, 14), Modern::bright)) << x;
            }
        }
    }
}

TEST(ModernGraphs, EnvelopeCornersFollowTheTimes)
{
    // Area (8, 8, 316, 64) in a 332 x 80 graph; the bottom is y 72.
    struct Probe
    {
        int x, y;
        bool filled;
    };
    struct Case
    {
        const char* what;
        float attack, decay, sustain, release, amount;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Instant attack and decay: the half-height plateau takes about 76 % of the width, x 65 to 304.
        {"plateau",
         0.0f,
         0.0f,
         5.0f,
         0.0f,
         1.0f,
         {{180, 44, true},
          {180, 36, false},
          {40, 37, true},
          {40, 30, false},
          {300, 44, true},
          {318, 60, false}}},
        // Attack -1 draws as attack 0.
        {"attack below zero", -1.0f, 0.0f, 5.0f, 0.0f, 1.0f, {{180, 44, true}, {180, 36, false}}},
        // A long attack peaks at x 255: the rising edge crosses x 120 near y 43.
        {"slow attack", 10.0f, 0.0f, 5.0f, 0.0f, 1.0f, {{250, 12, true}, {120, 48, true}, {120, 38, false}}},
        // Amount 0 still peaks at 5 % of the height: the plateau stays under y 69.
        {"no amount", 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, {{180, 71, true}, {180, 66, false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto image = drawn(332, 80,
                                 [&](auto& g, auto r) {
                                     Modern::drawEnvelopeGraph(g, r, c.attack, c.decay, c.sustain, c.release,
                                                               c.amount, Modern::neutral);
                                 });
        for (const auto& p : c.probes)
            EXPECT_EQ(!near(image.getPixelAt(p.x, p.y), Modern::well, 6), p.filled) << p.x << ", " << p.y;
    }
}

TEST(ModernGraphs, ResponseCrossesZeroDecibelsAtTheCutoff)
{
    // On the 528 x 80 graph the plot is 512 wide; 440 Hz (value 5) lies at x 237
    // and 0 dB at y 33. A resonance that makes q 1 puts the low-pass there at 0 dB.
    Modern::FilterValues v;
    v.resonance = std::sqrt(1.25f);
    v.cutoff1 = 5.0f;
    v.cutoff2 = 10.0f;
    v.cutoff3 = 10.0f;
    v.lineType[1] = 1.0f; // Low
    v.lineCutoff[1] = 5.0f;
    v.lineResonance[1] = std::sqrt(10.0f / 3.0f); // Q 1
    v.lineType[0] = 0.0f;

    struct Case
    {
        int page;
        juce::Colour curve;
    };
    for (const auto c : {Case{0, Modern::amber}, Case{2, Modern::colourB}, Case{1, Modern::faint}})
    {
        SCOPED_TRACE(c.page);
        v.page = c.page;
        const auto image = drawn(528, 80, [&](auto& g, auto r) { Modern::drawFilterResponse(g, r, v); });
        EXPECT_TRUE(near(image.getPixelAt(237, 33), c.curve, 40));
        if (c.page != 1)
        {
            // Two octaves up the low-pass has fallen well below 0 dB.
            EXPECT_FALSE(near(image.getPixelAt(337, 33), c.curve, 60));
            EXPECT_FALSE(near(image.getPixelAt(337, 40), c.curve, 60));
        }
        else
        {
            // Off is flat at 0 dB all the way.
            EXPECT_TRUE(near(image.getPixelAt(437, 33), c.curve, 40));
        }
    }
}

TEST(ModernGraphs, ResponseGridAndMagnitudes)
{
    const auto image = drawn(528, 80, [](auto& g, auto r) { Modern::drawFilterResponse(g, r, {}); });
    for (const int x : {127, 297, 468})
        EXPECT_TRUE(near(image.getPixelAt(x, 12), Modern::grid, 4)) << x;
    EXPECT_TRUE(near(image.getPixelAt(20, 33), Modern::grid, 4));

    // A peak's gain at its centre is 1 + 0.5 r; Off is flat.
    EXPECT_NEAR(Modern::lineResponse(1000.0f, 1000.0f, 4, 4.0f), 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Modern::lineResponse(50.0f, 1000.0f, 0, 4.0f), 1.0f);
    EXPECT_NEAR(Modern::mainResponse(1000.0f, 1000.0f, 2.0f, 0), 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Modern::cutoffHz(5.0f), 440.0f);
}

TEST(ModernGraphs, CopiesShowTheSpread)
{
    struct Case
    {
        const char* what;
        float detune, drift;
        bool sounding;
        float lo, hi;
        std::vector<int> dots;
        juce::Colour colour;
    };
    const Case cases[] = {
        {"detune alone", 8.0f, 0.0f, false, 0.0f, 0.0f, {88, 112}, Modern::colourB},
        {"one oscillator", 0.0f, 0.0f, false, 0.0f, 0.0f, {100}, Modern::faint},
        {"drift, silent", 0.0f, 3.0f, false, 0.0f, 0.0f, {100}, Modern::colourB},
        {"live, clamped", 8.0f, 0.0f, true, -40.0f, 40.0f, {12, 188}, Modern::colourB},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto image = drawn(200, 60,
                                 [&](auto& g, auto r)
                                 { Modern::drawCopies(g, r, c.detune, c.drift, c.sounding, c.lo, c.hi); });
        for (const int x : c.dots)
            EXPECT_TRUE(near(image.getPixelAt(x, 31), c.colour, 30)) << x;
    }
}

} // namespace
