// Patch reader: any file leaves the live values finite and in range, and a
// patch saved after it loads back to the same values.

#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>

namespace
{
// Built once per process and shared by every input: JUCE's setup, one processor, and two file
// paths chosen at construction. The destructor removes both files at exit.
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelkProcessor processor;
    juce::File input = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getNonexistentChildFile("velk_fuzz_patch", ".velkpatch");
    juce::File output = input.withFileExtension("out");
    ~Fixture()
    {
        input.deleteFile();
        output.deleteFile();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& f = fixture();
    auto& p = f.processor;
    // Back to the first factory bank before each input, so nothing the previous input loaded
    // carries over.
    p.selectFactoryBank(0);

    // The input goes to disk because the loader reads a file.
    f.input.replaceWithData(data, size);
    p.loadPatchFile(f.input);

    float live[Velk::numParams];
    for (int row = 0; row < Velk::numParams; ++row)
    {
        const auto& def = Velk::paramDef(row);
        live[row] = p.rawValues[row]->load();
        // Written as a negated range test so that NaN, which fails every comparison, traps too.
        if (!(live[row] >= def.minValue && live[row] <= def.maxValue))
            __builtin_trap();
    }
    // The first program's name must be at most 32 characters after any load.
    if (p.getProgramName(0).length() > 32)
        __builtin_trap();

    // Save, reset, reload: each value must come back within 1e-4 of what the fuzzed load left.
    p.savePatchFile(f.output);
    p.selectFactoryBank(0);
    p.loadPatchFile(f.output);
    for (int row = 0; row < Velk::numParams; ++row)
        if (std::abs(p.rawValues[row]->load() - live[row]) > 1e-4f)
            __builtin_trap();
    return 0;
}
