#include "editor/ProgramSteps.h"

#include "core/PluginProcessor.h"

int Velk::steppedProgram(int count, int current, int step)
{
    if (count <= 0)
        return -1;
    const auto n = (juce::int64)count;
    auto r = ((juce::int64)current + step) % n;
    if (r < 0)
        r += n;
    return (int)r;
}

void Velk::stepProgram(VelkProcessor& processor, int step)
{
    const int next = steppedProgram(processor.getNumPrograms(), processor.getCurrentProgram(), step);
    if (next >= 0)
        processor.setCurrentProgram(next);
}

juce::PopupMenu Velk::programMenu(VelkProcessor& processor, const std::function<juce::String(int)>& itemText)
{
    juce::PopupMenu menu;
    const int current = processor.getCurrentProgram();
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        if (i > 0 && i % programMenuColumn == 0)
            menu.addColumnBreak();
        menu.addItem(i + 1, itemText(i), true, i == current);
    }
    return menu;
}

void Velk::programPicked(VelkProcessor& processor, int result)
{
    if (result >= 1)
        processor.setCurrentProgram(result - 1);
}

namespace
{
// A menu is modal: the framework holds back the pointer's leaving the clicked
// button while it is open, so the button would keep its hover look. Its look
// follows where the pointer is once the menu has gone.
void showPointerLook(juce::Component& c)
{
    const auto at = c.getLocalPoint(nullptr, juce::Desktop::getMousePosition().toFloat());
    const bool over = c.isShowing() && c.reallyContains(at, true);
    if (auto* button = dynamic_cast<juce::Button*>(&c))
        button->setState(over ? juce::Button::buttonOver : juce::Button::buttonNormal);
    else
        c.repaint();
}
} // namespace

void Velk::showMenuFor(juce::Component& owner, juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                       std::function<void(int)> picked)
{
    // What was clicked: the control where the menu opens.
    const auto target = owner.getLocalPoint(nullptr, options.getTargetScreenArea().getCentre());
    juce::Component::SafePointer<juce::Component> clicked(owner.getComponentAt(target));
    menu.showMenuAsync(options,
                       [safe = juce::Component::SafePointer<juce::Component>(&owner), clicked,
                        picked = std::move(picked)](int result)
                       {
                           if (clicked != nullptr && clicked != safe)
                               showPointerLook(*clicked);
                           if (safe != nullptr)
                               picked(result);
                       });
}
