/*
 * Turns a bank into the bytes of a bank file. It writes a big-endian header of tags, sizes, the
 * program count and the current program, then a little-endian chunk, then a trailer. The chunk
 * holds the handles of the inherited rows, each program's name as UTF-16 units, and one value list
 * per inherited row. The trailer carries the extra rows by id. patchValue supplies every value
 * written.
 */
#include "core/Params.h"
#include "presets/BankFormat.h"
#include "presets/Untrusted.h"

#include <cstring>
#include <vector>

namespace Velk
{
namespace
{
constexpr int chunkMagic = 852174; // bytes CE 00 0D 00
// Each name's unit count goes out as a single byte, so names are cut below 256 units.
constexpr size_t maxNameUnits = 254;

// The name as UTF-16 units, cut to 254 without splitting a pair.
std::vector<juce::uint16> nameUnits(const juce::String& name)
{
    std::vector<juce::uint16> units;
    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        auto c = (juce::uint32)p.getAndAdvance();
        if (c > 0x10FFFF)
            c = 0xFFFD;
        if (c >= 0x10000)
        {
            c -= 0x10000;
            units.push_back((juce::uint16)(0xD800 + (c >> 10)));
            units.push_back((juce::uint16)(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            units.push_back((juce::uint16)c);
        }
        if (units.size() > maxNameUnits)
            break;
    }
    if (units.size() > maxNameUnits)
    {
        // Example: 253 plain characters followed by U+1F600 give D83D at unit 253 and DE00 at unit
        // 254. A cut at 254 would keep a lone D83D, so the name ends at 253 units instead.
        const bool splitsPair = units[maxNameUnits - 1] >= 0xD800 && units[maxNameUnits - 1] < 0xDC00 &&
                                units[maxNameUnits] >= 0xDC00 && units[maxNameUnits] < 0xE000;
        units.resize(splitsPair ? maxNameUnits - 1 : maxNameUnits);
    }
    return units;
}

void writeEmptyString(juce::OutputStream& out)
{
    out.writeByte((char)0xFF);
    out.writeByte((char)0xFE);
    out.writeByte((char)0xFF);
    out.writeByte(0);
}
} // namespace

float patchValue(const Patch& patch, int row)
{
    const float fallback = paramDef(row).defaultValue;
    // A row past the end of the patch's values gives the row's default.
    return (size_t)row < patch.values.size() ? finiteOr(patch.values[(size_t)row], fallback) : fallback;
}

juce::MemoryBlock writeBank(const Bank& bank, int currentProgram)
{
    const int count = (int)bank.patches.size();

    juce::MemoryOutputStream chunk;
    chunk.writeInt(chunkMagic);
    chunk.writeInt(numInheritedParams);
    for (int row = 0; row < numInheritedParams; ++row)
        chunk.writeInt((int)handleOfRow(row));
    chunk.writeInt(count);

    for (const auto& patch : bank.patches)
    {
        const auto units = nameUnits(patch.name);
        chunk.writeByte((char)0xFF);
        chunk.writeByte((char)0xFE);
        chunk.writeByte((char)0xFF);
        chunk.writeByte((char)units.size());
        for (auto unit : units)
            chunk.writeShort((short)unit);
    }

    for (int row = 0; row < numInheritedParams; ++row)
    {
        const bool isChoice = paramDefs[row].isChoice != 0;
        // Choice rows carry rounded integers and the other rows floats. Each list is led by a code
        // and the program count and is closed by -1 and an empty string.
        chunk.writeInt(isChoice ? 0 : 6);
        chunk.writeInt(count);
        for (const auto& patch : bank.patches)
        {
            if (isChoice)
                chunk.writeInt(juce::roundToInt(patchValue(patch, row)));
            else
                chunk.writeFloat(patchValue(patch, row));
        }
        chunk.writeInt(-1);
        writeEmptyString(chunk);
    }

    const auto chunkSize = (int)chunk.getDataSize();
    juce::MemoryOutputStream file;
    file.write("CcnK", 4);
    // 152 is the number of bytes after this field and before the chunk: six 4-byte fields, 124
    // zero bytes and the 4-byte chunk size. The total therefore covers the chunk but not the
    // trailer.
    file.writeIntBigEndian(chunkSize + 152);
    file.write("FBCh", 4);
    file.writeIntBigEndian(2);
    file.write("vELk", 4);
    file.writeIntBigEndian(1);
    file.writeIntBigEndian(count);
    file.writeIntBigEndian(currentProgram);
    file.writeRepeatedByte(0, 124);
    file.writeIntBigEndian(chunkSize);
    file.write(chunk.getData(), chunk.getDataSize());

    // The trailer lies outside the size written above. Each id is written after its length, with
    // no terminator.
    file.write("VLE1", 4);
    file.writeInt(numExtraParams);
    file.writeInt(count);
    for (int e = 0; e < numExtraParams; ++e)
    {
        const char* id = extraDefs[e].id;
        const auto length = (int)std::strlen(id);
        file.writeInt(length);
        file.write(id, (size_t)length);
        for (const auto& patch : bank.patches)
            file.writeFloat(patchValue(patch, numInheritedParams + e));
    }
    return file.getMemoryBlock();
}
} // namespace Velk
