/*
 * Sends the editor's warnings and questions to one reporter: a file-local Windows reporter that
 * opens the framework's asynchronous alert boxes, or whatever setReporter last installed.
 * reporter() checks for a replacement on every call, so tests can swap theirs in and out at any
 * time.
 */
#include "editor/Alerts.h"

namespace
{
struct Windows : Velk::Alerts::Reporter
{
    void warn(const juce::String& message) override
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Velk", message);
    }

    void ask(const juce::String& question, const juce::String& yes, std::function<void(bool)> answer) override
    {
        juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                         .withIconType(juce::MessageBoxIconType::QuestionIcon)
                                         .withTitle("Velk")
                                         .withMessage(question)
                                         .withButton(yes)
                                         .withButton("Cancel"),
                                     [answer = std::move(answer)](int button) { answer(button == 1); });
    }
};

Velk::Alerts::Reporter* replaced = nullptr;
} // namespace

Velk::Alerts::Reporter& Velk::Alerts::reporter()
{
    static Windows windows;
    return replaced != nullptr ? *replaced : windows;
}

void Velk::Alerts::setReporter(Reporter* replacement)
{
    replaced = replacement;
}
