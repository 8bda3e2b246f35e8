// velk_render's output as it is rendered: 24-bit stereo WAV written block by
// block, and each channel's peak and RMS over the whole file.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace VelkTools
{
// The most samples per channel a plain WAV file holds: its sizes are 32-bit,
// and the framework's header and 6 bytes a sample pair must stay within them.
constexpr juce::int64 maxWavSamples = (0xFFFFFFFFLL - 96) / 6;

class WavStream
{
public:
    // Writes to `out`, which must outlive this and be able to seek back to the
    // header.
    WavStream(juce::OutputStream& out, double sampleRate);
    ~WavStream();

    // Appends the block's first two channels; false once a write failed.
    bool add(const juce::AudioBuffer<float>& block);

    // Writes the header with the final length; false if any write failed.
    bool finish();

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool failed = false;
};

// Peak and RMS of each of two channels over every block added, as the
// framework's buffer gives them for one buffer holding them all.
class Levels
{
public:
    void add(const juce::AudioBuffer<float>& block);
    float peak(int channel) const;
    float rms(int channel) const;
    juce::int64 samples() const { return count; }

private:
    float peaks[2] = {0.0f, 0.0f};
    double squares[2] = {0.0, 0.0};
    juce::int64 count = 0;
};
} // namespace VelkTools
