// Random changes and their undo: every change goes into the current program,
// and the program as it was before is kept, up to the newest 30.
#include "core/PluginProcessor.h"
#include "modern/Panel.h"
#include "randomise/Randomise.h"

namespace Modern
{
std::vector<float> Panel::liveValues() const
{
    std::vector<float> v((size_t)Velk::numParams);
    for (int row = 0; row < Velk::numParams; ++row)
        v[(size_t)row] = processor.rawValues[row]->load();
    return v;
}

void Panel::randomise(Generator generator, bool keepName)
{
    // On Linux the cursor only changes once an event pass has run, so the
    // generator, which can take a while, starts one pass later.
    juce::MouseCursor::showWaitCursor();
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<Panel>(this), generator = std::move(generator), keepName]
        {
            if (safe != nullptr)
            {
                const auto result = generator();
                if (safe != nullptr)
                    safe->takeRandom(result, keepName);
            }
            juce::MouseCursor::hideWaitCursor();
        });
}

void Panel::takeRandom(const Velk::Randomise::Result& result, bool keepName)
{
    const int c = processor.getCurrentProgram();
    Earlier before;
    before.values = liveValues();
    before.name = processor.getProgramName(c);
    before.trim = processor.currentTrim.load();
    before.program = c;
    history.push_back(std::move(before));
    if (history.size() > historyLimit)
        history.erase(history.begin());

    Velk::Randomise::apply(processor, result.values);
    processor.storeCurrent(keepName ? processor.getProgramName(c) : result.name, result.trim);
    for (auto* child : children)
        child->repaint();
}

void Panel::undo()
{
    if (history.empty())
        return;
    const auto e = history.back();
    history.pop_back();
    if (processor.getCurrentProgram() != e.program)
        processor.setCurrentProgram(e.program);
    Velk::Randomise::apply(processor, e.values);
    processor.storeCurrent(e.name, e.trim);
    for (auto* child : children)
        child->repaint();
}
} // namespace Modern
