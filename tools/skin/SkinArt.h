// The classic skin's twelve images, drawn with the framework's graphics from
// the control table and the parameter table. velk_skin writes them into
// resources/; the tests redraw them and compare them with what is compiled in.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Skin
{
struct Sprite
{
    const char* resource; // name in VelkAssets
    const char* file;     // file name in resources/
    int width, height;
};

// The twelve images, with the sizes the control table relies on.
const std::vector<Sprite>& sprites();

// Where controls overlap, the covered part of a sprite stays transparent: its
// rightmost `columns` (a later control lies over them) and, for a picture drawn
// over the controls, its top `rows` (it lies over an earlier control).
struct Clear
{
    int columns = 0;
    int rows = 0;
};
Clear clearFor(const juce::String& resource);

// The fonts come from fonts-dejavu-core, read from their files so that every
// machine draws the same pixels. False (with the reason) when they are missing.
bool fontsReady(juce::String& error);

// The image of that resource name; invalid for an unknown name or without fonts.
juce::Image render(const juce::String& resource);

// Internals shared by the drawing files.
constexpr int capWidth = 14;               // a fader cap's visible columns
int capLeft(const juce::String& resource); // its first column in the control
constexpr int tallCapRows = 21;            // rows of a harmonic fader's 24-row thumb that its cap fills
constexpr int tallCapMark = 10;            // the row of the cap's mark
const juce::Colour setAColour(0xffe8a33c), setBColour(0xff4fb8c8); // the two harmonic sets' marks
constexpr float pi = juce::MathConstants<float>::pi;
// Knobs sweep 270 degrees, clockwise from straight up, from 7:30 at the lowest
// value (frame 0) to 4:30 at the highest.
float knobAngle(int frame, int frames);
// A knob's skirt radius in a sprite frame `size` pixels wide; the panel's scale rings it.
float knobBody(float size);
// The point `radius` from c at `angle`, clockwise from straight up.
juce::Point<float> polar(juce::Point<float> c, float radius, float angle);
juce::Font legendFont(float height, bool bold = true);
juce::Image background();
juce::Image knob(int size, int frames);
juce::Image fader(const char* resource);
juce::Image slideThumb();
juce::Image waveList();
juce::Image scopeBackdrop();
juce::Image scopeGrid();
juce::Image scopeBezel();
void clearCovered(juce::Image& image, Clear clear);
} // namespace Skin
