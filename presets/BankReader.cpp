#include "core/Params.h"
#include "presets/BankFormat.h"
#include "presets/Untrusted.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace Velk
{
namespace
{
// All positions and sizes are 64-bit: no count from the file can wrap a check.
using u64 = juce::uint64;

juce::uint32 le32(const juce::uint8* p)
{
    return (juce::uint32)p[0] | ((juce::uint32)p[1] << 8) | ((juce::uint32)p[2] << 16) |
           ((juce::uint32)p[3] << 24);
}

juce::int32 le32s(const juce::uint8* p)
{
    juce::int32 v;
    const juce::uint32 u = le32(p);
    std::memcpy(&v, &u, 4);
    return v;
}

unsigned le16(const juce::uint8* p)
{
    return (unsigned)p[0] | ((unsigned)p[1] << 8);
}

// True when the start of the data holds no control character but blanks and
// line ends: a text file given a bank's name.
bool looksLikeText(const juce::uint8* d, size_t size)
{
    for (size_t i = 0; i < std::min<size_t>(size, 4096); ++i)
        if ((d[i] < 0x20 && d[i] != '\t' && d[i] != '\n' && d[i] != '\r' && d[i] != '\f') || d[i] == 0x7f)
            return false;
    return true;
}

// Where one table row's values are in the data.
struct Source
{
    bool present = false;
    bool isFloat = false;
    u64 count = 0;
    u64 offset = 0;
};

// Sorted (handle, row) pairs of the 74 inherited rows.
const std::vector<std::pair<juce::uint32, int>>& rowsByHandle()
{
    static const auto table = []
    {
        std::vector<std::pair<juce::uint32, int>> t;
        for (int row = 0; row < numInheritedParams; ++row)
            t.emplace_back(handleOfRow(row), row);
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

int rowOfHandle(juce::uint32 handle)
{
    const auto& t = rowsByHandle();
    const auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(handle, -1));
    return (it != t.end() && it->first == handle) ? it->second : -1;
}

int extraRowOfId(const juce::String& id)
{
    for (int e = 0; e < numExtraParams; ++e)
        if (id == extraDefs[e].id)
            return e;
    return -1;
}

// A name of L UTF-16 units: pairs join, a lone surrogate becomes U+FFFD and a
// unit 0 ends the name.
juce::String decodeName(const juce::uint8* text, u64 units)
{
    std::vector<juce::juce_wchar> chars;
    chars.reserve((size_t)units + 1);
    for (u64 i = 0; i < units; ++i)
    {
        const unsigned u = le16(text + 2 * i);
        if (u == 0)
            break;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units)
        {
            const unsigned next = le16(text + 2 * (i + 1));
            if (next >= 0xDC00 && next < 0xE000)
            {
                chars.push_back((juce::juce_wchar)(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00)));
                ++i;
                continue;
            }
        }
        chars.push_back((u >= 0xD800 && u < 0xE000) ? (juce::juce_wchar)0xFFFD : (juce::juce_wchar)u);
    }
    chars.push_back(0);
    return juce::String(juce::CharPointer_UTF32(chars.data()));
}

float readValue(const juce::uint8* d, const Source& source, u64 index, float fallback)
{
    const juce::uint32 bits = le32(d + source.offset + 4 * index);
    if (!source.isFloat)
    {
        juce::int32 whole;
        std::memcpy(&whole, &bits, 4);
        return (float)whole;
    }
    float v;
    std::memcpy(&v, &bits, 4);
    return std::isfinite(v) ? v : fallback;
}
} // namespace

juce::uint32 handleOfRow(int row)
{
    return (juce::uint32)juce::String(paramDefs[row].id).substring(1).getHexValue64();
}

bool readBank(const void* data, size_t size, const juce::String& name, Bank& result, juce::String& error)
{
    const auto* d = static_cast<const juce::uint8*>(data);
    const u64 n = size;
    auto fail = [&error](const char* message)
    {
        error = message;
        return false;
    };

    if (n == 0)
        return fail(BankMessages::empty);
    if (d == nullptr)
        return fail(BankMessages::couldNotRead);
    if (n < 172 && std::memcmp(d, "CcnK", std::min<size_t>(4, size)) == 0)
        return fail(BankMessages::headerCut);
    if (n < 172 || std::memcmp(d, "CcnK", 4) != 0 || std::memcmp(d + 8, "FBCh", 4) != 0)
        return fail(looksLikeText(d, size) ? BankMessages::textFile : BankMessages::notChunkBank);

    const u64 numHandles = le32(d + 164);
    if (numHandles == 0 || numHandles > 1024 || n < 172 + 4 * numHandles)
        return fail(BankMessages::parameterListDamaged);

    // The program count is signed: a count of 2^31 or more means no programs.
    const juce::int32 count = le32s(d + 168 + 4 * numHandles);
    const u64 numPrograms = count > 0 ? (u64)count : 0;
    u64 pos = 172 + 4 * numHandles;

    Bank bank;
    bank.name = name;
    // Each name takes at least 4 bytes, so the data backs this reservation.
    bank.patches.reserve((size_t)std::min<u64>({numPrograms, (n - pos) / 4, (u64)maxBankPrograms}));

    for (u64 p = 0; p < numPrograms; ++p)
    {
        if (pos > n || n - pos < 4 || d[pos] != 0xFF || d[pos + 1] != 0xFE || d[pos + 2] != 0xFF)
            return fail(BankMessages::namesDamaged);
        u64 units = d[pos + 3];
        u64 text = pos + 4;
        if (units == 255)
        {
            if (n - text < 2)
                return fail(BankMessages::endsEarly);
            units = le16(d + text);
            text += 2;
        }
        if (n - text < 2 * units)
            return fail(BankMessages::endsEarly);
        // Past the limit the names are still checked, so that a damaged file
        // keeps its own message.
        if (p < (u64)maxBankPrograms)
        {
            Patch patch;
            patch.name = decodeName(d + text, units);
            bank.patches.push_back(std::move(patch));
        }
        pos = text + 2 * units;
    }
    if (numPrograms > (u64)maxBankPrograms)
        return fail(BankMessages::namesDamaged);

    // Only the table's own handles are kept, and only where their values lie.
    std::array<Source, numInheritedParams> sources{};
    for (u64 i = 0; i < numHandles; ++i)
    {
        if (pos > n || n - pos < 8)
            return fail(BankMessages::endsEarly);
        const juce::uint32 type = le32(d + pos);
        const juce::int32 valueCount = le32s(d + pos + 4);
        if (valueCount < 0 || n - pos < 16 + 4 * (u64)valueCount)
            return fail(BankMessages::endsEarly);

        const int row = rowOfHandle(le32(d + 168 + 4 * i));
        if (row >= 0)
            sources[(size_t)row] = {true, type == 6, (u64)valueCount, pos + 8};

        // Trailer and marker are skipped unread; the length byte's text is
        // skipped unchecked, the next check catches an overrun.
        const u64 textLength = d[pos + 15 + 4 * (u64)valueCount];
        pos += 16 + 4 * (u64)valueCount + 2 * textLength;
    }

    int matched = 0;
    for (const auto& source : sources)
        matched += source.present ? 1 : 0;
    if (matched < 37)
    {
        error = "This bank is for a different plugin (" + juce::String(matched) + " of " +
                juce::String(numInheritedParams) + " Velk parameters).";
        return false;
    }

    // The extras block; damage ends it quietly, keeping what was read.
    std::array<Source, numExtraParams> extras{};
    u64 x = std::max<u64>(pos, 160);
    if (x <= n && n - x >= 12 && std::memcmp(d + x, "VLE1", 4) == 0)
    {
        const juce::int32 entries = le32s(d + x + 4);
        const juce::int32 perEntry = le32s(d + x + 8);
        const u64 valueCount = perEntry > 0 ? (u64)perEntry : 0;
        x += 12;
        for (juce::int64 e = 0; e < entries; ++e)
        {
            if (n - x < 4)
                break;
            const u64 idLength = le32(d + x);
            if (idLength == 0 || idLength > 64 || n - x - 4 < idLength + 4 * valueCount)
                break;
            const auto* id = reinterpret_cast<const char*>(d + x + 4);
            const int extra = extraRowOfId(stringFromUtf8(id, (size_t)idLength));
            if (extra >= 0)
                extras[(size_t)extra] = {true, true, valueCount, x + 4 + idLength};
            x += 4 + idLength + 4 * valueCount;
        }
    }

    const u64 programs = bank.patches.size();
    for (u64 p = 0; p < programs; ++p)
    {
        auto& values = bank.patches[(size_t)p].values;
        values.resize(numParams);
        for (int k = 0; k < numInheritedParams; ++k)
        {
            const auto& def = paramDefs[k];
            const auto& source = sources[(size_t)k];
            float v = def.defaultValue;
            if (source.present)
            {
                // A full record gives each program its own value; any other
                // non-empty one leaves its last value in every program.
                if (source.count == numPrograms)
                    v = readValue(d, source, p, def.defaultValue);
                else if (source.count == 0)
                    v = 0.0f;
                else
                    v = readValue(d, source, source.count - 1, def.defaultValue);
            }
            values[(size_t)k] = v;
        }
        for (int e = 0; e < numExtraParams; ++e)
        {
            const auto& def = extraDefs[e];
            const auto& source = extras[(size_t)e];
            float v = def.defaultValue;
            if (source.present && source.count > p)
            {
                const float read = readValue(d, source, p, std::numeric_limits<float>::quiet_NaN());
                if (std::isfinite(read))
                    v = juce::jlimit(def.minValue, def.maxValue, read);
            }
            values[(size_t)(numInheritedParams + e)] = v;
        }
    }

    result = std::move(bank);
    return true;
}
} // namespace Velk
