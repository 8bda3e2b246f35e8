/*
 * Keeps the plain value in an atomic and converts it through the range whenever the host reads or
 * writes the normalised 0..1 form; values that are not finite never replace it.
 */
#include "core/FiniteParameter.h"

#include <cmath>

namespace Velk
{
FiniteParameter::FiniteParameter(const juce::ParameterID& id, const juce::String& parameterName,
                                 juce::NormalisableRange<float> r, float defaultValue,
                                 const juce::AudioParameterFloatAttributes& attributes, bool isStepped)
    : juce::RangedAudioParameter(id, parameterName, attributes.getAudioProcessorParameterWithIDAttributes()),
      range(r), plainDefault(r.snapToLegalValue(defaultValue)), stepped(isStepped), value(plainDefault),
      stringFromValue(attributes.getStringFromValueFunction()),
      valueFromString(attributes.getValueFromStringFunction())
{
    // Without formatters from the attributes, the text shows two decimals (0.5 as "0.50") and is
    // read back as a plain float.
    if (stringFromValue == nullptr)
        stringFromValue = [](float v, int) { return juce::String(v, 2); };
    if (valueFromString == nullptr)
        valueFromString = [](const juce::String& text) { return text.getFloatValue(); };
}

float FiniteParameter::getValue() const
{
    return convertTo0to1(value.load());
}

void FiniteParameter::setValue(float newValue)
{
    if (!std::isfinite(newValue))
        return;
    // Clamping first stores the range's end for a host value such as 1.3.
    value.store(convertFrom0to1(juce::jlimit(0.0f, 1.0f, newValue)));
}

float FiniteParameter::getDefaultValue() const
{
    return convertTo0to1(plainDefault);
}

int FiniteParameter::getNumSteps() const
{
    // A continuous parameter reports the framework's default step count, not the range's own.
    return stepped ? juce::RangedAudioParameter::getNumSteps()
                   : juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String FiniteParameter::getText(float normalised, int maximumLength) const
{
    // A host may ask for the text of any number, NaN included.
    const float n = std::isfinite(normalised) ? juce::jlimit(0.0f, 1.0f, normalised) : getValue();
    return stringFromValue(convertFrom0to1(n), maximumLength);
}

float FiniteParameter::getValueForText(const juce::String& text) const
{
    const float v = valueFromString(text);
    // Text that reads as NaN or infinity gives the current value, so nothing changes.
    return std::isfinite(v) ? convertTo0to1(v) : getValue();
}
} // namespace Velk
