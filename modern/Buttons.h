// The view's two kinds of button: an action, whose label is asked for at every
// paint, and a row of tabs.
#pragma once

#include "modern/Palette.h"

#include <functional>

namespace Modern
{
class Action : public juce::Component
{
public:
    Action(std::function<juce::String()> label, std::function<void()> onClick);
    ~Action() override;

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    std::function<juce::String()> label; // must be set
    std::function<void()> onClick;       // may be empty
    bool boxed = true;
};

class Tabs : public juce::Component
{
public:
    explicit Tabs(juce::StringArray names);
    ~Tabs() override;

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    std::function<void(int)> onChange; // after every click, with the tab clicked
    juce::StringArray names;           // at least one
    int current = 0;
};
} // namespace Modern
