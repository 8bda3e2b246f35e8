#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace Velk
{
// A host parameter that never holds a value that is not finite: a NaN or an
// infinity handed to it (by a host, a state or our own code) leaves the last
// finite value in place. The framework's float parameter stores whatever it is
// given, and one NaN that reaches the voices fills every delay line with NaN.
class FiniteParameter : public juce::RangedAudioParameter
{
public:
    // stepped: whole-number rows that hosts should see with their steps.
    FiniteParameter(const juce::ParameterID& id, const juce::String& parameterName,
                    juce::NormalisableRange<float> range, float defaultValue,
                    const juce::AudioParameterFloatAttributes& attributes, bool stepped);

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return stepped; }
    juce::String getText(float normalised, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    const juce::NormalisableRange<float> range;
    const float plainDefault;
    const bool stepped;
    std::atomic<float> value;
    std::function<juce::String(float, int)> stringFromValue;
    std::function<float(const juce::String&)> valueFromString;
};
} // namespace Velk
