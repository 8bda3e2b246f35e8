// The base of every modern control that edits one host parameter: it holds the
// parameter and the attachment through which every value is written, and
// repaints whenever the parameter changes.
#pragma once

#include "core/PluginProcessor.h"
#include "editor/ParameterLink.h"
#include "modern/Palette.h"

#include <memory>

namespace Modern
{
class Bound : public juce::Component, public juce::SettableTooltipClient
{
public:
    ~Bound() override;

    juce::Colour colour;
    const int row;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<Velk::ParameterLink> attachment;
    bool dragging = false; // a drag holds an open change gesture

protected:
    // Made only through its kinds; row is 0 to 81.
    Bound(VelkProcessor& processor, int row);

    // The parameter's plain value.
    float plainValue() const { return parameter->convertFrom0to1(parameter->getValue()); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Bound)
};
} // namespace Modern
