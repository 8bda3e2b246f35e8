#include "tools/render/WavStream.h"

#include <cmath>

namespace VelkTools
{
namespace
{
// The writer deletes the stream it is given; this one only passes writes on.
class BorrowedStream : public juce::OutputStream
{
public:
    explicit BorrowedStream(juce::OutputStream& to) : out(to) {}
    void flush() override { out.flush(); }
    bool setPosition(juce::int64 position) override { return out.setPosition(position); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write(const void* data, size_t size) override { return out.write(data, size); }

private:
    juce::OutputStream& out;
};
} // namespace

WavStream::WavStream(juce::OutputStream& out, double sampleRate)
{
    auto borrowed = std::make_unique<BorrowedStream>(out);
    writer.reset(juce::WavAudioFormat().createWriterFor(borrowed.get(), sampleRate, 2, 24, {}, 0));
    if (writer != nullptr)
        borrowed.release(); // the writer owns it now
    failed = writer == nullptr;
}

WavStream::~WavStream() = default;

bool WavStream::add(const juce::AudioBuffer<float>& block)
{
    if (!failed && !writer->writeFromAudioSampleBuffer(block, 0, block.getNumSamples()))
        failed = true;
    return !failed;
}

bool WavStream::finish()
{
    // The writer writes the header with the final sizes as it goes.
    writer.reset();
    return !failed;
}

void Levels::add(const juce::AudioBuffer<float>& block)
{
    const int n = block.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* data = block.getReadPointer(ch);
        float peak = peaks[ch];
        double sum = squares[ch];
        for (int i = 0; i < n; ++i)
        {
            // Squared in float and summed in double, in order, as the buffer's
            // own RMS does: the same digits as before.
            const float s = data[i];
            peak = std::max(peak, std::abs(s));
            sum += s * s;
        }
        peaks[ch] = peak;
        squares[ch] = sum;
    }
    count += n;
}

float Levels::peak(int channel) const
{
    return peaks[channel];
}

float Levels::rms(int channel) const
{
    return count > 0 ? (float)std::sqrt(squares[channel] / (double)count) : 0.0f;
}
} // namespace VelkTools
