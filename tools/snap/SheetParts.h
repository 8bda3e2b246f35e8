// What more than one sheet uses: a caption in the modern view's small type and
// a left-button mouse event built by hand.
#pragma once

#include "modern/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Snap
{
inline void caption(juce::Graphics& g, const juce::String& s, int x, int y)
{
    g.setColour(Modern::faint);
    g.setFont(Modern::font(11.0f, true));
    g.drawText(s, x, y, 600, 16, juce::Justification::centredLeft, false);
}

inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, true);
}
} // namespace Snap
