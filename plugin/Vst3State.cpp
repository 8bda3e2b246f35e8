/*
 * Reads, checks and writes the state streams the framework's wrapper exchanges with the host.
 * readStream copies a host stream into memory under a size cap. checkedState splits those bytes
 * into the instrument's XML blob and the wrapper's trailer, parsing the trailer's private data
 * with PrivateData first. writeAll pushes bytes to a host stream over as many writes as it takes.
 * WriteStream collects what the framework writes, and MemoryStream serves our bytes back as a
 * read-only, seekable stream; it holds only a reference, so its vector must outlive it.
 */
#include "plugin/Vst3State.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace Velk::Vst3
{
namespace
{
constexpr std::string_view trailerId = "JUCEPrivateData";
// These are the trailer's 64-bit size field and the eight zero bytes that precede the private
// data.
constexpr uint64_t sizeField = 8, zeroField = 8;
constexpr uint64_t chunk = 64 * 1024;

// Builds a value least significant byte first: the bytes 0x01 then 0x02 give 0x0201. Callers read
// four or eight bytes.
uint64_t littleEndian(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The framework's XML blob ("VC2!", the text's length, the text, a zero),
// filling `n` bytes exactly.
bool isXmlBlob(const uint8_t* p, uint64_t n)
{
    // The marker and length field take 8 bytes and the final zero one more, so a blob whose text
    // is 3 bytes fills exactly 12.
    return n >= 9 && std::memcmp(p, "VC2!", 4) == 0 && littleEndian(p + 4, 4) + 9 == n && p[n - 1] == 0;
}

// Reads the private data as the framework's ValueTree writer lays it out,
// in the forms it writes alone: a tree of the trailer's type, at most one
// property, "Bypass", a boolean, and no children.
class PrivateData
{
public:
    PrivateData(const uint8_t* data, uint64_t size) : p(data), n(size) {}

    // Each reader fails on a short or malformed field. Acceptance also needs the last field to end
    // exactly at n, so any trailing byte is refused.
    bool valid()
    {
        std::string_view type, name;
        int64_t numProperties = 0, numChildren = 0;
        if (!text(type) || type != trailerId || !compressed(numProperties) || numProperties < 0 ||
            numProperties > 1)
            return false;
        if (numProperties == 1)
        {
            int64_t valueSize = 0;
            uint8_t marker = 0;
            // The framework's markers for true and false.
            if (!text(name) || name != "Bypass" || !compressed(valueSize) || valueSize != 1 ||
                !byte(marker) || (marker != 2 && marker != 3))
                return false;
        }
        return compressed(numChildren) && numChildren == 0 && at == n;
    }

private:
    bool byte(uint8_t& b)
    {
        if (at >= n)
            return false;
        b = p[at++];
        return true;
    }

    // Reads a zero-terminated string at at and moves past its zero; it fails when no zero remains
    // before n.
    bool text(std::string_view& s)
    {
        const auto* end = static_cast<const uint8_t*>(std::memchr(p + at, 0, (size_t)(n - at)));
        if (end == nullptr)
            return false;
        s = {reinterpret_cast<const char*>(p + at), (size_t)(end - (p + at))};
        at = (uint64_t)(end - p) + 1;
        return true;
    }

    // The framework's compressed integer, in the shortest form, which is
    // the one it writes.
    bool compressed(int64_t& v)
    {
        uint8_t head = 0;
        if (!byte(head))
            return false;
        // The low seven bits give the byte count and the top bit the sign. A count of zero stands
        // for the value 0 and is accepted only as a head of exactly 0.
        const int numBytes = head & 0x7f;
        if (numBytes > 4 || (uint64_t)numBytes > n - at || (numBytes == 0 && head != 0))
            return false;
        const uint64_t magnitude = littleEndian(p + at, numBytes);
        at += (uint64_t)numBytes;
        // A zero top byte would fit in fewer bytes, so it is not the shortest form. Head 0x02 with
        // bytes 0x05 0x00 is refused, while head 0x01 with 0x05 reads 5.
        if (numBytes > 0 && p[at - 1] == 0)
            return false;
        v = (head & 0x80) != 0 ? -(int64_t)magnitude : (int64_t)magnitude;
        return true;
    }

    const uint8_t* p;
    uint64_t n, at = 0;
};
} // namespace

std::optional<std::vector<uint8_t>> readStream(IBStream& stream)
{
    // The stream is read from its start wherever its position was left.
    if (stream.seek(0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return std::nullopt;
    std::vector<uint8_t> bytes, piece(chunk);
    for (;;)
    {
        // One more byte than a state may hold shows that it is longer.
        const uint64_t ask = std::min<uint64_t>(chunk, largestState + 1 - bytes.size());
        int32 got = 0;
        const auto status = stream.read(piece.data(), (int32)ask, &got);
        // A count that is negative or larger than requested is refused rather than used to copy.
        if (got < 0 || (uint64_t)got > ask)
            return std::nullopt;
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + got);
        if (bytes.size() > largestState)
            return std::nullopt;
        // A failed status or an empty read ends the loop, keeping what was read. A short read that
        // succeeds goes on asking.
        if (status != kResultTrue || got == 0)
            break;
    }
    return bytes;
}

std::optional<CheckedState> checkedState(const std::vector<uint8_t>& bytes)
{
    const uint8_t* p = bytes.data();
    const uint64_t n = bytes.size();
    const uint64_t tail = trailerId.size() + sizeField;
    uint64_t instrumentSize = n;
    CheckedState checked;
    // Only bytes that end in the trailer's id are split, and they must be long enough for the id,
    // the size field and the zeros.
    if (n >= tail + zeroField &&
        std::memcmp(p + n - trailerId.size(), trailerId.data(), trailerId.size()) == 0)
    {
        const uint64_t privateSize = littleEndian(p + n - tail, 8);
        // The trailer must fit, in 64 bits: its size is the host's number.
        if (privateSize > n - tail - zeroField)
            return std::nullopt;
        // With n = 100 and a private size of 10, tail is 23, so the private data starts at 67, the
        // instrument's data ends at 59, and the zeros fill 59..66.
        const uint64_t privateStart = n - tail - privateSize;
        instrumentSize = privateStart - zeroField;
        // The zeros must be zero, and what precedes them must be exactly one XML blob.
        if (littleEndian(p + instrumentSize, 8) != 0 || !isXmlBlob(p, instrumentSize))
            return std::nullopt;
        // Empty private data has nothing to parse.
        if (privateSize > 0 && !PrivateData(p + privateStart, privateSize).valid())
            return std::nullopt;
        // The trailer is kept from the zeros to the end, and only when it carries private data.
        if (privateSize > 0)
            checked.trailer.assign(bytes.begin() + (std::ptrdiff_t)instrumentSize, bytes.end());
    }
    else if (!isXmlBlob(p, n))
        return std::nullopt;
    // The framework's reader takes the end of any stream for its trailer:
    // an empty one leaves it the blob as it is.
    checked.instrument.assign(p, p + instrumentSize);
    // An empty trailer is appended to the instrument's part: sixteen zeros, then the id. A 12-byte
    // blob becomes 12 + 16 + 15 = 43 bytes.
    checked.instrument.resize((size_t)(instrumentSize + zeroField + sizeField), 0);
    checked.instrument.insert(checked.instrument.end(), trailerId.begin(), trailerId.end());
    return checked;
}

bool writeAll(IBStream& stream, const std::vector<uint8_t>& bytes)
{
    uint64_t done = 0;
    while (done < bytes.size())
    {
        // Each write asks for at most INT32_MAX, because a stream's count is an int32.
        const auto ask = (int32)std::min<uint64_t>(bytes.size() - done, INT32_MAX);
        int32 written = 0;
        const auto status = stream.write(const_cast<uint8_t*>(bytes.data() + done), ask, &written);
        // Each step must take something and no more than asked, so the loop always advances and
        // never passes the end.
        if (status != kResultTrue || written <= 0 || written > ask)
            return false;
        done += (uint64_t)written;
    }
    return true;
}

tresult PLUGIN_API WriteStream::queryInterface(const TUID asked, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = same(asked, FUnknown::iid) || same(asked, IBStream::iid) ? this : nullptr;
    return *obj != nullptr ? kResultOk : kNoInterface;
}

tresult PLUGIN_API WriteStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;
    const auto* p = static_cast<const uint8_t*>(buffer);
    // Appends, so writes only ever extend the stream.
    bytes.insert(bytes.end(), p, p + numBytes);
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultTrue;
}

tresult PLUGIN_API WriteStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = (int64)bytes.size();
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::queryInterface(const TUID asked, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // Each interface is cast to its own base, because the two bases sit at different addresses in
    // the object.
    if (same(asked, FUnknown::iid) || same(asked, IBStream::iid))
        *obj = static_cast<IBStream*>(this);
    else if (same(asked, ISizeableStream::iid))
        *obj = static_cast<ISizeableStream*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    // Capped at the bytes left, so a read at the end gives 0 bytes with kResultTrue.
    const uint64_t count = std::min((uint64_t)numBytes, (uint64_t)bytes.size() - position);
    if (count > 0)
        std::memcpy(buffer, bytes.data() + position, (size_t)count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = (int32)count;
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    const auto size = (int64)bytes.size();
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = (int64)position;
    else if (mode == kIBSeekEnd)
        base = size;
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // The end itself is a valid target, but nothing before 0 or past it. With 10 bytes at position
    // 4, kIBSeekCur by -5 is refused and +6 moves to 10.
    if (pos < -base || pos > size - base)
        return kResultFalse;
    position = (uint64_t)(base + pos);
    if (result != nullptr)
        *result = (int64)position;
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = (int64)position;
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::getStreamSize(int64& size)
{
    size = (int64)bytes.size();
    return kResultTrue;
}
} // namespace Velk::Vst3
