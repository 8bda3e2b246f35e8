// The on-screen keyboard, C2 to C7, playing into the processor's keyboard state.
#pragma once

#include "modern/Palette.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace Modern
{
class Keys : public juce::MidiKeyboardComponent
{
public:
    explicit Keys(juce::MidiKeyboardState& keyboardState);
    ~Keys() override;

    void drawWhiteNote(int midiNote, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int midiNote, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour fillColour) override;
};
} // namespace Modern
