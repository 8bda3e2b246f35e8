#include "editor/SizeRequests.h"

namespace Velk
{
namespace
{
constexpr size_t kept = 8;
}

void SizeRequests::asked(juce::Point<int> size, juce::uint32 now)
{
    if (newest.has_value() && *newest != size)
        earlier.push_back({*newest, newestWhen});
    while (earlier.size() > kept)
        earlier.pop_front();
    newest = size;
    newestWhen = now;
}

bool SizeRequests::lateAnswer(juce::Point<int> size, juce::uint32 now)
{
    while (!earlier.empty() && now - earlier.front().when > answerTime)
        earlier.pop_front();
    // Answers come in the order of the requests: the oldest match is the one
    // answered, and every request before it has been answered too.
    for (size_t i = 0; i < earlier.size(); ++i)
        if (earlier[i].size == size)
        {
            earlier.erase(earlier.begin(), earlier.begin() + (std::ptrdiff_t)i + 1);
            return newest.has_value() && *newest != size;
        }
    return false;
}
} // namespace Velk
