/*
 * Levels and judges candidates and keeps the result up to date. judge levels a candidate and tests
 * it. offer replaces the result only when the candidate's audition gave finite output. trial runs
 * judge, then the optional log, then offer.
 */
#include "randomise/Result.h"

#include "randomise/Values.h"

#include <cmath>

namespace Velk::Randomise
{
Result judge(std::vector<float> v, const juce::String& name, Character c, int attempt)
{
    Result candidate;
    candidate.values = std::move(v);
    candidate.name = name;
    // level fills trim and lastAudition; its return value counts towards acceptance.
    const bool levelled = level(candidate.values, c, candidate.trim, candidate.lastAudition);
    candidate.accepted = isAcceptable(levelled, candidate.lastAudition, c);
    candidate.attempts = attempt;
    return candidate;
}

void offer(Result& result, Result candidate, const std::vector<float>& fallback)
{
    const auto& a = candidate.lastAudition;
    // A playable candidate replaces the result even when it was refused, so the result ends as the
    // latest playable one.
    if (a.ok && std::isfinite(a.loudness))
    {
        result = std::move(candidate);
        return;
    }
    // Empty values mean nothing playable has been kept yet; later broken candidates leave an
    // earlier fallback or playable result in place.
    if (result.values.empty())
    {
        result.values = fitted(fallback);
        result.name = candidate.name;
        result.trim = 1.0f;
    }
    result.accepted = false;
    // The attempt count advances even when the candidate is dropped.
    result.attempts = candidate.attempts;
}

bool trial(Result& result, std::vector<float> v, const juce::String& name, Character c, int attempt,
           const std::vector<float>& fallback, const AttemptLog& log)
{
    auto candidate = judge(std::move(v), name, c, attempt);
    if (log)
        log(candidate);
    const bool accepted = candidate.accepted;
    offer(result, std::move(candidate), fallback);
    // A candidate judged acceptable whose audition then broke down does not count, because offer
    // refused it.
    return accepted && result.accepted;
}
} // namespace Velk::Randomise
