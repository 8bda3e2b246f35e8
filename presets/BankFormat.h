#pragma once

#include "presets/Banks.h"

#include <juce_core/juce_core.h>

#include <cstddef>

// The .fxb bank file: a VST 2 bank header around a SynthEdit chunk with the
// 74 inherited parameters, followed by a block with the added ones.
namespace Velk
{
// Files larger than this are not banks and are not read.
constexpr juce::int64 maxBankFileBytes = 64 * 1024 * 1024;

// Most programs a bank may hold. Every bank this many programs long, written
// with the longest names, still fits in maxBankFileBytes.
constexpr int maxBankPrograms = 65536;

namespace BankMessages
{
constexpr const char* couldNotRead = "Could not read the file.";
constexpr const char* empty = "The file is empty.";
constexpr const char* headerCut = "The file ends inside the bank's header.";
constexpr const char* textFile = "This is a text file, not a SynthEdit chunk bank.";
constexpr const char* notChunkBank = "This is not a SynthEdit chunk bank.";
constexpr const char* parameterListDamaged = "The bank's parameter list is damaged.";
constexpr const char* namesDamaged = "The bank's program names are damaged.";
constexpr const char* endsEarly = "The bank ends early.";
} // namespace BankMessages

// Parses the bytes of a bank file. On success fills `bank` (named `name`, every
// program with 82 values and the trim 1.0) and returns true; otherwise sets
// `error` to the message and leaves `bank` alone.
bool readBank(const void* data, size_t size, const juce::String& name, Bank& bank, juce::String& error);

// The message that shows a failed read of `file`: it names the file and keeps
// the reader's reason.
juce::String bankLoadMessage(const juce::File& file, const juce::String& reason);

// The bytes of a bank file holding `bank`; `currentProgram` goes into the header.
juce::MemoryBlock writeBank(const Bank& bank, int currentProgram);

// A program's value of a row as it is written and played: the row's default
// where the program lacks the row or holds a number that is not finite.
float patchValue(const Patch& patch, int row);

// The SynthEdit handle of an inherited row (0..73), taken from its id.
juce::uint32 handleOfRow(int row);
} // namespace Velk
