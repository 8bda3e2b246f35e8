#pragma once

// Helpers for tests that listen to the instrument: setting parameters by role or
// row, reading values and state back, rendering notes, and measuring pitch, level
// and clicks.

#include "core/OfflineRender.h"
#include "core/PluginProcessor.h"
#include "core/SetParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace AudioChecks
{
// Sets the parameter of a role to a plain value, as a host would.
using Velk::setRole;

inline void setRoles(VelkProcessor& p, std::initializer_list<std::pair<int, float>> values)
{
    for (const auto& [role, value] : values)
        setRole(p, role, value);
}

// The live plain value of a role.
inline float roleValue(const VelkProcessor& p, int role)
{
    return p.rawValues[Velk::ids()[role]]->load();
}

// Sets a parameter, by row, to a plain value, as a host would.
inline void setPlain(VelkProcessor& p, int row, float value)
{
    auto* param = p.parameters.getParameter(Velk::paramDef(row).id);
    param->setValueNotifyingHost(param->convertTo0to1(value));
}

// The live plain values of every row.
inline std::vector<float> liveValues(VelkProcessor& p)
{
    std::vector<float> v;
    for (int row = 0; row < Velk::numParams; ++row)
        v.push_back(p.rawValues[row]->load());
    return v;
}

// The state a host saves.
inline juce::MemoryBlock stateOf(VelkProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    return blob;
}

// A plain sine at the note's pitch: harmonic 1 of both sets only, instant
// envelopes held at full level, the filter wide open, no modulation, the effects
// dry (reverb, echo, chorus and phaser mixes at nothing) and a trim of 1.
inline void sinePatch(VelkProcessor& p, float volume = 1.0f)
{
    using namespace Velk;
    for (int h = 0; h < 16; ++h)
    {
        setRole(p, Role::harmonicA + h, h == 0 ? 10.0f : 0.0f);
        setRole(p, Role::harmonicB + h, h == 0 ? 10.0f : 0.0f);
    }
    setRoles(p, {{Role::octave, 5.0f},         {Role::lfoWave, 0.0f},       {Role::lfoRate, 0.0f},
                 {Role::lfoDelay, 0.0f},       {Role::vibratoRate, -2.0f},  {Role::vibratoAmount, 0.0f},
                 {Role::lfoToFilter, 0.0f},    {Role::lfoToWave, 0.0f},     {Role::waveAttack, 0.0f},
                 {Role::waveDecay, 0.0f},      {Role::waveSustain, 10.0f},  {Role::waveRelease, 0.0f},
                 {Role::waveEnvAmount, 5.0f},  {Role::filterAttack, 0.0f},  {Role::filterDecay, 0.0f},
                 {Role::filterSustain, 10.0f}, {Role::filterRelease, 0.0f}, {Role::filterEnvAmount, 0.0f},
                 {Role::cutoff1, 10.0f},       {Role::cutoff2, 5.0f},       {Role::cutoff3, 5.0f},
                 {Role::resonance, 0.0f},      {Role::shift1, 0.0f},        {Role::shift2, 0.0f},
                 {Role::ampAttack, 0.0f},      {Role::ampDecay, 0.0f},      {Role::ampSustain, 10.0f},
                 {Role::ampRelease, 0.0f},     {Role::volume, volume},      {Role::fazorMix, 0.0f},
                 {Role::korusMix, 0.0f},       {Role::ekoMix, 0.0f},        {Role::reverbMix, -5.0f},
                 {Role::detune, 0.0f},         {Role::drift, 0.0f},         {Role::lineAFilter, 0.0f},
                 {Role::lineBFilter, 0.0f}});
    p.currentTrim = 1.0f;
}

inline void prepare(VelkProcessor& p, double rate = 44100.0, int blockSize = 512)
{
    Velk::prepareOffline(p, rate, blockSize);
}

// Voices that sound and whose key is still down.
inline int heldVoices(const VelkProcessor& p)
{
    int n = 0;
    for (const auto& v : p.voices)
        n += (v.active && v.held) ? 1 : 0;
    return n;
}

inline juce::MidiMessage noteOn(int note)
{
    return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100));
}

inline juce::MidiMessage noteOff(int note)
{
    return juce::MidiMessage::noteOff(1, note);
}

// Renders numSamples through the processor in blocks; events at sample positions.
inline juce::AudioBuffer<float> render(VelkProcessor& p, int numSamples, const juce::MidiBuffer& events = {},
                                       int blockSize = 512)
{
    juce::AudioBuffer<float> out(2, numSamples);
    out.clear();
    Velk::renderOffline(p, events, blockSize, out);
    return out;
}

inline float peak(const float* x, int n)
{
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        m = std::max(m, std::abs(x[i]));
    return m;
}

// The same over x[from, to), cut to the samples there are.
inline float peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    const size_t end = std::min(to, x.size());
    return from < end ? peak(x.data() + from, (int)(end - from)) : 0.0f;
}

inline double rms(const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

// The largest step between neighbouring samples: a click shows as a jump.
inline float maxJump(const float* x, int n)
{
    float m = 0.0f;
    for (int i = 1; i < n; ++i)
        m = std::max(m, std::abs(x[i] - x[i - 1]));
    return m;
}

inline bool allFinite(const float* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

// Frequency from the upward zero crossings, each placed by linear interpolation;
// for a clean periodic tone this is accurate to far below a cent.
inline double zeroCrossingFrequency(const float* x, int n, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = 1; i < n; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

// Amplitude of the component at a frequency, with a Hann window (a sine of
// amplitude a gives a).
inline double toneLevel(const float* x, int n, double rate, double frequency)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / (n - 1));
        re += hann * x[i] * std::cos(w * i);
        im -= hann * x[i] * std::sin(w * i);
        windowSum += hann;
    }
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

// The frequency of the strongest component between lo and hi Hz.
inline double peakFrequency(const float* x, int n, double rate, double lo, double hi)
{
    double best = lo, bestLevel = -1.0;
    const double step = rate / n / 4.0;
    for (double f = lo; f <= hi; f += step)
        if (const double l = toneLevel(x, n, rate, f); l > bestLevel)
        {
            bestLevel = l;
            best = f;
        }
    for (double width = step; width > 1e-4; width *= 0.5)
        for (double f : {best - width, best + width})
            if (const double l = toneLevel(x, n, rate, f); l > bestLevel)
            {
                bestLevel = l;
                best = f;
            }
    return best;
}

inline double centsBetween(double frequency, double reference)
{
    return 1200.0 * std::log2(frequency / reference);
}
} // namespace AudioChecks
