// Where a state string ends: at the largest count the framework's decoder
// takes, and at its first zero byte whatever size the host reports.
#include "presets/StateStringCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// "<count>." and the text the framework writes for so many zero bytes ('.' is 0), with
// the zero after it.
std::string textOfCount(uint64_t count)
{
    return std::to_string(count) + "." + std::string((size_t)((count * 8 + 5) / 6), '.');
}

// The string and its zero in a heap buffer of exactly that size.
std::unique_ptr<char[]> heapString(const std::string& text)
{
    auto b = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(b.get(), text.c_str(), text.size() + 1);
    return b;
}
} // namespace

TEST(StateStringCheck, TheLargestCountTheDecoderTakesIsTheLimit)
{
    struct Case
    {
        const char* name;
        uint64_t count;
        bool intact;
    };
    // Its text counts 6 bits a character in an int: 357,913,940 characters
    // fit, 357,913,942 do not.
    const Case cases[] = {
        {"the largest count the decoder takes", 268435455, true},
        {"one more", 268435456, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = textOfCount(c.count);
        EXPECT_EQ(Velk::isIntactStateString(text.c_str(), text.size() + 1), c.intact);
        juce::MemoryBlock bytes("kept", 4);
        ASSERT_EQ(Velk::decodeStateString(text.c_str(), text.size() + 1, bytes), c.intact);
        if (c.intact)
        {
            ASSERT_EQ(bytes.getSize(), c.count);
            EXPECT_EQ(bytes[0], 0);
            EXPECT_EQ(bytes[bytes.getSize() - 1], 0);
        }
        else
        {
            EXPECT_EQ(bytes, juce::MemoryBlock("kept", 4));
        }
    }
}

TEST(StateStringCheck, NothingPastTheFirstZeroIsRead)
{
    juce::MemoryBlock saved(1000);
    for (size_t i = 0; i < saved.getSize(); ++i)
        saved[i] = (char)(i * 7);
    struct Case
    {
        const char* name;
        std::string text;
        bool intact;
    };
    const Case cases[] = {
        {"three bytes", "3.AAAA", true},
        {"a thousand bytes", saved.toBase64Encoding().toStdString(), true},
        {"a character the encoding never writes", "3.AA=A", false},
        {"a count one larger than the text holds", "4.AAAA", false},
        {"nothing", "", false},
    };
    // What the host reports beyond the string's zero.
    const size_t beyond[] = {1, 64, SIZE_MAX - 1000000};
    for (const auto& c : cases)
        for (const size_t more : beyond)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(more);
            const auto data = heapString(c.text);
            const size_t reported = c.text.size() + 1 + more;
            EXPECT_EQ(Velk::isIntactStateString(data.get(), reported), c.intact);
            juce::MemoryBlock bytes("kept", 4);
            EXPECT_EQ(Velk::decodeStateString(data.get(), reported, bytes), c.intact);
            if (c.intact)
            {
                EXPECT_EQ(bytes.toBase64Encoding().toStdString(), c.text);
            }
        }
}
