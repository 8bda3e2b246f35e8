// The Filter card's pictures: the response graph on its three pages and the
// line pages' captions.
#include "modern/Graphs.h"

#include "core/Params.h"
#include "modern/Palette.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

namespace Modern
{
namespace
{
using Response = std::function<float(float)>;

// The plot runs from 20 Hz to 20 kHz, +24 dB at the top and -36 dB at the bottom.
struct Plot
{
    // Width and height of the plot area, whose top-left corner sits at (8, 6) in the display;
    // drawFilterResponse clamps both to at least 0.
    float pw, ph;

    // Samples the response every 2 px on a log axis, f = 20 * 1000^((x - 8) / pw): the left edge
    // is 20 Hz, the right edge 20 kHz and the middle about 632 Hz. Levels from +24 dB at the top
    // to -36 dB fill the height, so 0 dB lands 24/60 of the way down, on the grid line that
    // drawFilterResponse draws.
    juce::Path curve(const Response& respond) const
    {
        juce::Path path;
        // With no width there is nothing to sample, and returning early avoids dividing by zero in
        // the frequency mapping.
        if (pw <= 0.0f)
            return path;
        const int last = (int)pw;
        for (int i = 0; i <= last; i += 2)
        {
            const float x = 8.0f + (float)i;
            const float f = 20.0f * std::pow(1000.0f, (x - 8.0f) / pw); // the plot's own axis
            const float mag = respond(f);
            // A zero or negative magnitude counts as -60 dB, which is below -36 dB and so lands on
            // the bottom edge.
            float dB = mag > 0.0f ? 20.0f * std::log10(mag) : -60.0f;
            dB = std::max(dB, -60.0f);
            // Example: a magnitude of 2 is about +6 dB, giving level 18 and y = 6 + 0.3 ph.
            const float level = dB < -36.0f ? 60.0f : 24.0f - std::min(dB, 24.0f);
            const float y = 6.0f + ph * level / 60.0f;
            if (i == 0)
                path.startNewSubPath(x, y);
            else
                path.lineTo(x, y);
        }
        return path;
    }

    // Fills the area between the curve and the plot's bottom edge in a faint tint of c, then
    // strokes the curve in c on top of it.
    void solid(juce::Graphics& g, const juce::Path& path, juce::Colour c) const
    {
        juce::Path area(path);
        area.lineTo(8.0f + pw, 6.0f + ph);
        area.lineTo(8.0f, 6.0f + ph);
        area.closeSubPath();
        g.setColour(c.withAlpha((juce::uint8)0x24));
        g.fillPath(area);
        g.setColour(c);
        g.strokePath(path,
                     juce::PathStrokeType(1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The 4 px on, 4 px off dashes are built as an outline path and then filled.
    static void dashed(juce::Graphics& g, const juce::Path& path, juce::Colour c)
    {
        const float dashes[] = {4.0f, 4.0f};
        juce::Path outline;
        juce::PathStrokeType(1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke(outline, path, dashes, 2);
        g.setColour(c);
        g.fillPath(outline);
    }

    // Strokes in whatever colour was set last, so callers must set the colour first.
    static void thin(juce::Graphics& g, const juce::Path& path)
    {
        g.strokePath(path,
                     juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    void caption(juce::Graphics& g, const juce::String& s) const
    {
        g.setColour(faint);
        g.setFont(font(10.5f, false));
        // Right-aligned at the top of the plot; the box sizes are clamped to 0, so a tiny display
        // gives an empty box instead of a negative one.
        g.drawText(s,
                   juce::Rectangle<float>(12.0f, 8.0f, std::max(pw - 8.0f, 0.0f), std::max(ph - 4.0f, 0.0f)),
                   juce::Justification::topRight, false);
    }
};
} // namespace

// The analogue prototype's magnitude, the graph's own: the voice runs a digital filter.
float mainResponse(float f, float fc, float q, int kind)
{
    // x is the frequency over the cutoff and den is the magnitude of 1 - x^2 + j x/q. At x = 1 the
    // low-pass gives q and the band-pass gives 1. The floor keeps the divisions finite, and any
    // kind other than 1 or 2 falls to low-pass.
    const float x = f / fc;
    const float den = std::max(std::sqrt((1.0f - x * x) * (1.0f - x * x) + (x / q) * (x / q)), 0.000001f);
    switch (kind)
    {
    case 1:
        return x * x / den;
    case 2:
        return (x / q) / den;
    default:
        return 1.0f / den;
    }
}

// Likewise the analogue prototype's, with the voice's Q and peak gain 1 + 0.5 r.
float lineResponse(float f, float fc, int type, float r)
{
    // An Off line passes everything unchanged, which draws as a flat 0 dB line.
    if (type <= 0)
        return 1.0f;
    const float x = f / fc;
    using C = std::complex<float>;
    const float q = Velk::lineFilterQ(type, r);
    const C den(1.0f - x * x, x / q);
    // This band-pass term equals 1 at x = 1; the peak type adds it, scaled, to the dry signal.
    const C band = C(0.0f, x / q) / den;
    switch (type)
    {
    case 1:
        return std::abs(C(1.0f, 0.0f) / den);
    case 2:
        return std::abs(band);
    case 3:
        return std::abs(C(-x * x, 0.0f) / den);
    default:
        // Covers Peak and any higher type. At x = 1 the result is 1 + 0.5 r, so r = 4 gives 3,
        // about +9.5 dB.
        return std::abs(C(1.0f, 0.0f) + 0.5f * r * band);
    }
}

void drawFilterResponse(juce::Graphics& g, juce::Rectangle<float> r, const FilterValues& v)
{
    const float w = r.getWidth(), h = r.getHeight();
    g.setColour(well);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 5.0f);

    // Insets of 8 px at each side and 6 px above and below, matching the offsets Plot uses.
    const Plot plot{std::max(w - 16.0f, 0.0f), std::max(h - 12.0f, 0.0f)};
    // One Q, taken from the main resonance, serves every main-filter curve on every page.
    const float q = Velk::mainFilterQ(v.resonance);

    g.setColour(grid);
    // Vertical marks sit at fixed fractions of the width and the horizontal line marks 0 dB. Each
    // is skipped when its span is empty.
    if (plot.ph > 0.0f)
        for (const float c : {1.609438f, 3.912023f, 6.214608f})
            g.fillRect(juce::Rectangle<float>(cut(8.0f + plot.pw * c / 6.9077554f), 6.0f, 1.0f, plot.ph));
    if (plot.pw > 0.0f)
        g.fillRect(juce::Rectangle<float>(8.0f, cut(6.0f + plot.ph * 24.0f / 60.0f), plot.pw, 1.0f));

    // Converts a cutoff value to Hz and samples the main filter of the given kind at that
    // frequency.
    auto mainCurve = [&](float cutoff, int kind)
    {
        const float fc = cutoffHz(cutoff);
        return plot.curve([fc, q, kind](float f) { return mainResponse(f, fc, q, kind); });
    };
    const juce::Colour reference = amber.withAlpha((juce::uint8)0x4C);

    // Main page, or any page below it: the two side filters are drawn dashed, and the low-pass
    // shifted by the envelope amount is drawn thin. The low-pass at rest is drawn last, so it lies
    // on top.
    if (v.page <= 0)
    {
        Plot::dashed(g, mainCurve(v.cutoff2, 1), amber.withAlpha((juce::uint8)0x73));
        Plot::dashed(g, mainCurve(v.cutoff3, 2), amber.withAlpha((juce::uint8)0x73));
        g.setColour(reference);
        Plot::thin(g, mainCurve(v.cutoff1 + v.envAmount, 0));
        plot.solid(g, mainCurve(v.cutoff1, 0), amber);
        plot.caption(g, "C2 high pass and C3 band pass drive the Shift distortions");
        return;
    }

    // Page 1 shows line A, and every page above 1 shows line B.
    const int line = v.page == 1 ? 0 : 1;
    g.setColour(reference);
    Plot::thin(g, mainCurve(v.cutoff1, 0));
    const int type = Velk::lineFilterType(v.lineType[line]);
    const float fc = cutoffHz(v.lineCutoff[line]);
    const float res = v.lineResonance[line];
    const auto path = plot.curve([fc, type, res](float f) { return lineResponse(f, fc, type, res); });
    // An Off line is drawn in the faint colour.
    plot.solid(g, path, type == 0 ? faint : (line == 0 ? colourA : colourB));
    plot.caption(g, juce::String(line == 0 ? "A" : "B") + " line, before the morph" +
                        (type == 0 ? " - off" : ""));
}

void drawLineStrip(juce::Graphics& g, juce::Rectangle<float> r, int line)
{
    g.setColour(muted);
    g.setFont(font(10.5f, true).withExtraKerningFactor(0.14f));
    g.drawText(line == 0 ? "LINE A FILTER" : "LINE B FILTER",
               juce::Rectangle<float>(0.0f, 0.0f, r.getWidth(), r.getHeight()),
               juce::Justification::centredLeft, false);
}

void drawLineNote(juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour(faint);
    g.setFont(font(10.0f, false));
    // Wraps onto at most 4 lines and may squeeze the glyphs to 90% of their width.
    g.drawFittedText("then the morph and Main",
                     juce::Rectangle<int>(0, 0, (int)r.getWidth(), (int)r.getHeight()),
                     juce::Justification::centredLeft, 4, 0.9f);
}
} // namespace Modern
