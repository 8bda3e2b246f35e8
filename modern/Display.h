// A child that paints through a drawing function and lets every click through
// to what lies under it.
#pragma once

#include "modern/Palette.h"

#include <functional>

namespace Modern
{
class Display : public juce::Component
{
public:
    using Draw = std::function<void(juce::Graphics&, juce::Rectangle<float>)>;

    explicit Display(Draw draw); // must be set
    ~Display() override;

    void paint(juce::Graphics&) override;

    Draw draw;
};
} // namespace Modern
