#pragma once

#include "randomise/Character.h"

#include <vector>

class VelkProcessor;

namespace Velk::Randomise
{
// What an offline test render measured.
struct Audition
{
    bool ok = true;     // every sample of both channels finite
    float peak = 0;     // largest absolute sample
    float loudness = 0; // largest RMS over 50 ms windows, both channels
    float dcRatio = 0;  // |mean| / RMS of the mono sum
    float pitch = 0;    // RMS frequency of the mono sum in Hz
    int samples = 0;    // samples rendered and measured
    int noteOff = 0;    // the sample at which the notes were released
};

// The loudness that level aims for.
constexpr float targetLoudness = 0.14f;

// Plays the character's notes through a private offline processor at 44.1 kHz
// and measures the output. The caller's processors are never touched.
Audition audition(const std::vector<float>& values, Character c, float trim);

// Brings the patch to the target loudness through its Volume and an output trim
// (1 to 6), in at most five auditions. False when the patch is silent, broke
// down or ends more than 20 % away; values and trim keep the last correction.
bool level(std::vector<float>& values, Character c, float& trim, Audition& last);

// Levelled, finite, without DC offset and not too shrill for the character.
bool isAcceptable(bool levelled, const Audition& a, Character c);

// Writes the fitted values into the processor's host parameters, one by one.
void apply(VelkProcessor& processor, const std::vector<float>& values);

// The notes, held seconds and tail of an audition for a character.
struct NoteSet
{
    std::vector<int> notes;
    double held, tail;
};
const NoteSet& noteSetFor(Character c);
} // namespace Velk::Randomise
