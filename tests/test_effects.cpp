#include "AudioChecks.h"
#include "VectorPaths.h"

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

using namespace Velk;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Drives the effect chain directly. After processEffects the mix buffer holds
// the mono signal after the echo; the output buffer holds the stereo result.
struct Chain
{
    static constexpr int block = 512;
    double rate;
    VelkProcessor p;
    juce::AudioBuffer<float> out{2, block};

    explicit Chain(double sr = 44100.0) : rate(sr)
    {
        p.setRateAndBufferSizeDetails(sr, block);
        p.prepareEffects(sr);
        p.mixBuffer.setSize(1, block);
        // Every stage transparent: only the fixed level and the DC blockers act.
        set(Role::fazorMix, 0.0f);
        set(Role::korusMix, 0.0f);
        set(Role::ekoMix, 0.0f);
        set(Role::reverbMix, -5.0f);
        p.currentTrim = 1.0f;
    }

    void set(int role, float v) { p.rawValues[ids()[role]]->store(v); }

    struct Result
    {
        std::vector<float> mono, left, right;
    };

    Result run(const std::vector<float>& in)
    {
        Result r;
        for (size_t start = 0; start < in.size(); start += block)
        {
            const int n = (int)std::min<size_t>(block, in.size() - start);
            std::copy(in.begin() + (long)start, in.begin() + (long)start + n, p.mixBuffer.getWritePointer(0));
            p.processEffects(n, out);
            const float* m = p.mixBuffer.getReadPointer(0);
            r.mono.insert(r.mono.end(), m, m + n);
            r.left.insert(r.left.end(), out.getReadPointer(0), out.getReadPointer(0) + n);
            r.right.insert(r.right.end(), out.getReadPointer(1), out.getReadPointer(1) + n);
        }
        return r;
    }
};

std::vector<float> sine(double freq, double rate, int n, float amp = 0.5f)
{
    std::vector<float> v((size_t)n);
    for (int i = 0; i < n; ++i)
        v[(size_t)i] = amp * (float)std::sin(2.0 * pi * freq * i / rate);
    return v;
}

std::vector<float> impulse(int n, int at = 0)
{
    std::vector<float> v((size_t)n, 0.0f);
    v[(size_t)at] = 1.0f;
    return v;
}

std::vector<float> noise(int n, int seed)
{
    juce::Random r(seed);
    std::vector<float> v((size_t)n);
    for (auto& x : v)
        x = r.nextFloat() - 0.5f;
    return v;
}

// Amplitude of the component at freq in x[from, from + len).
double amplitudeAt(const std::vector<float>& x, double freq, double rate, int from, int len)
{
    return AudioChecks::toneLevel(x.data() + from, len, rate, freq);
}

using AudioChecks::peak;
} // namespace

// Every check of the chain runs under each vector instruction set.
class EffectChain : public OnEveryVectorPath
{
};
VELK_ON_EVERY_VECTOR_PATH(EffectChain);

TEST_P(EffectChain, PreparationSizesLinesAndSetsBlockersForTheRate)
{
    struct Case
    {
        double rate;
        float korusDelay;
        size_t korusLength, ekoLength;
        float monoCoefficient, outputCoefficient;
    };
    const Case cases[] = {
        {44100.0, 2646.0f, 8192, 131072, 0.998027f, 0.999288f},
        {48000.0, 2880.0f, 8192, 131072, 0.998188f, 0.999346f},
        {96000.0, 5760.0f, 16384, 262144, 0.999094f, 0.999673f},
    };
    for (const auto& c : cases)
    {
        VelkProcessor p;
        p.setRateAndBufferSizeDetails(c.rate, 256);
        p.prepareEffects(c.rate);
        for (const auto& line : p.korus.lines)
        {
            EXPECT_FLOAT_EQ(line.maxDelay, c.korusDelay) << c.rate;
            EXPECT_EQ(line.buffer.size(), c.korusLength) << c.rate;
            EXPECT_EQ(line.write, 0);
            EXPECT_EQ(line.phase, 0.0f);
        }
        EXPECT_EQ(p.ekoLine.size(), c.ekoLength) << c.rate;
        EXPECT_EQ(p.ekoDelay, -1.0f);
        EXPECT_NEAR(p.dcBlockers[0].coefficient, c.monoCoefficient, 2e-6) << c.rate;
        EXPECT_NEAR(p.dcBlockers[1].coefficient, c.outputCoefficient, 2e-6) << c.rate;
        EXPECT_NEAR(p.dcBlockers[2].coefficient, c.outputCoefficient, 2e-6) << c.rate;
    }
}

TEST_P(EffectChain, PreparingAgainClearsEveryTail)
{
    Chain c;
    c.set(Role::ekoMix, 5.0f);
    c.set(Role::ekoRepeat, 10.0f);
    c.set(Role::korusMix, 5.0f);
    c.set(Role::reverbMix, 0.0f);
    c.set(Role::reverbSize, 10.0f);
    c.run(noise(8192, 1));
    c.p.prepareEffects(44100.0);
    const auto r = c.run(std::vector<float>(4096, 0.0f));
    EXPECT_EQ(peak(r.mono), 0.0f);
    EXPECT_EQ(peak(r.left), 0.0f);
    EXPECT_EQ(peak(r.right), 0.0f);
}

// A zero mix leaves the mono signal bit-exact, whatever the stage's other settings.
TEST_P(EffectChain, ZeroMixLeavesTheSignalUnchanged)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
    };
    const Case cases[] = {
        {"fazor", {{Role::fazorRate, 5.0f}, {Role::fazorFreq, 8.0f}, {Role::fazorWidth, 5.0f}}},
        {"korus", {{Role::korusShift, 0.1f}}},
        {"eko", {{Role::ekoDelay, 0.0f}, {Role::ekoRepeat, 10.0f}}},
    };
    const auto in = noise(6000, 7);
    for (const auto& c : cases)
    {
        Chain chain;
        for (const auto& [role, v] : c.settings)
            chain.set(role, v);
        const auto r = chain.run(in);
        EXPECT_EQ(r.mono, in) << c.name;
    }
}

// The phaser against the textbook response |1 + wet * A(f)|, where A is the
// product of four bilinear first-order all-passes. With Fazor Freq 0 there is no
// sweep even at the fastest rate, so the response is static.
TEST_P(EffectChain, FazorMatchesFourAllPassesAtFixedDepth)
{
    const double rate = 44100.0;
    const double width = 1.0;
    auto allPassPhase = [&](double f)
    {
        double phase = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            const double fk = 13.75 * std::pow(2.0, width * k);
            phase -= 2.0 * std::atan(std::tan(pi * f / rate) / std::tan(pi * fk / rate));
        }
        return phase;
    };
    // The upper notch: total phase -3 pi, found by bisection.
    double lo = 60.0, hi = 1000.0;
    for (int i = 0; i < 60; ++i)
        (allPassPhase(0.5 * (lo + hi)) > -3.0 * pi ? lo : hi) = 0.5 * (lo + hi);
    const double notch = 0.5 * (lo + hi);
    const double peakFreq = 13.75 * std::pow(2.0, 1.5); // between the stages: total phase -2 pi

    const double freqs[] = {notch, peakFreq, 440.0, 3000.0};
    for (float mix : {10.0f, 5.0f, 2.0f})
        for (double f : freqs)
        {
            Chain c(rate);
            c.set(Role::fazorMix, mix);
            c.set(Role::fazorFreq, 0.0f);
            c.set(Role::fazorWidth, (float)width);
            c.set(Role::fazorRate, 5.0f);
            const int n = 44100;
            const auto r = c.run(sine(f, rate, n));
            const double expected =
                std::abs(std::complex<double>(1.0) + mix * 0.1 * std::polar(1.0, allPassPhase(f)));
            EXPECT_NEAR(amplitudeAt(r.mono, f, rate, 8820, n - 8820) / 0.5, expected, 0.01)
                << "mix " << mix << " at " << f << " Hz";
        }
}

TEST_P(EffectChain, FazorSweepMovesTheNotches)
{
    Chain c;
    c.set(Role::fazorMix, 10.0f);
    c.set(Role::fazorFreq, 6.0f);
    c.set(Role::fazorWidth, 2.0f);
    c.set(Role::fazorRate, -2.0f); // a 3.4 Hz sweep: a few cycles in one second
    const auto r = c.run(sine(1000.0, 44100.0, 44100));
    // Short windows see different gains as the notches pass 1 kHz.
    double lowest = 10.0, highest = 0.0;
    for (int from = 4410; from + 441 <= 44100; from += 441)
    {
        const double a = amplitudeAt(r.mono, 1000.0, 44100.0, from, 441) / 0.5;
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
    }
    EXPECT_GT(highest, 1.6);
    EXPECT_LT(lowest, 0.2 * highest);
}

// With Korus Shift 0 every tap stands still at half the maximum delay plus one
// sample: the chorus path alone is the input delayed by three such taps, at
// 0.75 of the third pair's sum (2 x 2 x 2).
TEST_P(EffectChain, KorusShiftZeroIsAFixedDelayAndMixTenIsOnlyTheChorus)
{
    for (float mix : {10.0f, 5.0f})
    {
        Chain c;
        c.set(Role::korusMix, mix);
        c.set(Role::korusShift, 0.0f);
        const int tap = 3 * (2646 / 2 + 1);
        const auto r = c.run(impulse(6000));
        const float wet = mix * 0.1f;
        for (size_t i = 0; i < r.mono.size(); ++i)
        {
            const float expected = i == 0 ? 1.0f - wet : i == (size_t)tap ? 6.0f * wet : 0.0f;
            ASSERT_NEAR(r.mono[i], expected, 1e-6) << "mix " << mix << " sample " << i;
        }
    }
}

// Each pair shifts down and up by Korus Shift; through three pairs the strongest
// components lie one shift below and above the input, none at the input pitch.
TEST_P(EffectChain, KorusShiftMovesASineByTheShiftDownAndUp)
{
    const double rate = 44100.0, f = 1000.0;
    for (float shift : {0.1f, 0.05f})
    {
        Chain c(rate);
        c.set(Role::korusMix, 10.0f);
        c.set(Role::korusShift, shift);
        const int n = 8192 + 32768;
        const auto r = c.run(sine(f, rate, n, 0.1f));
        auto at = [&](double octaves)
        { return amplitudeAt(r.mono, f * std::pow(2.0, octaves), rate, 8192, 32768); };
        const double below = at(-shift), above = at(shift), same = at(0.0);
        EXPECT_GT(below, 0.05) << shift;
        EXPECT_GT(above, 0.05) << shift;
        EXPECT_GT(below, 5.0 * same) << shift;
        EXPECT_GT(above, 5.0 * same) << shift;
        EXPECT_NEAR(below / above, 1.0, 0.3) << shift;
        EXPECT_GT(below, 1.5 * at(-3.0 * shift)) << shift;
        EXPECT_GT(above, 1.5 * at(3.0 * shift)) << shift;
    }
}

// An impulse through the echo alone, half wet: the dry half at 0, the echo at
// the delay (linearly split over the two neighbouring samples).
TEST_P(EffectChain, EkoDelayIsClampedToOneMillisecondAndStartsAtItsTarget)
{
    struct Case
    {
        float delaySetting;
        double delaySamples;
    };
    const Case cases[] = {{0.0f, 44.1}, {0.001f, 44.1}, {-1.0f, 44.1}, {0.5f, 22050.0}, {3.0f, 88200.0}};
    for (const auto& k : cases)
    {
        Chain c;
        c.set(Role::ekoMix, 5.0f);
        c.set(Role::ekoRepeat, 0.0f);
        c.set(Role::ekoDelay, k.delaySetting);
        const auto r = c.run(impulse((int)k.delaySamples + 600));
        const int whole = (int)k.delaySamples;
        const float part = (float)(k.delaySamples - whole);
        EXPECT_NEAR(r.mono[0], 0.5f, 1e-6) << k.delaySetting;
        EXPECT_NEAR(r.mono[(size_t)whole], 0.5f * (1.0f - part), 1e-3) << k.delaySetting;
        EXPECT_NEAR(r.mono[(size_t)whole + 1], 0.5f * part, 1e-3) << k.delaySetting;
        float elsewhere = 0.0f;
        for (size_t i = 1; i < r.mono.size(); ++i)
            if (i != (size_t)whole && i != (size_t)whole + 1)
                elsewhere = std::max(elsewhere, std::abs(r.mono[i]));
        EXPECT_LT(elsewhere, 1e-6) << k.delaySetting;
    }
}

TEST_P(EffectChain, EkoDelayChangeGlidesWithATimeConstantOf2000Samples)
{
    Chain c;
    c.set(Role::ekoMix, 5.0f);
    c.set(Role::ekoDelay, 0.5f);
    c.run(std::vector<float>(512, 0.0f));
    EXPECT_FLOAT_EQ(c.p.ekoDelay, 22050.0f);

    c.set(Role::ekoDelay, 0.25f);
    const auto r = c.run(impulse(12288));
    // After 2000 samples the glide has covered 1 - 1/e of the distance.
    const double expected = 11025.0 + 11025.0 * std::pow(1.0 - 0.0005, 12288);
    EXPECT_NEAR(c.p.ekoDelay, expected, 1.0);
    // An impulse at the change comes back later than the new delay, since the delay was still shrinking.
    size_t echoAt = 1;
    for (size_t i = 1; i < r.mono.size(); ++i)
        if (std::abs(r.mono[i]) > std::abs(r.mono[echoAt]))
            echoAt = i;
    EXPECT_GT(echoAt, 11025u + 20u);
    EXPECT_LT(echoAt, 11025u + 80u);
}

// Successive echoes of an impulse shrink by the feedback, which Eko Repeat sets
// at a tenth and limits to +-0.95; the echo always dies away.
TEST_P(EffectChain, EkoRepeatSetsTheFeedbackAndTheEchoDecays)
{
    const std::pair<float, float> cases[] = {{10.0f, 0.95f}, {-10.0f, -0.95f}, {5.0f, 0.5f},
                                             {30.0f, 0.95f}, {-30.0f, -0.95f}, {0.0f, 0.0f}};
    const int delay = 441;
    for (const auto& [repeat, feedback] : cases)
    {
        Chain c;
        c.set(Role::ekoMix, 5.0f);
        c.set(Role::ekoDelay, 0.01f);
        c.set(Role::ekoRepeat, repeat);
        const auto r = c.run(impulse(delay * 400));
        auto echo = [&](int k)
        {
            double sum = 0.0;
            for (int i = k * delay - 2; i <= k * delay + 2; ++i)
                sum += r.mono[(size_t)i];
            return sum;
        };
        EXPECT_NEAR(echo(1), 0.5, 1e-4) << repeat;
        for (int k = 1; k < 5; ++k)
            EXPECT_NEAR(echo(k + 1), echo(k) * feedback, 1e-4) << repeat << " echo " << k;
        EXPECT_LT(peak(r.mono, (size_t)delay * 350), 1e-6) << repeat;
    }
}

TEST_P(EffectChain, ReverbMixSetsWetAndDryLevels)
{
    struct Case
    {
        float mix, wet, dry;
        bool tail;
    };
    const Case cases[] = {
        {-5.0f, 0.0f, 0.5f, false}, {0.0f, 0.165f, 0.25f, true}, {-2.5f, 0.0825f, 0.375f, true}};
    for (const auto& k : cases)
    {
        Chain c;
        c.set(Role::reverbMix, k.mix);
        c.set(Role::reverbSize, 8.0f);
        c.set(Role::reverbWidth, 10.0f);
        c.set(Role::reverbDamp, 3.0f);
        const auto r = c.run(impulse(22050));
        const auto& params = c.p.reverb.getParameters();
        EXPECT_FLOAT_EQ(params.wetLevel, k.wet) << k.mix;
        EXPECT_FLOAT_EQ(params.dryLevel, k.dry) << k.mix;
        EXPECT_FLOAT_EQ(params.roomSize, 0.8f);
        EXPECT_FLOAT_EQ(params.width, 1.0f);
        EXPECT_FLOAT_EQ(params.damping, 0.3f);
        EXPECT_EQ(params.freezeMode, 0.0f);
        // Only the reverb can ring on for a quarter second after an impulse.
        const float late = peak(r.left, 11025);
        if (k.tail)
            EXPECT_GT(late, 1e-5) << k.mix;
        else
            EXPECT_LT(late, 1e-6) << k.mix;
    }
}

// With every stage transparent the chain is the fixed level 0.025, flat above
// the DC blockers and the same on both channels.
TEST_P(EffectChain, TransparentChainHasTheFixedLevel)
{
    for (double f : {200.0, 1000.0, 8000.0})
    {
        Chain c;
        const auto r = c.run(sine(f, 44100.0, 22050));
        EXPECT_NEAR(amplitudeAt(r.left, f, 44100.0, 4410, 17640) / 0.5, 0.025, 0.025 * 0.01) << f;
        EXPECT_EQ(r.left, r.right);
    }
}

TEST_P(EffectChain, OutputStaysWithinOneWhateverTheLevelAndTrim)
{
    const auto in = []
    {
        auto v = noise(8192, 3);
        for (auto& x : v)
            x *= 400.0f; // far beyond what the voices make
        return v;
    }();
    for (float trim : {0.5f, 1.0f, 8.0f, 1000.0f})
        for (bool allMixes : {false, true})
        {
            Chain c;
            c.p.currentTrim = trim;
            if (allMixes)
            {
                c.set(Role::fazorMix, 10.0f);
                c.set(Role::korusMix, 10.0f);
                c.set(Role::korusShift, 0.1f);
                c.set(Role::ekoMix, 5.0f);
                c.set(Role::ekoRepeat, 10.0f);
                c.set(Role::reverbMix, 0.0f);
                c.set(Role::reverbSize, 10.0f);
            }
            const auto r = c.run(in);
            for (const auto* ch : {&r.left, &r.right})
                for (float y : *ch)
                    ASSERT_TRUE(std::isfinite(y) && std::abs(y) <= 1.0f) << trim << " " << y;
            EXPECT_GT(peak(r.left), 0.5f) << trim;
        }
}

TEST_P(EffectChain, SaturationFollowsTanhAndNeverPassesOne)
{
    std::vector<float> x;
    for (float v = 1e-30f; v < 1e-3f; v *= 1.37f)
        x.push_back(v);
    for (float v = 1e-3f; v < 40.0f; v += 1.3e-4f)
        x.push_back(v);
    x.push_back(std::numeric_limits<float>::max());
    x.push_back(std::numeric_limits<float>::infinity());
    const size_t positives = x.size();
    for (size_t i = 0; i < positives; ++i)
        x.push_back(-x[i]);
    x.push_back(0.0f);

    auto y = x;
    saturate(y.data(), (int)y.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double expected = std::tanh((double)x[i]);
        ASSERT_NEAR(y[i], expected, 4e-7) << x[i];
        ASSERT_LE(std::abs(y[i]), 1.0f) << x[i];
        if (x[i] != 0.0f && std::abs(x[i]) < 1e-3f)
        {
            ASSERT_NEAR(y[i] / x[i], 1.0, 1e-6) << x[i]; // quiet signals pass unchanged
        }
    }
    EXPECT_EQ(y.back(), 0.0f);

    float broken[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    saturate(broken, 2);
    EXPECT_EQ(broken[0], 0.0f); // silence rather than full scale
    EXPECT_EQ(broken[1], 0.0f);
}

TEST_P(EffectChain, NonFiniteParameterValuesReadAsZero)
{
    const int roles[] = {Role::fazorRate,  Role::fazorFreq,  Role::fazorWidth,  Role::fazorMix,
                         Role::korusShift, Role::korusMix,   Role::ekoDelay,    Role::ekoRepeat,
                         Role::ekoMix,     Role::reverbSize, Role::reverbWidth, Role::reverbDamp,
                         Role::reverbMix};
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        Chain c;
        for (int role : roles)
            c.set(role, bad);
        const auto r = c.run(noise(4096, 9));
        for (const auto* ch : {&r.mono, &r.left, &r.right})
            for (float y : *ch)
                ASSERT_TRUE(std::isfinite(y)) << bad;
        EXPECT_GT(peak(r.left), 0.0f);
    }
}

TEST_P(EffectChain, TrimZeroIsSilence)
{
    Chain c;
    c.set(Role::fazorMix, 10.0f);
    c.set(Role::korusMix, 10.0f);
    c.set(Role::ekoMix, 5.0f);
    c.set(Role::reverbMix, 0.0f);
    c.p.currentTrim = 0.0f;
    const auto r = c.run(noise(4096, 5));
    EXPECT_EQ(peak(r.left), 0.0f);
    EXPECT_EQ(peak(r.right), 0.0f);
}

TEST_P(EffectChain, NoDcOffsetAtTheOutput)
{
    Chain c;
    c.set(Role::fazorMix, 5.0f);
    c.set(Role::korusMix, 3.0f);
    c.set(Role::korusShift, 0.05f);
    c.set(Role::ekoMix, 2.0f);
    c.set(Role::ekoRepeat, 6.0f);
    c.set(Role::reverbMix, -2.0f);
    auto in = sine(220.0, 44100.0, 88200, 2.0f);
    for (auto& x : in)
        x += 3.0f; // a large offset in the mix
    const auto r = c.run(in);
    for (const auto* ch : {&r.left, &r.right})
    {
        double sum = 0.0;
        for (size_t i = 44100; i < ch->size(); ++i)
            sum += (*ch)[i];
        EXPECT_LT(std::abs(sum / 44100.0), 1e-4);
    }
}

TEST_P(EffectChain, UnpreparedChainWritesSilenceAndReadsNothing)
{
    VelkProcessor p;
    p.mixBuffer.setSize(1, 64);
    p.mixBuffer.clear();
    p.mixBuffer.setSample(0, 0, 1.0f);
    juce::AudioBuffer<float> out(2, 128);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            out.setSample(ch, i, 0.5f);
    p.processEffects(128, out);
    EXPECT_EQ(out.getMagnitude(0, 128), 0.0f);

    // Prepared, but asked for more than the mix holds: the rest is silent.
    p.prepareEffects(44100.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            out.setSample(ch, i, 0.5f);
    p.processEffects(128, out);
    EXPECT_EQ(out.getMagnitude(64, 64), 0.0f);
}

// Through the whole instrument: a played note sounds, and after its release the
// voices, echo and reverb die away to silence.
TEST_P(EffectChain, ReleasedNoteDiesAwayToSilence)
{
    const double rate = 44100.0;
    const int block = 256;
    VelkProcessor p;
    p.setRateAndBufferSizeDetails(rate, block);
    p.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;

    auto render = [&](double seconds, bool noteOn, bool noteOff)
    {
        float loudest = 0.0f;
        const int blocks = (int)(seconds * rate / block);
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (b == 0 && noteOn)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
            if (b == 0 && noteOff)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            p.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float y = buffer.getSample(ch, i);
                    EXPECT_TRUE(std::isfinite(y) && std::abs(y) <= 1.0f);
                    loudest = std::max(loudest, std::abs(y));
                }
        }
        return loudest;
    };

    EXPECT_GT(render(1.0, true, false), 1e-3) << "the note never sounded";
    render(14.0, false, true);
    EXPECT_LT(render(1.0, false, false), 1e-4);
    EXPECT_FALSE(p.anyVoiceActive());
}

TEST(VectorPaths, ChorusAndTheWholeChainGiveTheSameBitsOnEverySet)
{
    // The chorus taps have their own kernels per instruction set; they, and the
    // chain around them, must give the same bits on every one. The shift moves
    // from block to block (lines in and out of step, every tap read the slow
    // way and the fast way), blocks of odd lengths leave tails to the scalar loop.
    const auto in = noise(30000, 5);
    struct Output
    {
        Velk::VectorIsa isa;
        std::vector<float> korus, mono, left, right;
    };
    std::vector<Output> outputs;
    forEachVectorIsa(
        [&](Velk::VectorIsa isa)
        {
            Output o{isa, {}, {}, {}, {}};
            Korus korus;
            for (auto& line : korus.lines)
            {
                line.maxDelay = 2646.0f;
                line.buffer.assign(8192, 0.0f);
            }
            Chain chain(48000.0);
            chain.set(Role::fazorMix, 6.0f);
            chain.set(Role::fazorFreq, 4.0f);
            chain.set(Role::korusMix, 7.0f);
            chain.set(Role::ekoMix, 3.0f);
            chain.set(Role::ekoRepeat, 6.0f);
            chain.set(Role::reverbMix, 1.0f);
            chain.set(Role::reverbSize, 8.0f);
            juce::Random r(11);
            for (size_t start = 0; start < in.size();)
            {
                const int n = std::min(1 + r.nextInt(Chain::block), static_cast<int>(in.size() - start));
                const float shift = r.nextInt(4) == 0 ? 0.0f : 0.4f * r.nextFloat() - 0.2f;
                std::vector<float> x(in.begin() + static_cast<long>(start),
                                     in.begin() + static_cast<long>(start) + n);
                runKorus(korus, shift, 0.2f * static_cast<float>(start % 6), x.data(), n);
                o.korus.insert(o.korus.end(), x.begin(), x.end());

                chain.set(Role::korusShift, shift);
                chain.set(Role::ekoDelay, 0.01f + 0.2f * r.nextFloat());
                std::copy(in.begin() + static_cast<long>(start), in.begin() + static_cast<long>(start) + n,
                          chain.p.mixBuffer.getWritePointer(0));
                chain.p.processEffects(n, chain.out);
                const float* m = chain.p.mixBuffer.getReadPointer(0);
                o.mono.insert(o.mono.end(), m, m + n);
                o.left.insert(o.left.end(), chain.out.getReadPointer(0), chain.out.getReadPointer(0) + n);
                o.right.insert(o.right.end(), chain.out.getReadPointer(1), chain.out.getReadPointer(1) + n);
                start += static_cast<size_t>(n);
            }
            outputs.push_back(std::move(o));
        });
    ASSERT_GT(peak(outputs[0].korus), 0.1f);
    ASSERT_GT(peak(outputs[0].left), 0.01f);
    const auto same = [](const std::vector<float>& a, const std::vector<float>& b)
    { return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0; };
    for (size_t k = 1; k < outputs.size(); ++k)
    {
        SCOPED_TRACE(vectorIsaName(outputs[k].isa));
        EXPECT_TRUE(same(outputs[k].korus, outputs[0].korus));
        EXPECT_TRUE(same(outputs[k].mono, outputs[0].mono));
        EXPECT_TRUE(same(outputs[k].left, outputs[0].left));
        EXPECT_TRUE(same(outputs[k].right, outputs[0].right));
    }
}
