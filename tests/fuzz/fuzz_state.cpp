// Host state restore (expat's reader included): any blob leaves a consistent
// processor (program in range, 82 finite values per program, finite trims, no
// name that a line break could split, a live tree of 82 valued rows), and its
// state saves and restores to the same blob.

#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelkProcessor processor;
};

VelkProcessor& processor()
{
    static Fixture f;
    return f.processor;
}

void check(VelkProcessor& p)
{
    const int n = p.getNumPrograms();
    const int program = p.getCurrentProgram();
    if (program < 0 || (n > 0 && program >= n) || (n == 0 && program != 0))
        __builtin_trap();
    if (!std::isfinite(p.currentTrim.load()))
        __builtin_trap();
    for (const auto& patch : p.bank.patches)
    {
        if (patch.values.size() != (size_t)Velk::numParams || !(patch.trim >= 0.01f && patch.trim <= 100.0f))
            __builtin_trap();
        for (float v : patch.values)
            if (!std::isfinite(v))
                __builtin_trap();
        if (patch.name.containsAnyOf("\r\n"))
            __builtin_trap();
    }
    for (int row = 0; row < Velk::numParams; ++row)
        if (!std::isfinite(p.rawValues[row]->load()))
            __builtin_trap();
    // The live tree holds every row once, each with a value.
    if (p.parameters.state.getNumChildren() != Velk::numParams)
        __builtin_trap();
    for (const auto& child : p.parameters.state)
        if (!child.hasProperty("value"))
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (size_t)std::numeric_limits<int>::max())
        return 0;
    auto& p = processor();
    p.selectFactoryBank(0);
    p.classicView = false;

    p.setStateInformation(data, (int)size);
    check(p);

    // From the second round on, saving and restoring changes nothing.
    juce::MemoryBlock first, second, third;
    p.getStateInformation(first);
    p.setStateInformation(first.getData(), (int)first.getSize());
    p.getStateInformation(second);
    p.setStateInformation(second.getData(), (int)second.getSize());
    check(p);
    p.getStateInformation(third);
    if (second != third)
        __builtin_trap();
    return 0;
}
