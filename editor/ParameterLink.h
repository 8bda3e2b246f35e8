// A control's tie to one host parameter, in place of the framework's
// attachment: it writes the parameter with the host's gestures and calls back
// with each new value on the message thread. A change on any other thread
// (the audio thread's announcements, a host's automation) only marks the
// link, without allocating or locking; a timer on the message thread passes
// the marked values on. The framework's attachment posts a message from there
// instead, which allocates and takes the message queue's lock.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace Velk
{
class ParameterLink : private juce::AudioProcessorParameter::Listener
{
public:
    // Message thread; `changed` gets the plain value.
    ParameterLink(juce::RangedAudioParameter& parameter, std::function<void(float)> changed);
    ~ParameterLink() override;

    // Calls back with the value now.
    void sendInitialUpdate();
    // Plain values, each written only when it differs from the parameter's.
    void setValueAsCompleteGesture(float plain);
    void setValueAsPartOfGesture(float plain);
    void beginGesture();
    void endGesture();

    // Message thread: calls back every link marked since; the timer's work.
    static void passOnMarked();

private:
    void parameterValueChanged(int, float) override;
    void parameterGestureChanged(int, bool) override {}
    void callBack();

    juce::RangedAudioParameter& parameter;
    std::function<void(float)> changed;
    std::atomic<bool> marked{false};

    JUCE_DECLARE_NON_COPYABLE(ParameterLink)
};
} // namespace Velk
