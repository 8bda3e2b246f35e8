/*
 * Draws a rotary control bound to one parameter and turns mouse drags, wheel steps and
 * double-clicks into host gestures through the attachment it gets from Bound. Every input path
 * works on the normalised 0..1 position and converts it to the plain value with convertFrom0to1
 * before writing. paint reads the normalised value back to place the lit arc and the pointer.
 * mouseDown opens a gesture and sets dragging, mouseDrag and mouseDoubleClick write into that
 * gesture while it is open, and mouseUp closes it. knobText formats the shown number and is
 * declared in the header, so code outside the knob can call it.
 */
#include "modern/Knob.h"

#include "modern/Graphs.h"

#include <cmath>

namespace Modern
{
namespace
{
constexpr float travel = 4.712389f; // 270 degrees
constexpr float leftEnd = -2.3561945f;
constexpr float centreY = 20.0f;

// Maps 0..1 onto the sweep. 0 gives leftEnd, and 1 gives leftEnd + travel, which equals -leftEnd,
// so 0.5 lands on angle 0.
float angleOf(float normalised)
{
    return normalised * travel + leftEnd;
}

// Angle 0 points straight up and angles grow clockwise, because x adds sin and y subtracts cos on
// a y-down screen. For example, angle 0 at radius 9 gives (cx, 11).
juce::Point<float> pointAt(float cx, float angle, float radius)
{
    return {cx + radius * std::sin(angle), centreY - radius * std::cos(angle)};
}

// A 15-pixel-radius arc around (cx, centreY). paint always passes the smaller angle as `from`.
void strokeArc(juce::Graphics& g, float cx, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc(cx, centreY, 15.0f, 15.0f, 0.0f, from, to, true);
    g.strokePath(arc,
                 juce::PathStrokeType(3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// Picks decimals from the parameter's span r. Detune below 10 gets one decimal. Other spans over
// 20 show whole numbers. Below that, spans under 0.5 get three decimals, spans under 4 get two,
// and the rest get one; for example, 3.14 on a 0..10 span shows "3.1".
juce::String knobText(int row, float v)
{
    const auto& def = Velk::paramDef(row);
    const auto& ids = Velk::ids();
    const float r = def.maxValue - def.minValue;
    juce::String s;
    if (row == ids[Velk::Role::detune] && v < 10.0f)
        s = juce::String(v, 1);
    else if (r > 20.0f)
        s = juce::String(juce::roundToInt(v));
    else
        s = juce::String(v, r < 0.5f ? 3 : r < 4.0f ? 2 : 1);

    // Line cutoffs drop the text above and show cutoffHz(v) instead: 1500 Hz reads "1.5k" and 440
    // Hz reads "440".
    if (row == ids[Velk::Role::lineACutoff] || row == ids[Velk::Role::lineBCutoff])
    {
        const float f = cutoffHz(v);
        s = f >= 1000.0f ? juce::String(f / 1000.0f, 1) + "k" : juce::String(juce::roundToInt(f));
    }
    return s;
}

Knob::Knob(VelkProcessor& p, int r, juce::String caption) : Bound(p, r), label(std::move(caption))
{
    const auto& def = Velk::paramDef(row);
    // Only a range that strictly straddles zero counts as bipolar; a range starting at 0 lights
    // the arc from the left end.
    bipolar = def.minValue < 0.0f && def.maxValue > 0.0f;
}

Knob::~Knob() = default;

void Knob::mouseDown(const juce::MouseEvent&)
{
    attachment->beginGesture();
    dragging = true;
    // The normalised value that every mouseDrag offsets from, rather than adding up step by step.
    dragStartValue = parameter->getValue();
}

void Knob::mouseDrag(const juce::MouseEvent& e)
{
    const float k = e.mods.isShiftDown() ? 0.2f : 1.0f;
    const float d = (float)e.getDistanceFromDragStartY();
    // 160 pixels of upward drag span the whole range, or 800 with shift (k = 0.2). From 0.5, 40
    // pixels up gives 0.5 + 40/160 = 0.75, clamped to 0..1.
    const float v = juce::jlimit(0.0f, 1.0f, dragStartValue + d / -160.0f * k);
    const float plain = parameter->convertFrom0to1(v);
    if (dragging)
        attachment->setValueAsPartOfGesture(plain);
    else
        attachment->setValueAsCompleteGesture(plain);
}

void Knob::mouseUp(const juce::MouseEvent&)
{
    // Only closes a gesture that mouseDown opened.
    if (dragging)
        attachment->endGesture();
    dragging = false;
}

void Knob::mouseDoubleClick(const juce::MouseEvent&)
{
    const float plain = parameter->convertFrom0to1(parameter->getDefaultValue());
    // The double-click's own press has opened a gesture already: write into
    // it, so that the host never sees one gesture nested in another.
    if (dragging)
        attachment->setValueAsPartOfGesture(plain);
    else
        attachment->setValueAsCompleteGesture(plain);
}

void Knob::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& w)
{
    // Each notch moves 2% of the normalised range, whatever the wheel's delta size.
    const float step = w.deltaY > 0.0f ? 0.02f : -0.02f;
    const float v = juce::jlimit(0.0f, 1.0f, parameter->getValue() + step);
    attachment->setValueAsCompleteGesture(parameter->convertFrom0to1(v));
}

void Knob::paint(juce::Graphics& g)
{
    const float cx = (float)getWidth() * 0.5f;
    const auto& def = Velk::paramDef(row);

    g.setColour(track);
    strokeArc(g, cx, leftEnd, -leftEnd);

    // For a bipolar range the lit arc starts at plain 0, normalised linearly: -10..10 gives 0.5,
    // which is the top.
    const float s = bipolar ? angleOf((0.0f - def.minValue) / (def.maxValue - def.minValue)) : leftEnd;
    const float normalised = parameter->getValue();
    const float e = angleOf(normalised);
    // Skips an arc shorter than 0.01 radian, such as a bipolar knob resting at 0.
    if (std::abs(e - s) > 0.01f)
    {
        g.setColour(colour);
        strokeArc(g, cx, juce::jmin(s, e), juce::jmax(s, e));
    }

    // A 21-pixel disc centred on (cx, 20), the arc's centre, sitting inside the 15-radius track.
    const juce::Rectangle<float> disc(cx - 10.5f, 9.5f, 21.0f, 21.0f);
    g.setColour(body);
    g.fillEllipse(disc);
    g.setColour(juce::Colour(0xFF323843));
    g.drawEllipse(disc, 1.0f);

    g.setColour(text);
    g.drawLine(juce::Line<float>(pointAt(cx, e, 4.0f), pointAt(cx, e, 9.0f)), 2.0f);

    g.setFont(mono(10.5f));
    g.drawText(knobText(row, parameter->convertFrom0to1(normalised)),
               juce::Rectangle<int>(0, 38, getWidth(), 14), juce::Justification::centred, false);

    g.setColour(muted);
    g.setFont(font(9.5f, false).withExtraKerningFactor(0.04f));
    drawFitted(g, label.toUpperCase(), {0, 52, getWidth(), 12}, juce::Justification::centred, 0.8f);
}
} // namespace Modern
