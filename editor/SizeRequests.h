// The sizes the editor asked its window for, so that a late answer to an
// earlier request can be told from a size the user or the host chose. A window
// manager answers each request in turn, sometimes after the editor has already
// asked for another size; such a late answer must not stay the window's size.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <deque>
#include <optional>

namespace Velk
{
class SizeRequests
{
public:
    // The editor asks for `size` at `now` (milliseconds); the size asked
    // before becomes an earlier request.
    void asked(juce::Point<int> size, juce::uint32 now);

    // The editor was given `size` from outside. True when that answers an
    // earlier request and differs from the latest: ask for the latest again.
    bool lateAnswer(juce::Point<int> size, juce::uint32 now);

    std::optional<juce::Point<int>> latest() const { return newest; }

    // Past this a window manager has long answered; older requests are forgotten.
    static constexpr juce::uint32 answerTime = 2000;

private:
    struct Entry
    {
        juce::Point<int> size;
        juce::uint32 when;
    };
    std::deque<Entry> earlier;
    std::optional<juce::Point<int>> newest;
    juce::uint32 newestWhen = 0;
};
} // namespace Velk
