/*
 * Renders a patch offline through a fresh processor, measures the output, and uses the
 * measurements to level and judge a randomised patch. audition plays the character's note set
 * block by block into a Meter, which tracks the peak, the loudest 50 ms window, a DC ratio and an
 * RMS frequency of the mono sum. level calls audition repeatedly, moving Volume and trim toward
 * targetLoudness. isAcceptable then checks the last measurement against the character's brightness
 * limit.
 */
#include "randomise/Audition.h"

#include "core/PluginProcessor.h"
#include "randomise/Values.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Velk::Randomise
{
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int windowLength = 2205; // 50 ms
constexpr juce::int64 noiseSeed = 0x5eed;

bool isFinite(float x)
{
    // By the bit pattern, whatever the compiler assumes about floats.
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}

// The highest RMS frequency (Hz) a character may have; Any, Pad, Keys, Bell, Bass, Lead, Morph.
float brightnessLimit(Character c)
{
    static const float limits[7] = {2000, 2500, 1500, 2500, 650, 2200, 2400};
    // A value outside the seven characters takes the first limit.
    return limits[(unsigned)c < 7u ? (size_t)c : 0];
}

struct Meter
{
    Audition& result;
    // window gathers the mean square of both channels over the current window; the other sums
    // cover the mono signal over the whole render.
    double window = 0.0, sum = 0.0, sumDiff = 0.0, sumSquares = 0.0;
    int windowCount = 0;
    // The mono sample before, starting at zero, so the first difference is the first sample
    // itself.
    float previous = 0.0f;

    // False at the first sample that is not finite.
    bool add(const float* left, const float* right, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const float l = left[i], r = right[i];
            if (!isFinite(l) || !isFinite(r))
                return false;
            const float m = (l + r) * 0.5f;
            window += ((double)l * l + (double)r * r) * 0.5;
            if (++windowCount == windowLength)
            {
                // Only full windows count: a constant 0.1 on both channels gives sqrt(2205 × 0.01
                // / 2205) = 0.1, and a trailing part of a window is never measured.
                result.loudness = std::max(result.loudness, (float)std::sqrt(window / windowLength));
                window = 0.0;
                windowCount = 0;
            }
            result.peak = std::max({result.peak, std::abs(l), std::abs(r)});
            sum += m;
            sumDiff += ((double)m - previous) * ((double)m - previous);
            sumSquares += (double)m * m;
            previous = m;
        }
        return true;
    }

    void finish(int total)
    {
        const double rms = std::sqrt(sumSquares / total);
        // The floor keeps silence from dividing by zero; silence then gives a ratio of 0.
        result.dcRatio = (float)(std::abs(sum / total) / std::max(rms, 0.000001));
        const double twoPi = 6.283185307179586;
        // The RMS of the first difference over the RMS of the signal, scaled to Hz: a 441 Hz sine
        // gives a ratio of about 2π × 441 / 44100 ≈ 0.063, and so about 441.
        result.pitch = sumSquares > 0.0 ? (float)(std::sqrt(sumDiff / sumSquares) * rate / twoPi) : 0.0f;
    }
};
} // namespace

const NoteSet& noteSetFor(Character c)
{
    // Any, Pad, Keys and Morph play this five-note chord, held 2 s with a 1 s tail; a character
    // out of range also gets it.
    static const NoteSet chord{{48, 55, 60, 64, 67}, 2.0, 1.0};
    static const NoteSet sets[7] = {
        chord, chord, chord, {{60, 64, 67, 72}, 1.2, 1.5}, {{36, 43}, 1.2, 0.6}, {{60}, 1.5, 0.7}, chord};
    return sets[(unsigned)c < 7u ? (size_t)c : 0];
}

Audition audition(const std::vector<float>& values, Character c, float trim)
{
    // A new processor for each audition keeps one render's state out of the next.
    auto processor = std::make_unique<VelkProcessor>();
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    apply(*processor, values);
    processor->currentTrim.store(trim);
    // The same noise on every audition, so that one seed makes one patch.
    processor->seedModulation(noiseSeed);
    processor->prepareToPlay(rate, blockSize);

    Audition result;
    const auto& set = noteSetFor(c);
    // For the chord, total is 132300 samples and the notes are released at sample 88200.
    const int total = (int)((set.held + set.tail) * rate);
    const int off = (int)(set.held * rate);

    juce::AudioBuffer<float> buffer(2, blockSize);
    Meter meter{result};
    for (int s = 0; s < total; s += blockSize)
    {
        juce::MidiBuffer midi;
        if (s == 0)
            for (int note : set.notes)
            {
                const juce::uint8 on[3] = {0x90, (juce::uint8)(note & 0x7f), 100};
                midi.addEvent(on, 3, 0);
            }
        // True in one block only: for the chord that is s = 88064, with the release at offset 136.
        if (s <= off && off < s + blockSize)
        {
            for (int note : set.notes)
            {
                const juce::uint8 release[3] = {0x80, (juce::uint8)(note & 0x7f), 0};
                midi.addEvent(release, 3, off - s);
            }
            result.noteOff = off;
        }
        // Cleared so that each block starts from silence, not from the last block's output.
        buffer.clear();
        processor->processBlock(buffer, midi);
        // The last block is rendered in full, but only its share of total is measured: 204 samples
        // for the chord.
        const int count = std::min(blockSize, total - s);
        if (!meter.add(buffer.getReadPointer(0), buffer.getReadPointer(1), count))
        {
            // samples and the meters keep what was measured before the bad block.
            result.ok = false;
            return result;
        }
        result.samples += count;
    }
    meter.finish(total);
    return result;
}

bool level(std::vector<float>& values, Character c, float& trim, Audition& last)
{
    // The trim starts at 1 on every call, whatever the caller passed in.
    trim = 1.0f;
    const int volumeRow = ids()[Role::volume];
    if (volumeRow < 0 || (size_t)volumeRow >= values.size())
        return false;
    float& volume = values[(size_t)volumeRow];
    if (!(volume >= 1.0f)) // a NaN Volume too
        volume = 3.0f;

    for (int i = 0; i < 4; ++i)
    {
        last = audition(values, c, trim);
        // A loudness that is not a number counts as silence: its correction would be too.
        if (!last.ok || !(last.loudness >= 0.0001f))
            return false;
        const float r = targetLoudness / last.loudness;
        if (std::abs(r - 1.0f) < 0.1f)
            return true;
        // Treats loudness as scaling with Volume × trim: Volume takes the product up to 10 and the
        // trim the rest. At loudness 0.035, Volume 3 and trim 1: r = 4, want = 12, so Volume 10
        // and trim 1.2.
        const float want = r * (volume * trim);
        volume = want < 0.05f ? 0.05f : std::min(10.0f, want);
        const float t = want / volume;
        // When want is at or below Volume's cap, t is at most 1 and the trim stays 1.
        trim = t < 1.0f ? 1.0f : std::min(t, 6.0f);
    }
    // The fifth audition measures the last correction, and here 20 % is close enough.
    last = audition(values, c, trim);
    if (!last.ok)
        return false;
    return std::abs(targetLoudness / std::max(last.loudness, 0.000001f) - 1.0f) < 0.2f;
}

bool isAcceptable(bool levelled, const Audition& a, Character c)
{
    // A NaN dcRatio or pitch fails its comparison and so fails the patch.
    return levelled && a.ok && std::isfinite(a.loudness) && a.dcRatio < 0.05f && brightnessLimit(c) > a.pitch;
}

void apply(VelkProcessor& processor, const std::vector<float>& values)
{
    // Rows past the end of values are left as they are, and a row with no host parameter is
    // skipped.
    for (int row = 0; row < numParams && (size_t)row < values.size(); ++row)
    {
        auto* parameter = processor.parameters.getParameter(paramDef(row).id);
        if (parameter == nullptr)
            continue;
        // Each value goes through fitValue and then through the parameter's own mapping to 0..1.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(fitValue(row, values[(size_t)row])));
    }
}
} // namespace Velk::Randomise
