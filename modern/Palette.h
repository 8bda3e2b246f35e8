// The modern view's colours and fonts: every drawing of the view takes its
// colours and text faces from here.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Modern
{
extern const juce::Colour bar;      // the top bar
extern const juce::Colour cardFill; // card faces
extern const juce::Colour border;   // one-pixel outlines
extern const juce::Colour well;     // sunken backgrounds
extern const juce::Colour track;    // a knob's unlit arc
extern const juce::Colour text;     // primary text, the knob pointer
extern const juce::Colour muted;    // secondary text
extern const juce::Colour faint;    // tertiary text
extern const juce::Colour bright;   // "sounding now" markers, the stroke being drawn
extern const juce::Colour body;     // knob discs, action boxes
extern const juce::Colour neutral;  // the default accent of a bound control
extern const juce::Colour grid;     // grid lines of the plots
extern const juce::Colour colourA;  // harmonic set A; pressed keys
extern const juce::Colour colourB;  // harmonic set B
extern const juce::Colour amber;    // accent of the Filter card
extern const juce::Colour blue;     // accent of the LFO / vibrato card

// The platform's monospaced face, for numbers.
juce::Font mono(float size);
// The default sans-serif face, for all other text.
juce::Font font(float size, bool bold);
// A coordinate cut to whole pixels (towards zero), for crisp lines.
float cut(float v);

// A control's rounded box over its whole bounds: filled, with the border.
void drawBox(juce::Graphics& g, const juce::Component& c, juce::Colour fill);

// drawFittedText on one line that squeezes a text too wide for its box, even
// below minimumScale, instead of cutting it short with an ellipsis.
void drawFitted(juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area,
                juce::Justification justification, float minimumScale);
} // namespace Modern
