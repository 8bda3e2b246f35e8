// A rotary control: a 270-degree arc lit from the start (or from 0 for a range
// around 0), a pointer, the value and a caption. Dragged vertically, stepped
// with the wheel, double-clicked back to its default.
#pragma once

#include "modern/Bound.h"

namespace Modern
{
class Knob : public Bound
{
public:
    Knob(VelkProcessor& processor, int row, juce::String caption);
    ~Knob() override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;

    juce::String label;
    bool bipolar = false;
    float dragStartValue = 0.0f;
};

// The text a knob on `row` shows for the plain value v.
juce::String knobText(int row, float v);
} // namespace Modern
