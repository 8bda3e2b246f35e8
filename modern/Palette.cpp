/*
 * Defines the view's colour constants and the font, pixel-snapping and box-drawing helpers that
 * its drawing code calls.
 */
#include "modern/Palette.h"

namespace Modern
{
const juce::Colour bar{0xFF111318};
const juce::Colour cardFill{0xFF16191F};
const juce::Colour border{0xFF262B33};
const juce::Colour well{0xFF0E1014};
const juce::Colour track{0xFF2B313A};
const juce::Colour text{0xFFE8EAED};
const juce::Colour muted{0xFF9AA3AE};
const juce::Colour faint{0xFF5D6570};
const juce::Colour bright{0xFFF2F4F7};
const juce::Colour body{0xFF232830};
const juce::Colour neutral{0xFFD6DAE0};
const juce::Colour grid{0xFF1D2128};
const juce::Colour colourA{0xFFE8474C};
const juce::Colour colourB{0xFF3FD27A};
const juce::Colour amber{0xFFF2A23A};
const juce::Colour blue{0xFF4FB8E8};

juce::Font mono(float size)
{
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), "Regular", size);
}

juce::Font font(float size, bool bold)
{
    return juce::Font(size, bold ? juce::Font::bold : juce::Font::plain);
}

float cut(float v)
{
    // The int cast truncates towards zero: 3.7 becomes 3 and -3.7 becomes -3.
    return (float)(int)v;
}

void drawFitted(juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area,
                juce::Justification justification, float minimumScale)
{
    // Here w is positive, so a measured width of 0 (all spaces) fails the test below and never
    // divides.
    if (s.isEmpty() || area.isEmpty())
        return;
    // The framework puts in an ellipsis where the text is wider than the box
    // at the minimum scale; a smaller minimum lets it squeeze the text instead.
    const float width = g.getCurrentFont().getStringWidthFloat(s.trim());
    const float w = (float)area.getWidth();
    // For example, text 200 wide in a 150 box at minimum 0.8 gives 160 >= 150, so the minimum
    // becomes 0.98 * 150 / 200 = 0.735, just under an exact fit.
    if (width * minimumScale >= w)
        minimumScale = juce::jmax(0.01f, 0.98f * w / width);
    g.drawFittedText(s, area, justification, 1, minimumScale);
}

void drawBox(juce::Graphics& g, const juce::Component& c, juce::Colour fill)
{
    const float W = (float)c.getWidth(), H = (float)c.getHeight();
    g.setColour(fill);
    g.fillRoundedRectangle(0.0f, 0.0f, W, H, 5.0f);
    g.setColour(border);
    // The half-pixel inset puts the 1-pixel stroke on whole pixels, and jmax keeps the size
    // non-negative for boxes under a pixel.
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, W - 1.0f), juce::jmax(0.0f, H - 1.0f), 5.0f, 1.0f);
}
} // namespace Modern
