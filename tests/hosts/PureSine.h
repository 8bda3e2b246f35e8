#pragma once

#include <utility>

// Parameter settings, by display name, that make Velk sound one sine at the
// note's pitch with every effect dry. The harmonics are set apart: harmonic 1
// of both sets at 10, all others 0.
inline constexpr std::pair<const char*, float> pureSineSettings[] = {
    {"Octave", 5.0f},           {"Vibrato Amount", 0.0f},
    {"LFO to Filter", 0.0f},    {"LFO to Wave", 0.0f},
    {"Detune", 0.0f},           {"Drift", 0.0f},
    {"Line A Filter", 0.0f},    {"Line B Filter", 0.0f},
    {"Filter Cutoff 1", 10.0f}, {"Filter Env Amount", 0.0f},
    {"Filter Resonance", 0.0f}, {"Filter Shift 1", 0.0f},
    {"Filter Shift 2", 0.0f},   {"Amp Attack", 0.0f},
    {"Amp Decay", 0.0f},        {"Amp Sustain", 10.0f},
    {"Amp Release", 0.0f},      {"Volume", 5.0f},
    {"Fazor Mix", 0.0f},        {"Korus Mix", 0.0f},
    {"Eko Mix", 0.0f},          {"Reverb Mix", -5.0f},
};
