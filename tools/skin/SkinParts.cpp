// The sprites: knobs, fader tracks and thumbs, the octave slide's thumb, the
// LFO wave list and the scope's backdrop, grid and bezel.
#include "tools/skin/SkinArt.h"

#include "core/Params.h"

#include <cmath>

namespace Skin
{
namespace
{
using juce::Colour;
const Colour cream(0xfff2ead2);
const Colour scarlet(0xffd9503f);
const Colour phosphor(0xff5dff7a);
void drawKnobFrame(juce::Graphics& g, float size, float angle)
{
    // Draws one knob frame in a size-by-size square at the current origin. Angle is in radians,
    // measured clockwise from straight up as polar defines it, so the pointer and knurls share one
    // rotation.
    const juce::Point<float> c(size * 0.5f, size * 0.5f);
    // Body is the skirt's radius: 11.5 for a 32-pixel knob, 15 otherwise. The cap is 0.68 of that,
    // about 7.8 for 32.
    const float body = knobBody(size);
    const float cap = body * 0.68f;

    // Soft shadow under the skirt, lit from above.
    for (int i = 3; i >= 1; --i)
    {
        g.setColour(juce::Colours::black.withAlpha(0.16f));
        g.fillEllipse(c.x - body - (float)i * 0.6f, c.y - body + 1.5f - (float)i * 0.3f,
                      2.0f * (body + (float)i * 0.6f), 2.0f * (body + (float)i * 0.6f));
    }
    // Skirt with knurls that turn with the knob.
    g.setGradientFill(juce::ColourGradient(Colour(0xff55585e), c.x, c.y - body, Colour(0xff141517), c.x,
                                           c.y + body, false));
    g.fillEllipse(c.x - body, c.y - body, 2.0f * body, 2.0f * body);
    // Only a size of exactly 32 gets 24 knurls, and the same test picks the thinner pointer below.
    const int knurls = size == 32.0f ? 24 : 30;
    for (int k = 0; k < knurls; ++k)
    {
        // Adding the frame's angle makes each knurl rotate with the pointer from frame to frame.
        const float a = angle + 2.0f * pi * (float)k / (float)knurls;
        g.setColour(juce::Colours::black.withAlpha(0.45f));
        g.drawLine(juce::Line<float>(polar(c, body - 2.6f, a), polar(c, body - 0.4f, a)), 1.0f);
        g.setColour(juce::Colours::white.withAlpha(0.10f));
        g.drawLine(juce::Line<float>(polar(c, body - 2.6f, a + 0.09f), polar(c, body - 0.4f, a + 0.09f)),
                   0.7f);
    }
    g.setColour(Colour(0xff0b0b0c));
    g.drawEllipse(c.x - body, c.y - body, 2.0f * body, 2.0f * body, 0.8f);

    // Cap: brushed metal, lit from the top left.
    g.setGradientFill(juce::ColourGradient(Colour(0xff8b8e93), c.x - cap * 0.7f, c.y - cap * 0.8f,
                                           Colour(0xff2a2c30), c.x + cap * 0.6f, c.y + cap * 0.9f, false));
    g.fillEllipse(c.x - cap, c.y - cap, 2.0f * cap, 2.0f * cap);
    // Concentric rings 1.5 pixels apart, from a quarter of the cap's radius outward, give the
    // brushed texture.
    for (float r = cap * 0.25f; r < cap; r += 1.5f)
    {
        g.setColour(juce::Colours::white.withAlpha(0.035f));
        g.drawEllipse(c.x - r, c.y - r, 2.0f * r, 2.0f * r, 0.6f);
    }
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    g.drawEllipse(c.x - cap + 0.3f, c.y - cap + 0.3f, 2.0f * cap - 0.6f, 2.0f * cap - 0.6f, 0.7f);

    // Pointer from the cap's middle to the skirt's edge.
    const juce::Line<float> pointer(polar(c, cap * 0.22f, angle), polar(c, body - 0.8f, angle));
    const float width = size == 32.0f ? 2.0f : 2.4f;
    // The dark line is 1.4 wider and drawn first, so it shows as an outline around the cream
    // pointer.
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.drawLine(pointer, width + 1.4f);
    g.setColour(cream);
    g.drawLine(pointer, width);
}

// The fader's look: where its slot and cap sit in the sprite.
struct FaderLook
{
    // Left edge and width of the thumb cap, used to place both the cap and the slot's centre.
    int capLeft, capWidth; // in the control's columns
    Colour mark;
};

} // namespace

float knobAngle(int frame, int frames)
{
    // Spreads the frames over 270 degrees, from -0.75π at frame 0 to +0.75π at the last. With 65
    // frames, frame 32 gives 0, pointing straight up. Frames must be at least two, since frames -
    // 1 is the divisor.
    return pi * (-0.75f + 1.5f * (float)frame / (float)(frames - 1));
}

float knobBody(float size)
{
    return size == 32.0f ? 11.5f : 15.0f;
}

juce::Point<float> polar(juce::Point<float> c, float radius, float angle)
{
    // Angle 0 points up, and positive angles turn clockwise because screen y grows downward.
    return {c.x + radius * std::sin(angle), c.y - radius * std::cos(angle)};
}

int capLeft(const juce::String& resource)
{
    // Only that one resource gets its cap three columns in; every other set starts at column 0.
    return resource == "Dromo_vslider_med_png" ? 3 : 0;
}

namespace
{
FaderLook faderLook(const juce::String& resource)
{
    // Every set shares the same cap width; only the mark colour differs, with cream when no name
    // matches.
    const int left = capLeft(resource);
    if (resource == "Dromo_vslider_med_png")
        return {left, capWidth, setAColour};
    if (resource == "Dromo_hslider_med_png")
        return {left, capWidth, setBColour};
    if (resource == "Dromo_Bslider_png")
        return {left, capWidth, scarlet};
    return {left, capWidth, cream};
}

void drawSlot(juce::Graphics& g, float centre, float top, float bottom, float firstTick, float lastTick,
              int ticks)
{
    // Ticks are spread evenly from firstTick to lastTick and rounded to whole rows. With 11 ticks
    // from 6 to 52 they are 4.6 apart, so t=1 lands on row 11. Ticks must be at least two.
    for (int t = 0; t < ticks; ++t)
    {
        const float y = std::round(firstTick + (lastTick - firstTick) * (float)t / (float)(ticks - 1));
        // Majors are the two ends and, for an odd count, the middle tick. With 11 ticks, t=5 is
        // the middle.
        const bool major = t == 0 || t == ticks - 1 || t * 2 == ticks - 1;
        const float len = major ? 3.0f : 2.0f;
        g.setColour(Colour(0xff8a8c90).withAlpha(major ? 0.9f : 0.55f));
        // Ticks stand 3 pixels out on both sides of the 4-wide slot, leaving a one-pixel gap at
        // each edge.
        g.fillRect(centre - 3.0f - len, y, len, 1.0f);
        g.fillRect(centre + 3.0f, y, len, 1.0f);
    }
    const juce::Rectangle<float> slot(centre - 2.0f, top, 4.0f, bottom - top);
    g.setColour(Colour(0xff050506));
    g.fillRoundedRectangle(slot, 1.5f);
    g.setColour(juce::Colours::white.withAlpha(0.16f));
    // The half-pixel offsets centre the one-pixel highlight lines on whole pixel columns and rows
    // along the slot's right and bottom edges.
    g.drawLine(slot.getRight() + 0.5f, top + 1.0f, slot.getRight() + 0.5f, bottom, 1.0f);
    g.drawLine(slot.getX() + 1.0f, bottom + 0.5f, slot.getRight(), bottom + 0.5f, 1.0f);
}

void drawCap(juce::Graphics& g, juce::Rectangle<float> cap, Colour mark, int grips)
{
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle(cap, 2.0f);
    // The 0.5 inset leaves the dark fill showing as an outline. The colour stops at 0.48 and 0.52
    // make a sharp step across the middle, like a ridge.
    const auto body = cap.reduced(0.5f);
    juce::ColourGradient grad(Colour(0xff6c6f75), 0.0f, body.getY(), Colour(0xff2c2e32), 0.0f,
                              body.getBottom(), false);
    grad.addColour(0.48, Colour(0xff3c3f44));
    grad.addColour(0.52, Colour(0xff1e1f22));
    g.setGradientFill(grad);
    g.fillRoundedRectangle(body, 1.5f);
    g.setColour(juce::Colours::white.withAlpha(0.28f));
    g.drawLine(body.getX() + 1.5f, body.getY() + 0.5f, body.getRight() - 1.5f, body.getY() + 0.5f, 1.0f);
    // Flooring keeps the grooves and mark on whole rows. For grip i the grooves sit at mid - 2 -
    // 2i and mid + 1 + 2i, each with a light row below it. With i=1 that gives mid - 4 and mid +
    // 3, clear of the two mark rows mid - 1 and mid.
    const float mid = std::floor(body.getCentreY());
    for (int i = 1; i <= grips; ++i)
    {
        for (float y : {mid - 2.0f - 2.0f * (float)i, mid + 1.0f + 2.0f * (float)i})
        {
            g.setColour(juce::Colours::black.withAlpha(0.45f));
            g.fillRect(body.getX() + 1.5f, y, body.getWidth() - 3.0f, 1.0f);
            g.setColour(juce::Colours::white.withAlpha(0.10f));
            g.fillRect(body.getX() + 1.5f, y + 1.0f, body.getWidth() - 3.0f, 1.0f);
        }
    }
    g.setColour(mark);
    g.fillRect(body.getX() + 0.5f, mid - 1.0f, body.getWidth() - 1.0f, 2.0f);
}

juce::Image blank(int w, int h)
{
    // The true argument clears the new image, so every sprite starts fully transparent.
    return juce::Image(juce::Image::ARGB, w, h, true);
}
} // namespace

juce::Image knob(int size, int frames)
{
    // The frames are stacked top to bottom, with frame f occupying rows f·size to (f+1)·size - 1.
    auto image = blank(size, size * frames);
    juce::Graphics g(image);
    for (int f = 0; f < frames; ++f)
    {
        // Restoring the state after each frame undoes that frame's clip and origin. Without it the
        // clip would keep shrinking and the offsets would add up.
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(0, f * size, size, size);
        g.setOrigin(0, f * size);
        drawKnobFrame(g, (float)size, knobAngle(f, frames));
    }
    return image;
}

juce::Image fader(const char* resource)
{
    const juce::String name(resource);
    // The two tall sets are 120 rows high and the rest 72. Width is 18 for the vertical set, 22
    // for the horizontal one and 25 otherwise.
    const bool tall = name == "Dromo_vslider_med_png" || name == "Dromo_hslider_med_png";
    const int width = name == "Dromo_vslider_med_png" ? 18 : name == "Dromo_hslider_med_png" ? 22 : 25;
    const int height = tall ? 120 : 72;
    const auto look = faderLook(name);
    auto image = blank(width, height);
    juce::Graphics g(image);
    // The slot is centred on the cap's columns. For the vertical set that is 3 + capWidth/2.
    const float centre = (float)look.capLeft + (float)look.capWidth * 0.5f;
    // The thumb's source rectangle starts one column in for the tall sets, so
    // its columns sit one to the right of the control's.
    const float thumbShift = tall ? 1.0f : 0.0f;
    if (tall)
    {
        // Thumb tops run from 2 to 74. The cap keeps to the thumb's first rows,
        // so that at the bottom of the range none of it is clipped.
        drawSlot(g, centre, 6.0f, 89.0f, 2.0f + (float)tallCapMark, 74.0f + (float)tallCapMark, 11);
        // The tall cap is drawn at row 96, below the slot's bottom at 89, so the track and thumb
        // occupy separate regions of the sprite.
        drawCap(g,
                juce::Rectangle<float>((float)look.capLeft + thumbShift, 96.0f, (float)look.capWidth,
                                       (float)tallCapRows),
                look.mark, 3);
    }
    else
    {
        // Thumb tops run from 1 to 47, its 11 rows centred 5 below.
        drawSlot(g, centre, 2.0f, 57.0f, 6.0f, 52.0f, 11);
        // The short cap takes rows 61 to 71, under a slot ending at row 57, and has one pair of
        // grips.
        drawCap(g, juce::Rectangle<float>((float)look.capLeft, 61.0f, (float)look.capWidth, 11.0f), look.mark,
                1);
    }
    return image;
}

juce::Image slideThumb()
{
    // A 20×20 thumb with a shadow one row lower than the cap and no grips.
    auto image = blank(20, 20);
    juce::Graphics g(image);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(2.0f, 3.0f, 16.0f, 16.0f, 3.0f);
    // The cap's body spans rows 2.5 to 17.5, so drawCap's cream mark fills rows 9 and 10. The dark
    // bar below paints over it before the vertical mark is drawn.
    drawCap(g, {3.0f, 2.0f, 14.0f, 16.0f}, cream, 0);
    // The cap of the octave slide points sideways: its mark runs top to bottom.
    g.setColour(Colour(0xff2c2e32));
    g.fillRect(4.0f, 9.0f, 12.0f, 2.0f);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    for (float x : {5.0f, 7.0f, 12.0f, 14.0f})
        g.fillRect(x, 4.0f, 1.0f, 12.0f);
    g.setColour(setAColour);
    g.fillRect(9.0f, 3.0f, 2.0f, 14.0f);
    return image;
}

juce::Image waveList()
{
    // Five frames of 31×64, one per wave, stacked top to bottom in one image.
    constexpr int w = 31, h = 64, waves = 5;
    auto image = blank(w, h * waves);
    juce::Graphics g(image);
    for (int wave = 0; wave < waves; ++wave)
    {
        juce::Graphics::ScopedSaveState save(g);
        g.setOrigin(0, wave * h);
        // The clip is set after the origin, so these are frame-local coordinates.
        g.reduceClipRegion(0, 0, w, h);
        // Bezel and glass.
        g.setColour(Colour(0xff0a0a0b));
        g.fillRoundedRectangle(0.5f, 0.5f, (float)w - 1.0f, (float)h - 1.0f, 3.0f);
        g.setColour(juce::Colours::white.withAlpha(0.14f));
        g.drawRoundedRectangle(0.5f, 0.5f, (float)w - 1.0f, (float)h - 1.0f, 3.0f, 1.0f);
        const juce::Rectangle<float> glass(2.5f, 2.5f, (float)w - 5.0f, (float)h - 5.0f);
        g.setGradientFill(juce::ColourGradient(Colour(0xff0f2a15), glass.getCentreX(), glass.getY() + 14.0f,
                                               Colour(0xff06110a), glass.getCentreX(), glass.getBottom(),
                                               true));
        g.fillRoundedRectangle(glass, 2.0f);

        // One period of the wave.
        juce::Path path;
        // The trace spans x 5 to 26 and rows 10 to 28 around the centre row 19.
        const float left = 5.0f, right = (float)w - 5.0f, mid = 19.0f, amp = 9.0f;
        // 41 points give one period. The triangle starts and ends at -1 and peaks at p = 0.5; the
        // square is +1 for the first half and -1 for the rest.
        for (int i = 0; i <= 40; ++i)
        {
            const float p = (float)i / 40.0f;
            float v = 0.0f;
            switch (wave)
            {
            case 0:
                v = std::sin(2.0f * pi * p);
                break;
            case 1:
                v = 1.0f - 2.0f * p;
                break;
            case 2:
                v = 2.0f * p - 1.0f;
                break;
            case 3:
                v = 1.0f - 4.0f * std::abs(p - 0.5f);
                break;
            default:
                v = p < 0.5f ? 1.0f : -1.0f;
                break;
            }
            const juce::Point<float> at(left + (right - left) * p, mid - amp * v);
            if (i == 0)
                path.startNewSubPath(at);
            else if (wave == 4 && i == 20)
            {
                // At i = 20 the square has already dropped to -1. A point at the top of the same
                // column first makes the edge a vertical drop rather than a slope.
                path.lineTo(at.x, mid - amp);
                path.lineTo(at);
            }
            else if (wave != 4 && i == 40 && (wave == 1 || wave == 2))
            {
                path.lineTo(at);
                // Each ramp ends with a vertical line back to its starting level. The falling ramp
                // ends at the bottom and returns to the top; the rising ramp does the reverse.
                path.lineTo(at.x, mid + amp * (wave == 1 ? -1.0f : 1.0f));
            }
            else
                path.lineTo(at);
        }
        g.setColour(Colour(0xff1c4a26));
        // A dim centre line on row 19, matching mid.
        g.drawHorizontalLine(19, 4.0f, (float)w - 4.0f);
        const juce::PathStrokeType stroke(1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        // A wide faint stroke goes down first as a glow, then the 1.4 stroke over it.
        g.setColour(phosphor.withAlpha(0.3f));
        g.strokePath(path,
                     juce::PathStrokeType(3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour(phosphor);
        g.strokePath(path, stroke);

        // Name and a row of five lamps, the chosen one lit.
        auto font = legendFont(8.0f);
        // The name comes from lfoWaveNames at the frame's index, so that list needs at least five
        // entries.
        const juce::String name = juce::String(Velk::lfoWaveNames[wave]).toUpperCase();
        // Names wider than 25 pixels are squeezed horizontally to fit; shorter ones keep their
        // normal width because of jmin.
        const float fit = juce::jmin(1.0f, 25.0f / font.getStringWidthFloat(name));
        font.setHorizontalScale(fit);
        g.setFont(font);
        g.setColour(phosphor.withAlpha(0.85f));
        g.drawText(name, 2, 34, w - 4, 10, juce::Justification::centred, false);
        for (int lamp = 0; lamp < waves; ++lamp)
        {
            // The lamps sit at x 5.5, 10, 14.5, 19 and 23.5. Each is 3 wide, so the last ends at
            // 26.5.
            const float x = 5.5f + (float)lamp * 4.5f;
            g.setColour(lamp == wave ? phosphor : Colour(0xff1a3a20));
            g.fillEllipse(x, 50.0f, 3.0f, 3.0f);
        }
        g.setColour(juce::Colours::white.withAlpha(0.05f));
        // The glare band is painted after the trace and text, so it lies over them.
        g.fillRoundedRectangle(3.0f, 3.0f, (float)w - 6.0f, 12.0f, 2.0f);
    }
    return image;
}

// The scope's window in panel pixels, a little larger than the trace's box.
namespace
{
// The window spans x 654 to 718 and y 83 to 131.
const juce::Rectangle<float> window(654.0f, 83.0f, 64.0f, 48.0f);
}

juce::Image scopeBackdrop()
{
    auto image = blank(90, 90);
    juce::Graphics g(image);
    // The backdrop's pixel (0,0) is panel point (644,58), so the window lands at (10,25) in the
    // image.
    const auto w = window.translated(-644.0f, -58.0f);
    g.setGradientFill(juce::ColourGradient(Colour(0xff0e2a14), w.getCentreX(), w.getCentreY(),
                                           Colour(0xff030a05), w.getX(), w.getY(), true));
    g.fillRoundedRectangle(w, 3.0f);
    return image;
}

juce::Image scopeGrid()
{
    auto image = blank(90, 90);
    juce::Graphics g(image);
    // The grid's pixel (0,0) is panel point (650,62), so it can draw in panel coordinates.
    g.setOrigin(-650, -62);
    // Four divisions each way over the trace's box (x 660 to 712, y 91 to 123).
    for (int i = 0; i <= 4; ++i)
    {
        // The lines fall at x 660, 673, 686, 699, 712 and y 91, 99, 107, 115, 123. The middle
        // pair, at i = 2, is brighter. Each line spans the window less 2 pixels at each end.
        const float x = 660.0f + 13.0f * (float)i;
        const float y = 91.0f + 8.0f * (float)i;
        const float alpha = i == 2 ? 0.38f : 0.2f;
        g.setColour(phosphor.withAlpha(alpha));
        g.fillRect(x, window.getY() + 2.0f, 1.0f, window.getHeight() - 4.0f);
        g.fillRect(window.getX() + 2.0f, y, window.getWidth() - 4.0f, 1.0f);
    }
    g.setColour(phosphor.withAlpha(0.35f));
    // Small ticks every quarter division straddle the centre row 107. Since 3.25 is exact in
    // binary, the sum reaches 712 exactly, giving 17 ticks.
    for (float x = 660.0f; x <= 712.0f; x += 13.0f / 4.0f)
        g.fillRect(std::round(x), 106.0f, 1.0f, 3.0f);
    // Seventeen ticks, 2 rows apart, straddle the centre column 686.
    for (float y = 91.0f; y <= 123.0f; y += 2.0f)
        g.fillRect(685.0f, y, 3.0f, 1.0f);
    return image;
}

juce::Image scopeBezel()
{
    auto image = blank(90, 90);
    juce::Graphics g(image);
    // The bezel's pixel (0,0) is panel point (642,59).
    g.setOrigin(-642, -59);
    // The frame's outer edge spans x 648 to 724 and y 77 to 137, inside the 90×90 image.
    const auto outer = window.expanded(6.0f);
    // Shadow, then a metal frame, both with the glass cut out: the trace
    // behind the glass keeps its own colour.
    juce::Path shadow;
    shadow.addRoundedRectangle(outer.translated(0.0f, 1.5f).expanded(1.0f), 6.0f);
    shadow.addRoundedRectangle(window, 3.0f);
    // Even-odd filling turns the inner rectangle into a hole whatever the subpaths' direction.
    shadow.setUsingNonZeroWinding(false);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillPath(shadow);
    juce::Path frame;
    frame.addRoundedRectangle(outer, 5.0f);
    frame.addRoundedRectangle(window, 3.0f);
    frame.setUsingNonZeroWinding(false);
    g.setGradientFill(juce::ColourGradient(Colour(0xff7a7d83), 0.0f, outer.getY(), Colour(0xff25272b), 0.0f,
                                           outer.getBottom(), false));
    g.fillPath(frame);
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.drawRoundedRectangle(outer.reduced(0.5f), 5.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawRoundedRectangle(window.expanded(0.5f), 3.0f, 1.0f);
    // Inner shadow of the deep glass and a faint glare.
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    // The glare runs from 2 pixels below the window's top down to a curve whose control point sits
    // 16 rows down at the centre.
    g.drawRoundedRectangle(window.reduced(1.0f), 2.5f, 2.0f);
    juce::Path glare;
    glare.startNewSubPath(window.getX() + 2.0f, window.getY() + 2.0f);
    glare.lineTo(window.getRight() - 2.0f, window.getY() + 2.0f);
    glare.lineTo(window.getRight() - 2.0f, window.getY() + 8.0f);
    glare.quadraticTo(window.getCentreX(), window.getY() + 16.0f, window.getX() + 2.0f,
                      window.getY() + 14.0f);
    glare.closeSubPath();
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillPath(glare);
    // Four screws in the frame's corners.
    for (float x : {outer.getX() + 3.0f, outer.getRight() - 3.0f})
        for (float y : {outer.getY() + 3.0f, outer.getBottom() - 3.0f})
        {
            g.setColour(Colour(0xff1a1b1d));
            g.fillEllipse(x - 1.8f, y - 1.8f, 3.6f, 3.6f);
            g.setColour(juce::Colours::white.withAlpha(0.35f));
            g.drawLine(x - 1.2f, y + 1.2f, x + 1.2f, y - 1.2f, 0.7f);
        }
    return image;
}
} // namespace Skin
