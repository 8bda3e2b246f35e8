// The editor's messages to the user. They go through a reporter that tests
// replace, since alert windows need a display.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Velk::Alerts
{
struct Reporter
{
    virtual ~Reporter() = default;
    // A warning titled "Velk".
    virtual void warn(const juce::String& message) = 0;
    // A question titled "Velk" with the buttons `yes` and "Cancel"; `answer`
    // runs later with true for `yes`.
    virtual void ask(const juce::String& question, const juce::String& yes,
                     std::function<void(bool)> answer) = 0;
};

// The reporter in use: the framework's alert windows unless replaced.
Reporter& reporter();

// Replaces the reporter (not owned); nullptr brings back the windows.
void setReporter(Reporter* replacement);
} // namespace Velk::Alerts
