// A host's state stream, read into memory with every size checked, and the
// framework's layout of it checked before the framework's wrapper reads it:
// the instrument's data, then the wrapper's trailer (eight zero bytes, its
// private data, that data's 64-bit size and "JUCEPrivateData").
#pragma once

#include "plugin/Vst3Sdk.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Velk::Vst3
{
// The most a state may hold: the framework's own reader takes no more.
constexpr uint64_t largestState = 100 * 1024 * 1024 - 1;

// All of `stream` from its start, or nothing when it cannot be read, lies
// about what it read or is longer than largestState.
std::optional<std::vector<uint8_t>> readStream(IBStream& stream);

// A state as the framework is handed it, in two streams: the instrument's
// data with an empty trailer, then (once the instrument took that) the
// trailer alone, which holds the Bypass flag; empty when the state's
// private data is, which leaves the flag as it is.
struct CheckedState
{
    std::vector<uint8_t> instrument, trailer;
};

// `bytes` in those two parts when they end in a trailer that fits and holds
// only what the framework writes there, or are an XML blob of the
// framework's alone (as the instrument stores its state); nothing for
// anything else.
std::optional<CheckedState> checkedState(const std::vector<uint8_t>& bytes);

// Writes all of `bytes` to a host's stream, which may take them in pieces;
// false when it fails, takes nothing or claims more than it was given.
bool writeAll(IBStream& stream, const std::vector<uint8_t>& bytes);

// A stream that keeps what the framework writes.
class WriteStream final : public IBStream
{
public:
    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(int64* pos) override;

    std::vector<uint8_t> bytes;
};

// A read-only stream over bytes of ours, for the framework.
class MemoryStream final : public IBStream, public ISizeableStream
{
public:
    explicit MemoryStream(const std::vector<uint8_t>& data) : bytes(data) {}

    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override;
    // It lives on the caller's stack: counting is for the interface's sake.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell(int64* pos) override;
    tresult PLUGIN_API getStreamSize(int64& size) override;
    tresult PLUGIN_API setStreamSize(int64) override { return kResultFalse; }

private:
    const std::vector<uint8_t>& bytes;
    uint64_t position = 0;
};
} // namespace Velk::Vst3
