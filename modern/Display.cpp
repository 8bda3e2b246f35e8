/*
 * Paints by passing the graphics context and the whole local bounds, as floats, to draw.
 */
#include "modern/Display.h"

namespace Modern
{
Display::Display(Draw d) : draw(std::move(d))
{
    setInterceptsMouseClicks(false, false);
}

Display::~Display() = default;

void Display::paint(juce::Graphics& g)
{
    draw(g, getLocalBounds().toFloat());
}
} // namespace Modern
