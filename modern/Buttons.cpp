/*
 * Holds the modern view's two plain button types, both drawn with the Palette helpers. Action
 * fires its callback on mouse down, not on release. It asks its label function afresh at every
 * paint and brightens its box while hovered. Tabs splits its width evenly among its captions and
 * highlights the current one. It reports every click, including one on the tab that is already
 * current.
 */
#include "modern/Buttons.h"

namespace Modern
{
namespace
{
// Maps x proportionally to a slot and clamps it: width 300, three tabs, x 150 gives 1.5, then slot
// 1. jmax keeps a zero width from dividing by zero.
int indexAt(const juce::MouseEvent& e, int width, int n)
{
    return juce::jlimit(0, n - 1, (int)(e.position.x / (float)juce::jmax(1, width) * (float)n));
}
} // namespace

Action::Action(std::function<juce::String()> labelFn, std::function<void()> click)
    : label(std::move(labelFn)), onClick(std::move(click))
{
    // Needed so hovering repaints the brightened box.
    setRepaintsOnMouseActivity(true);
}

Action::~Action() = default;

void Action::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void Action::paint(juce::Graphics& g)
{
    if (boxed)
        drawBox(g, *this, isMouseOver(false) ? body.brighter(0.08f) : body);
    g.setColour(text);
    g.setFont(font(12.0f, false));
    // The label sits 6 px in from each side and may shrink to 0.8 of the font's width to fit.
    drawFitted(g, label(), {6, 0, juce::jmax(0, getWidth() - 12), getHeight()}, juce::Justification::centred,
               0.8f);
}

Tabs::Tabs(juce::StringArray captions) : names(std::move(captions)) {}

Tabs::~Tabs() = default;

void Tabs::mouseDown(const juce::MouseEvent& e)
{
    const int i = indexAt(e, getWidth(), names.size());
    current = i;
    repaint();
    if (onChange)
        onChange(i);
}

void Tabs::paint(juce::Graphics& g)
{
    drawBox(g, *this, well);
    const int n = names.size();
    // Nothing but the well is drawn when there are no captions.
    if (n <= 0)
        return;
    const float w = (float)getWidth() / (float)n;
    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> r((float)i * w + 2.0f, 2.0f, juce::jmax(0.0f, w - 4.0f),
                                       juce::jmax(0.0f, (float)getHeight() - 4.0f));
        if (i == current)
        {
            g.setColour(body.brighter(0.12f));
            g.fillRoundedRectangle(r, 4.0f);
            g.setColour(text);
            g.setFont(font(11.0f, true));
        }
        else
        {
            g.setColour(muted);
            g.setFont(font(11.0f, false));
        }
        g.drawText(names[i], r, juce::Justification::centred, false);
    }
}
} // namespace Modern
