/*
 * Lets the user draw one period of set A's or set B's wave and turns the drawing into 16 harmonic
 * amplitudes. A stroke runs begin, then strokeTo for each move, then finish. begin seeds a
 * 256-sample buffer from the current harmonics and freezes the scale. strokeTo paints into the
 * buffer and calls apply, which writes each harmonic's magnitude through the Harmonics editor. A
 * non-empty buffer marks a stroke in progress.
 */
#include "modern/WavePad.h"

#include <cmath>

namespace Modern
{
namespace
{
constexpr float areaX = 12.0f, areaY = 22.0f;
}

WavePad::WavePad(Harmonics& h, bool a) : harmonics(h), isA(a)
{
    setTooltip(
        juce::String("Draw the ") + (isA ? "A" : "B") +
        " wave. Velk keeps the first 16 harmonics of what you draw, so fine detail smooths out and the "
        "shape may change while the sound stays close. Double-click to clear.");
}

WavePad::~WavePad()
{
    // Destroyed in the middle of a stroke: close the gestures it opened.
    if (!drawn.empty())
        harmonics.endStroke();
}

WavePad::Area WavePad::area() const
{
    // The wave area sits 12 pixels in from each side and 22 pixels from the top. Its height is the
    // component's height minus 44, plus 12, and hh, half of that, is the distance from the centre
    // line to the edge.
    const float pw = juce::jmax((float)getWidth() - 24.0f, 0.0f);
    const float ph = juce::jmax(juce::jmax((float)getHeight() - 44.0f, 0.0f) + 12.0f, 0.0f);
    return {pw, ph, areaY + ph / 2.0f, ph / 2.0f};
}

std::array<float, numHarmonics> WavePad::amplitudes() const
{
    std::array<float, numHarmonics> a{};
    for (int h = 0; h < numHarmonics; ++h)
        a[(size_t)h] = harmonics.value((isA ? 0 : 16) + h);
    return a;
}

float WavePad::scale() const
{
    // While a stroke runs, the scale stays frozen, so the mapping from pixels to values does not
    // shift as each move rewrites the harmonics.
    if (!drawn.empty())
        return drawScale;
    const auto a = amplitudes();
    const auto& tables = basis();
    float peak = 0.0f;
    for (int n = 0; n < periodSamples; ++n)
    {
        float sum = 0.0f;
        for (int h = 0; h < numHarmonics; ++h)
            sum += a[(size_t)h] * tables.sine[h][n];
        peak = juce::jmax(peak, std::abs(sum));
    }
    // Leaves 10 percent headroom above the sine-sum peak, but never goes below 10: a peak of 20
    // gives 22, and a peak of 5 gives 10.
    return juce::jmax(1.1f * peak, 10.0f);
}

void WavePad::begin()
{
    harmonics.setActive(isA);
    // This must come before drawn is filled, because once drawn is non-empty, scale() returns
    // drawScale itself.
    drawScale = scale();
    const auto a = amplitudes();
    const auto& tables = basis();
    drawn.assign(periodSamples, 0.0f);
    for (int n = 0; n < periodSamples; ++n)
    {
        float sum = 0.0f;
        for (int h = 0; h < numHarmonics; ++h)
            sum += a[(size_t)h] * tables.sine[h][n];
        drawn[(size_t)n] = sum;
    }
}

void WavePad::strokeTo(juce::Point<float> p)
{
    const auto g = area();
    if (g.pw > 0.0f && g.hh > 0.0f && drawn.size() == (size_t)periodSamples)
    {
        const float last = (float)(periodSamples - 1);
        // Maps pixel x to a sample index clamped to 0..255. With pw 256, x 22 gives 10 and x 32
        // gives 20, so samples 10 through 20 are filled along a line between the two heights and a
        // fast drag leaves no gaps.
        const float uP = juce::jlimit(0.0f, last, (lastPoint.x - areaX) / g.pw * (float)periodSamples);
        const float uN = juce::jlimit(0.0f, last, (p.x - areaX) / g.pw * (float)periodSamples);
        const float yP = juce::jlimit(-1.0f, 1.0f, (g.cy - lastPoint.y) / g.hh) * drawScale;
        const float yN = juce::jlimit(-1.0f, 1.0f, (g.cy - p.y) / g.hh) * drawScale;
        const int from = juce::roundToInt(juce::jmin(uP, uN)), to = juce::roundToInt(juce::jmax(uP, uN));
        for (int n = from; n <= to; ++n)
            drawn[(size_t)n] = std::abs(uN - uP) < 0.001f
                                   ? yN
                                   : yP + juce::jlimit(0.0f, 1.0f, ((float)n - uP) / (uN - uP)) * (yN - yP);
    }
    lastPoint = p;
    apply();
    repaint();
}

void WavePad::apply()
{
    if (drawn.size() != (size_t)periodSamples)
        return;
    const auto& tables = basis();
    for (int h = 0; h < numHarmonics; ++h)
    {
        float a = 0.0f, b = 0.0f;
        for (int n = 0; n < periodSamples; ++n)
        {
            a += drawn[(size_t)n] * tables.cosine[h][n];
            b += drawn[(size_t)n] * tables.sine[h][n];
        }
        // Gets the magnitude of harmonic h by correlating over one period, and drops the phase.
        // Example: drawing 5 sin at harmonic 1 gives b = 640 and a = 0, so the amplitude is 2 *
        // 640 / 256 = 5. Values under 0.05 become 0.
        float amplitude = 2.0f * std::sqrt(a * a + b * b) * 0.00390625f;
        if (amplitude < 0.05f)
            amplitude = 0.0f;
        harmonics.strokeWrite((isA ? 0 : 16) + h, amplitude);
    }
}

void WavePad::finish()
{
    harmonics.endStroke();
    drawn.clear();
    repaint();
}

void WavePad::mouseDown(const juce::MouseEvent& e)
{
    begin();
    lastPoint = e.position;
    strokeTo(e.position);
}

void WavePad::mouseDrag(const juce::MouseEvent& e)
{
    if (!drawn.empty())
        strokeTo(e.position);
}

void WavePad::mouseUp(const juce::MouseEvent&)
{
    finish();
}

void WavePad::mouseDoubleClick(const juce::MouseEvent&)
{
    begin();
    // A double-click clears the wave by drawing a flat line: every amplitude falls to 0, and then
    // the stroke is closed.
    std::fill(drawn.begin(), drawn.end(), 0.0f);
    apply();
    finish();
}

void WavePad::paint(juce::Graphics& g)
{
    const float W = (float)getWidth(), H = (float)getHeight();
    const auto c = isA ? colourA : colourB;
    const bool active = isA == harmonics.editA;
    const bool stroking = !drawn.empty();
    const auto geo = area();

    g.setColour(well);
    g.fillRoundedRectangle(0.0f, 0.0f, W, H, 6.0f);
    g.setColour(active ? c.withAlpha((juce::uint8)0xB2) : border);
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, W - 1.0f), juce::jmax(0.0f, H - 1.0f), 6.0f, 1.0f);

    g.setFont(font(11.0f, true));
    g.setColour(active ? c : c.withAlpha((juce::uint8)0x80));
    g.drawText(isA ? "A" : "B", juce::Rectangle<int>(10, 5, 14, 14), juce::Justification::centredLeft, false);

    g.setFont(font(10.0f, false));
    g.setColour(active ? muted : faint);
    g.drawText(active ? "editing - draw here" : "click or draw to edit",
               juce::Rectangle<int>(24, 5, (int)W - 34, 14), juce::Justification::centredRight, false);

    if (geo.pw > 0.0f)
    {
        g.setColour(grid);
        // Draws the centre line, snapped to a whole pixel row.
        g.fillRect(areaX, (float)(int)geo.cy, geo.pw, 1.0f);
    }

    const float s = scale();
    // While drawing, the harmonic wave is thinner and has no glow under the bright drawn trace;
    // both use the same scale, so they line up.
    drawWave(g, {areaX, areaY, geo.pw, geo.ph}, amplitudes(), active ? c : c.withAlpha((juce::uint8)0x73),
             stroking ? 1.5f : 2.0f, active && !stroking, s);

    if (stroking)
    {
        juce::Path path;
        path.preallocateSpace(3 * (periodSamples + 1));
        path.startNewSubPath(areaX, geo.cy - drawn[0] / s * geo.ph / 2.0f);
        for (int n = 1; n <= periodSamples; ++n)
            path.lineTo(areaX + (float)n * geo.pw / (float)periodSamples,
                        geo.cy - drawn[(size_t)(n % periodSamples)] / s * geo.ph / 2.0f);
        g.setColour(bright.withAlpha((juce::uint8)0xD9));
        g.strokePath(path,
                     juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
} // namespace Modern
