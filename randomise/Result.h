#pragma once

#include "randomise/Audition.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace Velk::Randomise
{
// What generate, vary and crossbreed return.
struct Result
{
    std::vector<float> values; // 82 plain values in table order
    juce::String name;         // proposed program name; empty from vary
    float trim = 1.0f;         // output gain found by level, 1 to 6
    bool accepted = false;     // the candidate passed isAcceptable
    int attempts = 0;          // candidates made, the returned one included
    Audition lastAudition;     // the returned candidate's last audition
};

// Told of every candidate as it is judged (values, name, trim, accepted,
// attempt number and audition of that candidate).
using AttemptLog = std::function<void(const Result& candidate)>;

// Candidate v of the given attempt, levelled and judged.
Result judge(std::vector<float> v, const juce::String& name, Character c, int attempt);

// Makes the candidate the result, unless its audition broke down (output or
// loudness not finite): such a candidate is never offered, and the result
// keeps the last playable one, or fallback when there is none yet.
void offer(Result& result, Result candidate, const std::vector<float>& fallback);

// judge, tell the log, offer; true when the candidate was accepted.
bool trial(Result& result, std::vector<float> v, const juce::String& name, Character c, int attempt,
           const std::vector<float>& fallback, const AttemptLog& log);
} // namespace Velk::Randomise
