/*
 * A horizontal keyboard drawn over a shared MidiKeyboardState, covering notes 36 to 96 with its
 * own key painting. Pressed keys take the A colour, and every C is labelled with its octave.
 */
#include "modern/Keys.h"

namespace Modern
{
Keys::Keys(juce::MidiKeyboardState& keyboardState)
    : juce::MidiKeyboardComponent(keyboardState, horizontalKeyboard)
{
    setAvailableRange(36, 96);
    setScrollButtonsVisible(false);
    setOctaveForMiddleC(4);
    setColour(keySeparatorLineColourId, muted);
    // Clicking a key does not take keyboard focus.
    setWantsKeyboardFocus(false);
}

Keys::~Keys() = default;

// A pressed key is the A colour mixed 35% toward white, and a hovered key is lighter. A 1 px
// separator is drawn at the right edge, truncated to a whole pixel.
void Keys::drawWhiteNote(int midiNote, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                         bool isOver, juce::Colour, juce::Colour)
{
    const auto fill = isDown ? colourA.interpolatedWith(juce::Colours::white, 0.35f)
                             : juce::Colour(isOver ? 0xFFEEF0F3 : 0xFFDFE3E8);
    g.setColour(fill);
    g.fillRect(area.getX() + 0.5f, area.getY(), juce::jmax(0.0f, area.getWidth() - 1.0f), area.getHeight());
    if (area.getHeight() > 0.0f)
    {
        g.setColour(juce::Colour(0xFF8A919B));
        g.fillRect((float)(int)area.getRight(), area.getY(), 1.0f, area.getHeight());
    }
    if (midiNote % 12 == 0)
    {
        g.setColour(juce::Colour(0xFF6B7480));
        g.setFont(font(9.5f, false));
        // The octave is note / 12 - 1, so note 60 reads C4 and note 48 reads C3.
        g.drawText("C" + juce::String(midiNote / 12 - 1),
                   area.withHeight(juce::jmax(0.0f, area.getHeight() - 2.0f)),
                   juce::Justification::centredBottom, false);
    }
}

void Keys::drawBlackNote(int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                         juce::Colour)
{
    g.setColour(isDown ? colourA : juce::Colour(isOver ? 0xFF2A2F37 : 0xFF1A1D23));
    // The rounded shape starts 3 px above the key's area and keeps the same bottom, so its top
    // corners fall above the area.
    g.fillRoundedRectangle(area.getX(), area.getY() - 3.0f, area.getWidth(), area.getHeight() + 3.0f, 2.0f);
}
} // namespace Modern
