/*
 * Renders a fixed MIDI phrase through a fresh VelkProcessor at 48 kHz in 512-sample blocks and
 * measures the output for finiteness, peak and integrated loudness. audition sets the rate, lets a
 * callback configure the processor, prepares it and seeds its random source, then feeds blocks
 * carrying the note events that fall inside each one. Every sample goes to LoudnessMeter, which
 * K-weights both channels through two biquads, averages 100 ms segments and, at the end, forms
 * overlapping 400 ms blocks and gates them twice. The phrase, rate, block size and seed are the
 * same on every take.
 */
#pragma once

// Plays the factory phrase through a private processor and measures it.
// Header-only: the factory tool computes the trims with it and the tests
// check them with the very same phrase and measure.

#include "core/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace Velk::Factory
{
constexpr double auditionRate = 48000.0;
constexpr int auditionBlock = 512;

struct PhraseNote
{
    double on, off; // seconds
    int note;
};

// Two single notes, then a four-note chord, then the tails.
inline const std::vector<PhraseNote>& phrase()
{
    // Times become sample positions in audition: 0.35 s gives sample 16800 at 48 kHz. The chord is
    // held to 2.0 s and the take runs to phraseSeconds, leaving 0.6 s of release.
    static const std::vector<PhraseNote> notes = {{0.00, 0.30, 60}, {0.35, 0.65, 67}, {0.70, 2.00, 48},
                                                  {0.70, 2.00, 55}, {0.70, 2.00, 60}, {0.70, 2.00, 64}};
    return notes;
}
constexpr double phraseSeconds = 2.6;

// Integrated loudness after ITU-R BS.1770: K-weighting, 400 ms blocks every
// 100 ms, the absolute gate at -70 and the relative gate 10 below.
class LoudnessMeter
{
public:
    // A segment is 100 ms, 4800 samples at 48 kHz. The coefficients are computed for the given
    // rate from fixed analogue values with a tan prewarp: a high shelf first, then a high-pass
    // whose numerator is fixed at 1, -2, 1.
    explicit LoudnessMeter(double rate) : segmentLength((int)std::lround(rate * 0.1))
    {
        const double pi = 3.14159265358979323846;
        double k = std::tan(pi * 1681.974450955533 / rate);
        const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
        double q = 0.7071752369554196, a0 = 1.0 + k / q + k * k;
        shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
        k = std::tan(pi * 38.13547087602444 / rate);
        q = 0.5003270373238773;
        a0 = 1.0 + k / q + k * k;
        highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }

    void add(float left, float right)
    {
        const double l = weigh(left, 0), r = weigh(right, 1);
        // The squares of both channels are summed and then divided by the segment length only, so
        // left and right add their power rather than average it.
        segment += l * l + r * r;
        if (++count == segmentLength)
        {
            segments.push_back(segment / segmentLength);
            segment = 0.0;
            count = 0;
        }
    }

    // LUFS; -200 for silence.
    double integrated() const
    {
        std::vector<double> blocks;
        // Each block averages four consecutive segments, a 400 ms window advancing by 100 ms: 2.6
        // s gives 26 segments and 23 blocks. With fewer than four segments there are no blocks and
        // the result is -200; a partly filled last segment is never counted.
        for (size_t i = 3; i < segments.size(); ++i)
            blocks.push_back((segments[i - 3] + segments[i - 2] + segments[i - 1] + segments[i]) / 4.0);
        auto gatedMean = [&blocks](double gate)
        {
            double sum = 0.0;
            int n = 0;
            for (double b : blocks)
                if (toLufs(b) > gate)
                {
                    sum += b;
                    ++n;
                }
            // A gate that no block passes returns 0, which the callers read as silence.
            return n > 0 ? sum / n : 0.0;
        };
        const double absolute = gatedMean(-70.0);
        if (absolute <= 0.0)
            return -200.0;
        // The relative gate sits 10 LU below the loudness of the blocks that passed the absolute
        // gate; the mean of the blocks above it is the result.
        const double relative = gatedMean(toLufs(absolute) - 10.0);
        return relative > 0.0 ? toLufs(relative) : -200.0;
    }

private:
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };
    static double toLufs(double meanSquare)
    {
        // The -0.691 offset is the one BS.1770 applies; a zero mean square maps to -200, the same
        // value used for silence elsewhere.
        return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : -200.0;
    }

    double weigh(float x, int channel)
    {
        double v = x;
        for (int stage = 0; stage < 2; ++stage)
        {
            const auto& f = stage == 0 ? shelf : highPass;
            auto& s = state[channel][stage];
            // Transposed direct form II: s holds the two delayed partial sums of this channel and
            // stage, so the filter state carries over from one add call to the next.
            const double y = f.b0 * v + s[0];
            s[0] = f.b1 * v - f.a1 * y + s[1];
            s[1] = f.b2 * v - f.a2 * y;
            v = y;
        }
        return v;
    }

    Biquad shelf{}, highPass{};
    // Indexed by channel, then stage (shelf, high-pass), then delay slot.
    double state[2][2][2] = {};
    int segmentLength;
    int count = 0;
    double segment = 0.0;
    std::vector<double> segments;
};

struct Take
{
    // Set false when audition stops at the first NaN or infinity; loudness then keeps its -200
    // default and the audio holds only what came before.
    bool finite = true;
    float peak = 0.0f;
    double loudness = -200.0; // LUFS
    std::vector<float> mono;  // kept on request, for pictures and files
    std::vector<float> left, right;
};

// Writes plain values into the processor's parameters as a host would.
inline void applyValues(VelkProcessor& processor, const std::vector<float>& values)
{
    // Rows past values.size() keep what the processor already holds, and parameters not found by
    // id are skipped; each plain value is converted to the 0..1 form the parameter takes.
    for (int row = 0; row < numParams && (size_t)row < values.size(); ++row)
        if (auto* parameter = processor.parameters.getParameter(paramDef(row).id))
            parameter->setValueNotifyingHost(parameter->convertTo0to1(values[(size_t)row]));
}

// Renders the phrase (or its first `seconds`) on a fresh processor that
// `setUp` has given its program and trim.
inline Take audition(const std::function<void(VelkProcessor&)>& setUp, bool keepAudio = false,
                     double seconds = phraseSeconds)
{
    VelkProcessor processor;
    // The rate is set before setUp runs, and prepareToPlay comes after it, so preparation sees the
    // program and trim the callback gave.
    processor.setRateAndBufferSizeDetails(auditionRate, auditionBlock);
    setUp(processor);
    processor.prepareToPlay(auditionRate, auditionBlock);
    // Seeding after preparation, and on every take, starts each take from the same random
    // sequence.
    processor.random.setSeed(0x7e1c); // the noise LFO repeats from take to take

    struct Event
    {
        int sample;
        bool on;
        int note;
    };
    std::vector<Event> events;
    for (const auto& n : phrase())
    {
        events.push_back({(int)std::lround(n.on * auditionRate), true, n.note});
        events.push_back({(int)std::lround(n.off * auditionRate), false, n.note});
    }

    // 2.6 s gives 124800 samples: 243 full blocks and a last one of 384.
    const int total = (int)std::lround(seconds * auditionRate);
    Take take;
    LoudnessMeter meter(auditionRate);
    juce::AudioBuffer<float> buffer(2, auditionBlock);
    if (keepAudio)
    {
        take.left.reserve((size_t)total);
        take.right.reserve((size_t)total);
        take.mono.reserve((size_t)total);
    }
    for (int start = 0; start < total; start += auditionBlock)
    {
        const int n = std::min(auditionBlock, total - start);
        juce::MidiBuffer midi;
        // Each event goes into the block that holds its sample, at an offset from the block start;
        // events at or past total are never sent when seconds is shorter.
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent(e.on ? juce::MidiMessage::noteOn(1, e.note, (juce::uint8)100)
                                   : juce::MidiMessage::noteOff(1, e.note),
                              e.sample - start);
        // With avoidReallocating set, only the last, shorter block changes the size; clearing
        // gives the processor silent input to write into.
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        processor.processBlock(buffer, midi);
        const float* l = buffer.getReadPointer(0);
        const float* r = buffer.getReadPointer(1);
        for (int i = 0; i < n; ++i)
        {
            if (!std::isfinite(l[i]) || !std::isfinite(r[i]))
            {
                take.finite = false;
                // Returns at once, so loudness is not measured and peak covers only the samples
                // before the bad one.
                return take;
            }
            take.peak = std::max(take.peak, std::max(std::abs(l[i]), std::abs(r[i])));
            meter.add(l[i], r[i]);
            if (keepAudio)
            {
                take.left.push_back(l[i]);
                take.right.push_back(r[i]);
                // Mono is the average of the channels and feeds the spectrogram and the brightness
                // and level figures.
                take.mono.push_back(0.5f * (l[i] + r[i]));
            }
        }
    }
    take.loudness = meter.integrated();
    return take;
}

// A program given by its values and trim.
inline Take audition(const std::vector<float>& values, float trim, bool keepAudio = false)
{
    // The callback captures values and trim by reference and runs only within this call.
    return audition(
        [&](VelkProcessor& p)
        {
            applyValues(p, values);
            p.currentTrim.store(trim);
        },
        keepAudio);
}
} // namespace Velk::Factory
