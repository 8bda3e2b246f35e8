// The Harmonics, Wave and envelope cards' pictures.
#include "modern/Graphs.h"

#include "modern/Palette.h"
#include "modern/Wave.h"

#include <algorithm>
#include <cmath>

namespace Modern
{
namespace
{
// A font from the palette with extra spacing between letters, used for the capitalised captions.
juce::Font kerned(float size, bool bold, float kerning)
{
    return font(size, bold).withExtraKerningFactor(kerning);
}

// The final false turns off the ellipsis, so text that does not fit is not shortened with one.
void say(juce::Graphics& g, const juce::String& s, juce::Rectangle<float> r, juce::Justification j)
{
    g.drawText(s, r, j, false);
}
} // namespace

// Lays out three swatch-and-caption entries from left to right. Each swatch is 10 px, vertically
// centred, and its caption starts 15 px after it. The next entry begins 18 px after the measured
// caption width.
void drawLegend(juce::Graphics& g, juce::Rectangle<float> r)
{
    struct Entry
    {
        juce::Colour swatch;
        const char* caption;
    };
    const Entry entries[] = {
        {colourA, "A: at full Wave Env"}, {colourB, "B: at rest"}, {bright, "sounding now"}};
    const float h = r.getHeight();
    float x = 0.0f;
    for (const auto& e : entries)
    {
        g.setColour(e.swatch);
        g.fillRoundedRectangle(x, h * 0.5f - 5.0f, 10.0f, 10.0f, 2.0f);
        g.setColour(muted);
        const auto f = font(11.0f, false);
        g.setFont(f);
        const float w = f.getStringWidthFloat(e.caption);
        say(g, e.caption, {cut(x) + 15.0f, 0.0f, cut(w) + 4.0f, h}, juce::Justification::centredLeft);
        // Example: a 100 px caption moves the next entry 133 px along.
        x = x + w + 15.0f + 18.0f;
    }
}

void drawMorphStrip(juce::Graphics& g, juce::Rectangle<float> r, float m)
{
    const float w = r.getWidth(), h = r.getHeight();
    g.setColour(muted);
    g.setFont(kerned(10.5f, true, 0.14f));
    say(g, "MORPH", {0.0f, 0.0f, 60.0f, h}, juce::Justification::centredLeft);

    g.setFont(font(11.0f, true));
    // The bar starts at 86 px and leaves 170 px for the labels and the value: 86 on the left and
    // 84 on the right.
    const float cy = h * 0.5f, bw = w - 170.0f;
    g.setColour(colourB);
    say(g, "B", {68.0f, 0.0f, 12.0f, h}, juce::Justification::centred);
    g.setColour(colourA);
    say(g, "A", {cut(86.0f + bw) + 6.0f, 0.0f, 12.0f, h}, juce::Justification::centred);

    g.setGradientFill(juce::ColourGradient(colourB.withAlpha((juce::uint8)0x80), 86.0f, 0.0f,
                                           colourA.withAlpha((juce::uint8)0x80), 86.0f + bw, 0.0f, false));
    g.fillRoundedRectangle(86.0f, cy - 3.0f, bw, 6.0f, 3.0f);

    // The knob's place along the bar is m / 10, clamped: 0 sits at the B end, 10 at the A end, and
    // 2.5 a quarter of the way from B.
    const float t = juce::jlimit(0.0f, 1.0f, m / 10.0f);
    const float px = 86.0f + t * bw;
    g.setColour(bright);
    g.fillEllipse(px - 6.0f, cy - 6.0f, 12.0f, 12.0f);

    g.setColour(text);
    g.setFont(mono(10.5f));
    // Shows the value with two decimals in the last 60 px.
    say(g, juce::String(m, 2) + " V", {w - 60.0f, 0.0f, 60.0f, h}, juce::Justification::centredRight);
}

void drawVoiceWave(juce::Graphics& g, juce::Rectangle<float> r, const Amplitudes& a, const Amplitudes& b,
                   float m)
{
    const float w = r.getWidth(), h = r.getHeight();
    g.setColour(juce::Colour(0xFF07120Bu));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 6.0f);

    g.setColour(colourB.withAlpha((juce::uint8)0x14));
    // Seven vertical lines at the eighths and three horizontal lines at the quarters; each set is
    // skipped when its inset span would not be positive.
    if (h > 8.0f)
        for (int k = 1; k <= 7; ++k)
            g.fillRect(juce::Rectangle<float>(cut(w * (float)k / 8.0f), 4.0f, 1.0f, h - 8.0f));
    if (w > 8.0f)
        for (int k = 1; k <= 3; ++k)
            g.fillRect(juce::Rectangle<float>(4.0f, cut(h * (float)k / 4.0f), w - 8.0f, 1.0f));

    Amplitudes amp{};
    for (int k = 0; k < 16; ++k)
        amp[(size_t)k] = (a[(size_t)k] * m + b[(size_t)k] * (10.0f - m)) * 0.1f;
    drawWave(g, {10.0f, 16.0f, std::max(w - 20.0f, 0.0f), std::max(h - 32.0f, 0.0f)}, amp, colourB, 2.0f,
             true, 0.0f);
}

void drawCopies(juce::Graphics& g, juce::Rectangle<float> r, float d, float drift, bool sounding,
                float cents0, float cents1)
{
    const float w = r.getWidth(), h = r.getHeight();
    g.setColour(well);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 5.0f);

    // The cent track runs from 12 px to 12 + tw, with labels at -30, 0 and +30.
    const float tw = std::max(w - 24.0f, 0.0f);
    g.setColour(grid);
    g.fillRoundedRectangle(12.0f, 29.0f, tw, 4.0f, 2.0f);

    g.setColour(faint);
    for (const float f : {0.0f, 0.25f, 0.75f, 1.0f})
        g.fillRect(juce::Rectangle<float>(cut(12.0f + tw * f), 27.0f, 1.0f, 8.0f));
    // The centre mark is taller, so 0 stands out from the quarter marks.
    g.fillRect(juce::Rectangle<float>(cut(12.0f + tw * 0.5f), 23.0f, 1.0f, 16.0f));

    g.setFont(mono(9.0f));
    say(g, "-30", {2.0f, 40.0f, 30.0f, 14.0f}, juce::Justification::centred);
    say(g, "0", {cut(12.0f + tw * 0.5f) - 15.0f, 40.0f, 30.0f, 14.0f}, juce::Justification::centred);
    say(g, "+30", {cut(12.0f + tw) - 20.0f, 40.0f, 30.0f, 14.0f}, juce::Justification::centred);

    // While a voice sounds, its two live offsets are shown; otherwise the detune is split evenly,
    // so d = 10 gives -5 and +5.
    const float lo = sounding ? cents0 : -0.5f * d;
    const float hi = sounding ? cents1 : 0.5f * d;
    // With neither detune nor drift, the copies are drawn faint and the text reads "one
    // oscillator".
    const bool on = d > 0.0f || drift > 0.0f;
    const juce::Colour c = on ? colourB : faint;

    for (const float v : {lo, hi})
    {
        // Maps -30..+30 cents onto the track after clamping; for example +15 lands at 0.75 tw.
        const float px = 12.0f + (juce::jlimit(-30.0f, 30.0f, v) / 60.0f + 0.5f) * tw;
        g.setColour(c.withAlpha((juce::uint8)0x40));
        g.fillEllipse(px - 8.0f, 23.0f, 16.0f, 16.0f);
        g.setColour(c);
        g.fillEllipse(px - 4.5f, 26.5f, 9.0f, 9.0f);
    }

    g.setColour(muted);
    g.setFont(kerned(10.0f, true, 0.12f));
    say(g, "COPIES", {10.0f, 5.0f, 80.0f, 14.0f}, juce::Justification::centredLeft);

    g.setColour(text);
    g.setFont(mono(10.0f));
    // The spacing text uses the same two points as the dots, so d = 10 at rest reads 10.0 ct.
    say(g, on ? juce::String(std::abs(hi - lo), 1) + " ct apart" : juce::String("one oscillator"),
        {w - 110.0f, 5.0f, 100.0f, 14.0f}, juce::Justification::centredRight);
}

void drawOctaveCaption(juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour(muted);
    g.setFont(kerned(10.5f, true, 0.14f));
    say(g, "OCTAVE", {0.0f, 0.0f, r.getWidth(), r.getHeight()}, juce::Justification::centredLeft);
}

// Draws attack, decay, a sustain hold and release from left to right, each span's width
// proportional to its time. The filled shape and the stroked line share one path.
void drawEnvelope(juce::Graphics& g, juce::Rectangle<float> area, float a, float d, float s, float r,
                  float amount, juce::Colour colour)
{
    a = std::max(a, 0.0f);
    d = std::max(d, 0.0f);
    r = std::max(r, 0.0f);
    // The voice's times; decay and release are shown over three time constants, the graph's own length.
    const float tA = Velk::envelopeTime(a);
    const float tD = Velk::decayTime(d) * 3.0f;
    const float tR = Velk::releaseTime(r) * 3.0f;
    // The sustain hold is given a quarter of the other three times, at least 0.4. For example, 0.1
    // + 0.6 + 1.2 gives 0.475. The floor keeps the total, and so the scale's divisor, above zero
    // when all three times are zero.
    const float tS = std::max((tA + tD + tR) * 0.25f, 0.4f);

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float scale = w / (tA + tD + tS + tR);
    const float bottom = y + h;
    // The peak is clamped to 0.05..1 of the height, so even a zero amount leaves a visible shape.
    const float k = amount < 0.05f ? 0.05f : std::min(amount, 1.0f);
    const float top = bottom - k * h;
    // span is negative because screen y grows downward; bottom + level * span rises with the
    // level.
    const float span = top - bottom;
    // Sustain is read on a 0..10 scale.
    const float sl = juce::jlimit(0.0f, 1.0f, s * 0.1f);

    juce::Path path;
    path.startNewSubPath(x, bottom);
    const float xA = x + tA * scale;
    path.lineTo(xA, top);
    for (int i = 1; i <= 24; ++i)
    {
        const float u = (float)i / 24.0f;
        // The decay falls from the peak toward the sustain level as e^(-3u). At u = 1 it is still
        // about 5% of the way above that level, and the next segment closes the gap across the
        // hold.
        path.lineTo(xA + tD * u * scale, bottom + (sl + (1.0f - sl) * std::exp(-3.0f * u)) * span);
    }
    // The hold ends exactly at x + w - tR * scale, because scale divides w by the sum of the four
    // spans.
    const float xS = (xA + tD * scale) + tS * scale;
    path.lineTo(xS, bottom + sl * span);
    for (int i = 1; i <= 24; ++i)
    {
        const float u = (float)i / 24.0f;
        // The release decays as e^(-3u), scaled down a further 5% at the end, so it finishes at
        // about 0.047 of the sustain level rather than at zero.
        path.lineTo(xS + tR * u * scale, bottom + (1.0f - 0.05f * u) * std::exp(-3.0f * u) * sl * span);
    }

    juce::Path fill(path);
    // The release ends at x + w, so this drops straight to the bottom-right corner to close the
    // fill.
    fill.lineTo(x + w, y + h);
    fill.closeSubPath();
    g.setColour(colour.withAlpha((juce::uint8)0x29));
    g.fillPath(fill);
    g.setColour(colour);
    g.strokePath(path,
                 juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// An 8 px inset on every side, clamped to at least 0.
void drawEnvelopeGraph(juce::Graphics& g, juce::Rectangle<float> r, float a, float d, float s, float rel,
                       float amount, juce::Colour colour)
{
    const float w = r.getWidth(), h = r.getHeight();
    g.setColour(well);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 5.0f);
    drawEnvelope(g, {8.0f, 8.0f, std::max(w - 16.0f, 0.0f), std::max(h - 16.0f, 0.0f)}, a, d, s, rel, amount,
                 colour);
}

} // namespace Modern
