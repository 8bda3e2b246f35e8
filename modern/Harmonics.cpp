/*
 * An editor for 32 harmonic parameters, drawn as two interleaved sets of 16 bars. Each index i has
 * a ParameterLink whose change callback repaints. Mouse down and drag pass points to paintAt,
 * which spreads the moved segment over the bars of the edited set through strokeWrite; strokeWrite
 * opens each index's host gesture lazily, and endStroke, called on mouse up and on destruction,
 * closes them. Painting reads the values straight from processor.rawValues, along with the live
 * morph that positions the blend markers.
 */
#include "modern/Harmonics.h"

#include <cmath>

namespace Modern
{
namespace
{
// The plot starts at x = 26; the scale numbers sit in the 0..20 column to its left.
constexpr float left = 26.0f; // room for the scale
constexpr float top = 6.0f;

float quantised(float v)
{
    return v < 0.0f ? 0.0f : std::round(juce::jmin(v, 10.0f) * 100.0f) / 100.0f;
}
} // namespace

// attachments[i] and rows[i] are filled in the same order, so index i both reads and writes the
// same parameter. setActive(true) leaves editA unchanged and so does not fire onChange.
Harmonics::Harmonics(VelkProcessor& p) : processor(p)
{
    const auto& ids = Velk::ids();
    for (int i = 0; i < 32; ++i)
    {
        rows[i] = ids[i];
        auto* parameter = processor.parameters.getParameter(Velk::paramDef(rows[i]).id);
        attachments.push_back(
            std::make_unique<Velk::ParameterLink>(*parameter, [this](float) { repaint(); }));
    }
    inGesture.assign(32, false);
    setActive(true);
}

Harmonics::~Harmonics()
{
    // Destroyed in the middle of a stroke: the host must not keep open gestures.
    endStroke();
}

// The plot leaves 20 px below for the harmonic numbers and is split into 16 equal slots. Example:
// a 346 x 200 component gives pw 320, ph 174, bottom 180 and slot 20.
Harmonics::Plot Harmonics::plot() const
{
    const float pw = juce::jmax((float)getWidth() - left, 0.0f);
    const float ph = juce::jmax(juce::jmax((float)getHeight() - top, 0.0f) - 20.0f, 0.0f);
    return {pw, ph, top + ph, pw / 16.0f};
}

// Reads the processor's raw atomic value; a negative row reads as 0.
float Harmonics::value(int i) const
{
    return rows[i] < 0 ? 0.0f : processor.rawValues[rows[i]]->load();
}

// The tooltip names the set being edited; onChange fires only when the edited set actually
// changes.
void Harmonics::setActive(bool e)
{
    const bool old = editA;
    editA = e;
    setTooltip(juce::String("Drag across the bars to draw the ") + (e ? "A (red)" : "B (green)") +
               " harmonics. Double-click a bar to clear it. Click or draw on the other wave to edit " +
               (e ? "B." : "A."));
    repaint();
    if (old != e && onChange)
        onChange();
}

// Until a gesture is open for i, a write within 0.005 of the current value is dropped. A press
// that changes nothing therefore opens no host gesture; once the gesture is open, every write goes
// through.
void Harmonics::strokeWrite(int i, float v)
{
    const float q = quantised(v);
    if (!inGesture[(size_t)i])
    {
        if (std::abs(value(i) - q) < 0.005f)
            return;
        attachments[(size_t)i]->beginGesture();
        inGesture[(size_t)i] = true;
    }
    attachments[(size_t)i]->setValueAsPartOfGesture(q);
}

// Ends every open gesture and clears its flag, so a later stroke starts fresh.
void Harmonics::endStroke()
{
    for (size_t i = 0; i < inGesture.size(); ++i)
        if (inGesture[i])
        {
            attachments[i]->endGesture();
            inGesture[i] = false;
        }
}

// Converts x to a fractional slot u, where u = k at the centre of slot k, and writes each slot
// between the rounded ends of the segment. Each bar gets a value interpolated along the segment.
// Example: with slot 20, going from u = 2 at value 2 to u = 4 at value 6 writes 4 to slot 3.
void Harmonics::paintAt(juce::Point<float> p)
{
    const auto g = plot();
    // When the plot has no size, nothing is written, but lastPos still moves.
    if (g.slot > 0.0f && g.ph > 0.0f)
    {
        const float u0 = (lastPos.x - left) / g.slot - 0.5f;
        const float u1 = (p.x - left) / g.slot - 0.5f;
        const int k0 = juce::jlimit(0, 15, juce::roundToInt(juce::jmin(u0, u1)));
        const int k1 = juce::jlimit(0, 15, juce::roundToInt(juce::jmax(u0, u1)));
        const float vStart = juce::jlimit(0.0f, 10.0f, (g.bottom - lastPos.y) / g.ph * 10.0f);
        const float vEnd = juce::jlimit(0.0f, 10.0f, (g.bottom - p.y) / g.ph * 10.0f);
        const int base = editA ? 0 : 16;
        for (int k = k0; k <= k1; ++k)
        {
            const float t =
                std::abs(u1 - u0) < 0.001f ? 1.0f : juce::jlimit(0.0f, 1.0f, ((float)k - u0) / (u1 - u0));
            strokeWrite(base + k, vStart + t * (vEnd - vStart));
        }
    }
    lastPos = p;
}

void Harmonics::mouseDown(const juce::MouseEvent& e)
{
    dragging = true;
    // Setting lastPos first makes the first paintAt a single point.
    lastPos = e.position;
    paintAt(e.position);
}

void Harmonics::mouseDrag(const juce::MouseEvent& e)
{
    if (dragging)
        paintAt(e.position);
}

void Harmonics::mouseUp(const juce::MouseEvent&)
{
    // Gestures close before dragging clears, so paintAt cannot reopen one afterwards.
    endStroke();
    dragging = false;
}

void Harmonics::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto g = plot();
    // Picks the slot by truncation rather than by the centred rounding paintAt uses: x = 76 with
    // slot 20 gives 50 / 20 = 2.5, so slot 2.
    const int k = g.slot > 0.0f ? juce::jlimit(0, 15, (int)((e.position.x - left) / g.slot)) : 0;
    const int i = (editA ? 0 : 16) + k;
    // The double-click's own press drew on this bar and holds its gesture
    // open: clear it inside that gesture rather than nesting a second one.
    if (inGesture[(size_t)i])
        attachments[(size_t)i]->setValueAsPartOfGesture(0.0f);
    else
        attachments[(size_t)i]->setValueAsCompleteGesture(0.0f);
}

void Harmonics::paint(juce::Graphics& g)
{
    const auto geo = plot();
    const float pw = geo.pw, ph = geo.ph, b = geo.bottom, s = geo.slot;
    // The physical pixel scale is floored at 0.01, so the pixel snapping below never divides by
    // zero.
    const float scale = juce::jmax(g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);

    g.setColour(well);
    g.fillRoundedRectangle(22.0f, 2.0f, pw + 8.0f, ph + 8.0f, 6.0f);

    // Values and morph are read once, so the bars and markers of one paint agree.
    const float m = processor.liveMorph.load();
    float amounts[2][16];
    for (int k = 0; k < 16; ++k)
    {
        amounts[0][k] = value(k);
        amounts[1][k] = value(16 + k);
    }
    const auto slotX = [&](int k) { return left + (float)k * s; };
    // Bars take 0.35 of a slot. Set A starts at 0.14 and set B at 0.51, so A ends at 0.49, before
    // B begins.
    const float bw = 0.35f * s;
    const float offsets[2] = {0.14f, 0.51f};
    const bool edited[2] = {editA, !editA};
    juce::Colour colours[2], tracks[2];
    for (int set = 0; set < 2; ++set)
    {
        const bool e = edited[set];
        // The edited set is drawn at full strength; the other is desaturated and faded to 40%.
        // Each set's track is a faint copy of its colour.
        colours[set] = (set == 0 ? colourA : colourB)
                           .withMultipliedSaturation(e ? 1.0f : 0.45f)
                           .withMultipliedAlpha(e ? 1.0f : 0.4f);
        tracks[set] = colours[set].withMultipliedAlpha(e ? 0.14f : 0.06f);
    }
    const auto trackX = [&](int set, int k) { return slotX(k) + offsets[set] * s; };

    // The 32 see-through tracks run the plot's full height, and blending them
    // as paths cost more than the rest of the paint. Their straight middles are
    // filled as rectangles in the solid colour they make over the well; the
    // grid lines go over those with the tracks blended over them again, and
    // only the rounded ends are blended as paths, all in the order that
    // blending the whole tracks over the grid would give.
    const float cornerY = juce::jmin(2.0f, ph * 0.5f);
    // The straight middle is snapped to whole physical pixels. The rectangles and the blended end
    // paths therefore meet on a pixel edge, with no seam or double blend; the 0.001 allows for
    // rounding.
    const float middleTop = std::ceil((top + 2.0f * cornerY) * scale - 0.001f) / scale;
    const float middleBottom = std::floor((b - 2.0f * cornerY) * scale + 0.001f) / scale;
    // When the plot is too short for a middle, each track is drawn as one rounded path instead.
    const bool split = middleBottom > middleTop;
    if (split)
        for (int set = 0; set < 2; ++set)
        {
            // The opaque colour that the translucent track makes over the well, computed once per
            // set.
            auto under = well.getPixelARGB();
            under.blend(tracks[set].getPixelARGB());
            g.setColour(juce::Colour(under));
            for (int k = 0; k < 16; ++k)
                g.fillRect(juce::Rectangle<float>(trackX(set, k), middleTop, bw, middleBottom - middleTop));
        }

    g.setFont(mono(9.5f));
    for (int v = 0; v <= 10; v += 2)
    {
        // A grid line every 2 units, truncated to a whole pixel.
        const int y = (int)(b - ph * (float)v / 10.0f);
        if (pw > 0.0f)
        {
            g.setColour(grid);
            g.fillRect(left, (float)y, pw, 1.0f);
            // Where a grid line crosses a solid middle, the translucent track is blended over it
            // again, just as a whole blended track would cover the grid.
            const float y0 = juce::jmax((float)y, middleTop), y1 = juce::jmin((float)y + 1.0f, middleBottom);
            if (split && y1 > y0)
                for (int set = 0; set < 2; ++set)
                {
                    g.setColour(tracks[set]);
                    for (int k = 0; k < 16; ++k)
                        g.fillRect(juce::Rectangle<float>(trackX(set, k), y0, bw, y1 - y0));
                }
        }
        g.setColour(faint);
        g.drawText(juce::String(v), juce::Rectangle<int>(0, y - 6, 20, 12), juce::Justification::centredRight,
                   false);
    }

    // Slots never overlap one another, so each kind of shape is filled for
    // all 16 slots at once: the tracks' ends, then the bars, then the markers.
    for (int set = 0; set < 2; ++set)
    {
        const float cornerX = juce::jmin(2.0f, bw * 0.5f);
        juce::Path ends;
        for (int k = 0; k < 16; ++k)
        {
            const float x = trackX(set, k);
            if (split)
            {
                // The top end rounds only its upper corners and the bottom end only its lower
                // ones, so both meet the middle with square edges.
                ends.addRoundedRectangle(x, top, bw, middleTop - top, cornerX, cornerY, true, true, false,
                                         false);
                ends.addRoundedRectangle(x, middleBottom, bw, b - middleBottom, cornerX, cornerY, false,
                                         false, true, true);
            }
            else
                ends.addRoundedRectangle(x, top, bw, ph, 2.0f);
        }
        g.setColour(tracks[set]);
        g.fillPath(ends);

        const auto c = colours[set];
        for (int k = 0; k < 16; ++k)
        {
            // Bars shorter than half a pixel are skipped. The gradient darkens toward the bottom.
            const float h = amounts[set][k] * ph / 10.0f;
            if (h > 0.5f)
            {
                const float bx = trackX(set, k), t = b - h;
                g.setGradientFill(
                    juce::ColourGradient(c, bx, t, c.withMultipliedBrightness(0.55f), bx, b, false));
                g.fillRoundedRectangle(bx, t, bw, b - t, 2.0f);
            }
        }
    }

    // Where the newest voice's blend of the two sets stands.
    juce::Path markers;
    for (int k = 0; k < 16; ++k)
    {
        // The same A/B weighting as the voice's wave: m = 10 puts each marker on the A bar's
        // height and m = 0 on B's. Each marker is a 2 px line spanning 0.1..0.9 of its slot.
        const float blend =
            juce::jlimit(0.0f, 10.0f, (amounts[0][k] * m + amounts[1][k] * (10.0f - m)) * 0.1f);
        markers.addRoundedRectangle(slotX(k) + 0.1f * s, b - blend * ph / 10.0f - 1.0f, 0.8f * s, 2.0f, 1.0f);
    }
    g.setColour(bright);
    g.fillPath(markers);

    g.setColour(muted);
    g.setFont(mono(10.0f));
    // The harmonic numbers 1..16 sit 5 px below the plot, centred in their slots.
    for (int k = 0; k < 16; ++k)
        g.drawText(juce::String(k + 1), juce::Rectangle<int>((int)slotX(k), (int)b + 5, (int)s, 14),
                   juce::Justification::centred, false);
}
} // namespace Modern
