#include "randomise/Result.h"

#include "randomise/Values.h"

#include <cmath>

namespace Velk::Randomise
{
bool trial(Result& result, std::vector<float> v, const juce::String& name, Character c, int attempt,
           const std::vector<float>& fallback, const AttemptLog& log)
{
    Result candidate;
    candidate.values = std::move(v);
    candidate.name = name;
    const bool levelled = level(candidate.values, c, candidate.trim, candidate.lastAudition);
    candidate.accepted = isAcceptable(levelled, candidate.lastAudition, c);
    candidate.attempts = attempt;
    if (log)
        log(candidate);

    const auto& a = candidate.lastAudition;
    const bool broke = !a.ok || !std::isfinite(a.loudness);
    if (!broke)
        result = std::move(candidate);
    else
    {
        if (result.values.empty())
        {
            result.values = fitted(fallback);
            result.name = name;
            result.trim = 1.0f;
        }
        result.accepted = false;
        result.attempts = attempt;
    }
    return result.accepted;
}
} // namespace Velk::Randomise
