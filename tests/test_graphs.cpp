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
constexpr int graphTolerance = 24;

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
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt((int)c.dotX, 14), Modern::bright, graphTolerance));
        // Nowhere else along the bar is the dot.
        for (const float x : {100.0f, 300.0f, 600.0f, 750.0f})
        {
            if (std::abs(x - c.dotX) > 10.0f)
            {
                EXPECT_FALSE(
                    GuiHarness::closeTo(image.getPixelAt((int)x, 14), Modern::bright, graphTolerance))
                    << x;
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
            EXPECT_EQ(!GuiHarness::closeTo(image.getPixelAt(p.x, p.y), Modern::well, 6), p.filled)
                << p.x << ", " << p.y;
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
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(237, 33), c.curve, 40));
        if (c.page != 1)
        {
            // Two octaves up the low-pass has fallen well below 0 dB.
            EXPECT_FALSE(GuiHarness::closeTo(image.getPixelAt(337, 33), c.curve, 60));
            EXPECT_FALSE(GuiHarness::closeTo(image.getPixelAt(337, 40), c.curve, 60));
        }
        else
        {
            // Off is flat at 0 dB all the way.
            EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(437, 33), c.curve, 40));
        }
    }
}

TEST(ModernGraphs, ResponseGridAndMagnitudes)
{
    const auto image = drawn(528, 80, [](auto& g, auto r) { Modern::drawFilterResponse(g, r, {}); });
    for (const int x : {127, 297, 468})
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(x, 12), Modern::grid, 4)) << x;
    EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(20, 33), Modern::grid, 4));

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
        const char* text;
    };
    const Case cases[] = {
        {"detune alone", 8.0f, 0.0f, false, 0.0f, 0.0f, {88, 112}, Modern::colourB, "8.0 ct apart"},
        {"one oscillator", 0.0f, 0.0f, false, 0.0f, 0.0f, {100}, Modern::faint, "one oscillator"},
        {"drift, silent", 0.0f, 3.0f, false, 0.0f, 0.0f, {100}, Modern::colourB, "0.0 ct apart"},
        {"live, clamped", 8.0f, 0.0f, true, -40.0f, 40.0f, {12, 188}, Modern::colourB, "80.0 ct apart"},
        {"live, one side", 5.0f, 2.0f, true, 3.0f, 12.5f, {109, 137}, Modern::colourB, "9.5 ct apart"},
        {"live, crossed", 5.0f, 0.0f, true, 6.0f, -4.0f, {88, 115}, Modern::colourB, "10.0 ct apart"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto [texts, image] = GuiHarness::record(
            200, 60,
            [&](auto& g) {
                Modern::drawCopies(g, {0.0f, 0.0f, 200.0f, 60.0f}, c.detune, c.drift, c.sounding, c.lo, c.hi);
            });
        for (const int x : c.dots)
            EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(x, 31), c.colour, 30)) << x;
        // The text ends 10 pixels inside the right edge, in the primary text colour.
        const auto* shown = GuiHarness::findText(texts, c.text);
        ASSERT_NE(shown, nullptr) << c.text << " not among " << texts.size() << " texts";
        EXPECT_NEAR(shown->right, 190.0f, 1.5f);
        EXPECT_EQ(shown->colour, Modern::text);
    }
}

TEST(ModernGraphs, LegendEntriesStandEighteenPixelsAfterTheirCaptions)
{
    const auto [texts, image] = GuiHarness::record(420, 24,
                                                   [](auto& g) {
                                                       Modern::drawLegend(g, {0.0f, 0.0f, 420.0f, 24.0f});
                                                   });
    struct Entry
    {
        const char* caption;
        juce::Colour swatch;
    };
    const Entry entries[] = {{"A: at full Wave Env", Modern::colourA},
                             {"B: at rest", Modern::colourB},
                             {"sounding now", Modern::bright}};
    float swatchX = 0.0f;
    for (const auto& e : entries)
    {
        SCOPED_TRACE(e.caption);
        const auto* t = GuiHarness::findText(texts, e.caption);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->colour, Modern::muted);
        // The swatch, 10 wide, then the caption 15 after the swatch's start.
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt((int)swatchX + 5, 12), e.swatch, 8)) << swatchX;
        EXPECT_NEAR(t->left, (float)(int)swatchX + 15.0f, 1.5f);
        EXPECT_TRUE(
            GuiHarness::closeTo(image.getPixelAt((int)t->left - 2, 12), juce::Colours::transparentBlack, 8));
        swatchX = t->right + 18.0f;
    }
}

// The curve of `colour` in column x: the rows where it shows.
std::vector<int> rowsOf(const juce::Image& image, int x, juce::Colour colour, int tolerance)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (GuiHarness::closeTo(image.getPixelAt(x, y), colour, tolerance))
            rows.push_back(y);
    return rows;
}

// Whether a dashed curve of `colour` shows near (x, y): a dash lies somewhere
// within five columns either side.
bool dashNear(const juce::Image& image, int x, float y, juce::Colour colour, int tolerance)
{
    for (int dx = -5; dx <= 5; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            if (GuiHarness::closeTo(image.getPixelAt(x + dx, (int)std::round(y) + dy), colour, tolerance))
                return true;
    return false;
}

// On the 528 x 80 graph: the column of a frequency and the row of a level.
int column(float hz)
{
    return (int)std::round(8.0f + 512.0f * std::log(hz / 20.0f) / std::log(1000.0f));
}

float row(float dB)
{
    return 6.0f + 68.0f * (24.0f - dB) / 60.0f;
}

TEST(ModernGraphs, MainFilterStagesAndTheEnvelopesReach)
{
    // Resonance 0 (q 0.5); C1 at 110 Hz, the envelope 3 octaves up to 880 Hz,
    // C2 at 440 Hz, C3 at 7040 Hz. The magnitudes of a second-order stage with
    // q 0.5: at its cutoff -6.0 dB; two octaves from it -0.5 dB on the pass
    // side and -24.6 dB on the stop side. A band pass is 0 dB at its cutoff.
    Modern::FilterValues v;
    v.cutoff1 = 3.0f;
    v.envAmount = 3.0f;
    v.cutoff2 = 5.0f;
    v.cutoff3 = 9.0f;
    const auto image = drawn(528, 80, [&](auto& g, auto r) { Modern::drawFilterResponse(g, r, v); });

    struct Probe
    {
        const char* what;
        float hz, dB;
    };
    // C1, a low pass, solid: nothing else of its colour in the column.
    for (const auto p : {Probe{"C1 below", 27.5f, -0.53f}, Probe{"C1 at", 110.0f, -6.02f},
                         Probe{"C1 above", 440.0f, -24.6f}})
    {
        const auto rows = rowsOf(image, column(p.hz), Modern::amber, 40);
        ASSERT_FALSE(rows.empty()) << p.what;
        for (const int y : rows)
            EXPECT_NEAR((float)y, row(p.dB), 2.5f) << p.what;
    }
    // C2 a high pass and C3 a band pass, both dashed; and where each would lie
    // were it a low pass, no dash.
    const auto dashed = Modern::well.overlaidWith(Modern::amber.withAlpha((juce::uint8)0x73));
    struct Dash
    {
        const char* what;
        float hz, dB;
        bool shows;
    };
    const Dash dashes[] = {
        {"C2 below", 110.0f, -24.6f, true},
        {"C2 at", 440.0f, -6.02f, true},
        {"C2 above", 1760.0f, -0.53f, true},
        {"C2 below, as a low pass", 110.0f, -0.53f, false},
        {"C2 above, as a low pass", 1760.0f, -24.6f, false},
        {"C3 below", 440.0f, -18.1f, true},
        {"C3 at", 7040.0f, 0.0f, true},
        {"C3 above", 14080.0f, -1.94f, true},
        {"C3 above, as a low pass", 14080.0f, -14.0f, false},
    };
    for (const auto& d : dashes)
        EXPECT_EQ(dashNear(image, column(d.hz), row(d.dB), dashed, 25), d.shows) << d.what;

    // The envelope's reach: the thin low pass at C1 plus the amount, 880 Hz.
    const auto thin = Modern::well.overlaidWith(Modern::amber.withAlpha((juce::uint8)0x4C));
    for (const auto p : {Probe{"reach below", 440.0f, -1.94f}, Probe{"reach above", 1760.0f, -14.0f}})
        EXPECT_TRUE(dashNear(image, column(p.hz), row(p.dB), thin, 12)) << p.what;
}

TEST(ModernGraphs, LineFilterTypesByTheirResponse)
{
    // Line A at 440 Hz with the resonance that gives Q 1 (and Q 1.07 for the
    // peak): each type's level two octaves below, at and two octaves above.
    struct Case
    {
        const char* type;
        float value;
        float below, at, above; // dB at 110, 440 and 1760 Hz
        juce::Colour colour;
        const char* caption;
    };
    const Case cases[] = {
        {"Off", 0.0f, 0.0f, 0.0f, 0.0f, Modern::faint, "A line, before the morph - off"},
        {"Low", 1.0f, 0.26f, 0.0f, -23.8f, Modern::colourA, "A line, before the morph"},
        {"Band", 2.0f, -11.8f, 0.0f, -11.8f, Modern::colourA, "A line, before the morph"},
        {"High", 3.0f, -23.8f, 0.0f, 0.26f, Modern::colourA, "A line, before the morph"},
        {"Peak", 4.0f, 0.63f, 5.63f, 0.63f, Modern::colourA, "A line, before the morph"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Modern::FilterValues v;
        v.page = 1;
        v.cutoff1 = 10.0f; // the main filter's reference far above
        v.lineType[0] = c.value;
        v.lineCutoff[0] = 5.0f;
        v.lineResonance[0] = std::sqrt(10.0f / 3.0f);
        v.lineType[1] = 3.0f - c.value / 2.0f; // line B plays no part on line A's page
        const auto [texts, image] =
            GuiHarness::record(528, 80,
                               [&](auto& g) {
                                   Modern::drawFilterResponse(g, {0.0f, 0.0f, 528.0f, 80.0f}, v);
                               });
        for (const auto& [hz, dB] :
             {std::pair{110.0f, c.below}, std::pair{440.0f, c.at}, std::pair{1760.0f, c.above}})
        {
            const auto rows = rowsOf(image, column(hz), c.colour, 10);
            ASSERT_FALSE(rows.empty()) << hz;
            for (const int y : rows)
                EXPECT_NEAR((float)y, row(dB), 2.5f) << hz;
        }
        EXPECT_NE(GuiHarness::findText(texts, c.caption), nullptr) << c.caption;
    }
}

TEST(ModernGraphs, VoiceWaveMorphsFromBToA)
{
    // Set A a sine of harmonic 1, set B one of harmonic 2, both at 10. In the
    // 324 x 150 display one period spans x 10 to 314 around y 75; a quarter
    // period in (x 86) set A peaks and set B crosses the centre, three
    // quarters in (x 238) set A dips. At morph 5 the two mix at 5 each: 5 at
    // x 86 on a peak of 8.8, a little left of it.
    Modern::Amplitudes a{}, b{};
    a[0] = 10.0f;
    b[1] = 10.0f;
    struct Case
    {
        float morph;
        float at86, at238, at48; // the trace's row in those columns
    };
    const Case cases[] = {
        {0.0f, 75.0f, 75.0f, 16.0f}, {10.0f, 16.0f, 134.0f, 33.3f}, {5.0f, 41.5f, 108.5f, 18.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.morph);
        const auto image =
            drawn(324, 150, [&](auto& g, auto r) { Modern::drawVoiceWave(g, r, a, b, c.morph); });
        for (const auto& [x, y] : {std::pair{86, c.at86}, std::pair{238, c.at238}, std::pair{48, c.at48}})
        {
            const auto rows = rowsOf(image, x, Modern::colourB, 40);
            ASSERT_FALSE(rows.empty()) << x;
            const float mid = 0.5f * (float)(rows.front() + rows.back());
            EXPECT_NEAR(mid, y, 3.0f) << x;
        }
    }
}

} // namespace
