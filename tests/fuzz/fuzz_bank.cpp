// Bank reader: any bytes either give one of the messages or a bank of 82
// finite values per program that writes and reads back the same.

#include "core/Params.h"
#include "presets/BankFormat.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// libFuzzer calls this once per input; each broken rule ends in __builtin_trap, which the fuzzer
// records as a crash, and every other path returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Velk::Bank bank;
    juce::String error;
    // A rejected input must come with a message and must leave the bank without patches.
    if (!Velk::readBank(data, size, "Fuzz", bank, error))
    {
        if (error.isEmpty() || !bank.patches.empty())
            __builtin_trap();
        return 0;
    }
    // A bank that reads must hold at most maxBankPrograms patches.
    if ((int)bank.patches.size() > Velk::maxBankPrograms)
        __builtin_trap();
    for (const auto& patch : bank.patches)
    {
        // The reader must give each patch exactly numParams values and a trim of exactly 1.
        if (patch.values.size() != (size_t)Velk::numParams || patch.trim != 1.0f)
            __builtin_trap();
        for (float v : patch.values)
            if (!std::isfinite(v))
                __builtin_trap();
    }

    const auto bytes = Velk::writeBank(bank, 0);
    Velk::Bank again;
    if (!Velk::readBank(bytes.getData(), bytes.getSize(), "Fuzz", again, error) ||
        again.patches.size() != bank.patches.size())
        __builtin_trap();
    // The LFO wave row is the one row not compared after the round trip, and a name only has to be
    // a prefix of the one first read, so the written name may be shorter.
    const int lfoWave = Velk::ids()[Velk::Role::lfoWave];
    for (size_t p = 0; p < bank.patches.size(); ++p)
    {
        if (!bank.patches[p].name.startsWith(again.patches[p].name))
            __builtin_trap();
        for (int row = 0; row < Velk::numParams; ++row)
            if (row != lfoWave && again.patches[p].values[(size_t)row] != bank.patches[p].values[(size_t)row])
                __builtin_trap();
    }
    return 0;
}
