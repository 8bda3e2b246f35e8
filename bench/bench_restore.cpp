// Restoring a host state that carries a large bank: the time a host's thread
// spends when a project opens.

#include "Registry.h"

#include "core/PluginProcessor.h"

#include <cstdio>

namespace
{
// 32 characters, none of them Latin: each travels as a numeric reference.
juce::String nonLatinName(int i)
{
    juce::String name;
    for (int k = 0; k < 32; ++k)
        name << juce::String::charToString((juce::juce_wchar)(0x0410 + (i + k) % 32 + (k % 2) * 0x2E00));
    return name;
}

void restoreLargeState()
{
    constexpr int programs = 10000;
    VelkProcessor source;
    const auto first = source.bank.patches.front();
    source.bank.patches.assign(programs, first);
    for (int i = 0; i < programs; ++i)
        source.bank.patches[(size_t)i].name = nonLatinName(i);
    source.changeProgramName(0, nonLatinName(0)); // the bank travels in the state

    juce::MemoryBlock blob;
    source.getStateInformation(blob);
    VelkProcessor target;
    const auto ms =
        Bench::millisecondsOf(5, [&] { target.setStateInformation(blob.getData(), (int)blob.getSize()); });
    std::printf(
        "restore  state of %d programs with non-Latin names (%.1f MB)  %8.1f ms (best of 5, median %.1f ms)"
        "  %s\n",
        programs, (double)blob.getSize() / 1e6, ms.front(), ms[ms.size() / 2],
        target.getNumPrograms() == programs ? "all programs back" : "PROGRAMS LOST");
}

const Bench::Register restore("restore", restoreLargeState);
} // namespace
