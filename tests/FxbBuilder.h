#pragma once

// Builds bank files byte by byte for the tests and the fuzz seeds.

#include "core/Params.h"
#include "presets/BankFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct FxbBuilder
{
    std::vector<uint8_t> bytes;

    FxbBuilder& u8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    FxbBuilder& ascii(const char* text)
    {
        // A byte at a time: GCC 12 at -O3 warns falsely of an overflow in a range insert here.
        for (const char* c = text; *c != 0; ++c)
            bytes.push_back((uint8_t)*c);
        return *this;
    }
    FxbBuilder& be32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            u8((uint8_t)(v >> shift));
        return *this;
    }
    FxbBuilder& le32(uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8)
            u8((uint8_t)(v >> shift));
        return *this;
    }
    FxbBuilder& le16(uint16_t v) { return u8((uint8_t)v).u8((uint8_t)(v >> 8)); }
    FxbBuilder& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return le32(bits);
    }
    FxbBuilder& zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }

    // The 160-byte VST bank header; only the two magics are read.
    FxbBuilder& header(const char* bankMagic = "FBCh")
    {
        return ascii("CcnK")
            .be32(0)
            .ascii(bankMagic)
            .be32(2)
            .ascii("vELk")
            .be32(1)
            .be32(0)
            .be32(0)
            .zeros(124)
            .be32(0);
    }

    // Chunk magic, the parameter count and handles, then the program count.
    FxbBuilder& chunkStart(const std::vector<uint32_t>& handles, uint32_t programs)
    {
        le32(852174).le32((uint32_t)handles.size());
        for (auto h : handles)
            le32(h);
        return le32(programs);
    }

    // A program name in the short form (L below 255).
    FxbBuilder& name(const std::u16string& units)
    {
        u8(0xFF).u8(0xFE).u8(0xFF).u8((uint8_t)units.size());
        for (auto u : units)
            le16((uint16_t)u);
        return *this;
    }
    // A program name in the long form: 255, then a 16-bit length.
    FxbBuilder& longName(const std::u16string& units)
    {
        u8(0xFF).u8(0xFE).u8(0xFF).u8(255).le16((uint16_t)units.size());
        for (auto u : units)
            le16((uint16_t)u);
        return *this;
    }

    // A parameter record with raw 32-bit values.
    FxbBuilder& record(uint32_t type, const std::vector<uint32_t>& values)
    {
        le32(type).le32((uint32_t)values.size());
        for (auto v : values)
            le32(v);
        return le32(0xFFFFFFFF).u8(0xFF).u8(0xFE).u8(0xFF).u8(0);
    }
    FxbBuilder& floats(const std::vector<float>& values)
    {
        std::vector<uint32_t> raw;
        for (float v : values)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            raw.push_back(bits);
        }
        return record(6, raw);
    }

    // The extras block header; entries follow with extra().
    FxbBuilder& extrasStart(int32_t entries, int32_t programs)
    {
        return ascii("VLE1").le32((uint32_t)entries).le32((uint32_t)programs);
    }
    FxbBuilder& extra(const std::string& id, const std::vector<float>& values)
    {
        le32((uint32_t)id.size());
        bytes.insert(bytes.end(), id.begin(), id.end());
        for (float v : values)
            f32(v);
        return *this;
    }

    size_t size() const { return bytes.size(); }

    juce::File writeTo(const juce::File& file) const
    {
        file.replaceWithData(bytes.data(), bytes.size());
        return file;
    }

    // The 74 handles of the table rows, in table order.
    static std::vector<uint32_t> tableHandles()
    {
        std::vector<uint32_t> handles;
        for (int row = 0; row < Velk::numInheritedParams; ++row)
            handles.push_back(Velk::handleOfRow(row));
        return handles;
    }

    // A bank that holds no programs, every record empty.
    static FxbBuilder emptyBank()
    {
        FxbBuilder b;
        b.header().chunkStart(tableHandles(), 0);
        for (int row = 0; row < Velk::numInheritedParams; ++row)
            b.record(6, {});
        return b;
    }

    // A complete bank of the older instrument's layout: `names.size()`
    // programs, every table row's record holding `value(row, program)`.
    template <typename ValueOf>
    static FxbBuilder bank(const std::vector<std::u16string>& names, ValueOf value)
    {
        FxbBuilder b;
        b.header().chunkStart(tableHandles(), (uint32_t)names.size());
        for (const auto& n : names)
            b.name(n);
        for (int row = 0; row < Velk::numInheritedParams; ++row)
        {
            std::vector<float> values;
            for (size_t p = 0; p < names.size(); ++p)
                values.push_back(value(row, (int)p));
            b.floats(values);
        }
        return b;
    }
};

#include "core/PluginProcessor.h"

// Everything of a processor that a failed read must leave alone.
struct ProcessorSnapshot
{
    juce::String bankName;
    std::vector<juce::String> names;
    std::vector<std::vector<float>> values;
    std::vector<float> trims;
    std::vector<float> live;
    int program = 0, bankIndex = 0;
    float trim = 0.0f;
    bool modified = false, edited = false, classic = false;

    explicit ProcessorSnapshot(VelkProcessor& p)
        : bankName(p.bank.name), program(p.currentProgram.load()), bankIndex(p.bankIndex),
          trim(p.currentTrim.load()), modified(p.bankModified), edited(p.bankEdited),
          classic(p.classicView.load())
    {
        for (const auto& patch : p.bank.patches)
        {
            names.push_back(patch.name);
            values.push_back(patch.values);
            trims.push_back(patch.trim);
        }
        for (int row = 0; row < Velk::numParams; ++row)
            live.push_back(p.rawValues[row]->load());
    }

    bool operator==(const ProcessorSnapshot& o) const
    {
        return bankName == o.bankName && names == o.names && values == o.values && trims == o.trims &&
               live == o.live && program == o.program && bankIndex == o.bankIndex && trim == o.trim &&
               modified == o.modified && edited == o.edited && classic == o.classic;
    }
    bool operator!=(const ProcessorSnapshot& o) const { return !(*this == o); }
};
