#include "core/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The effect chain: phaser, chorus and echo in place on the mono mix, the mono
// DC blocker into both channels, then reverb, output DC blockers, trim and tanh.

#if defined(_MSC_VER)
#define VELK_NOINLINE __declspec(noinline)
#else
#define VELK_NOINLINE __attribute__((noinline))
#endif

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double pi = juce::MathConstants<double>::pi;

// Coefficients are recomputed once per this many samples.
constexpr int fazorControlPeriod = 16;

// Scratch size for the chorus cascade; processing runs in chunks of this.
constexpr int korusChunk = 128;

int nextPowerOfTwo(long long atLeast)
{
    int n = 1;
    while (n < atLeast)
        n <<= 1;
    return n;
}

// v minus its floor; the usual case (already in 0..1) costs one compare.
template <typename T> T wrapUnit(T v)
{
    if (v < T(0) || v >= T(1))
        v -= std::floor(v);
    return v;
}

// Linear read `delay` samples behind write position w of a power-of-two line.
// The integer and fractional parts are split from the delay itself, which gives
// exactly floor(w - delay) and (w - delay) - floor(w - delay) without a wide
// intermediate; the mask wraps negative positions.
inline float readBehind(const float* buf, int mask, int w, float delay)
{
    const int whole = static_cast<int>(delay); // delay >= 0
    const float part = delay - static_cast<float>(whole);
    // 1 when part > 0 (part is never negative), without a float compare, which
    // keeps the tap loop free of branches and vectorisable.
    uint32_t bits;
    std::memcpy(&bits, &part, sizeof bits);
    const int carry = static_cast<int>((bits | (0u - bits)) >> 31);
    const int i = w - whole - carry;
    const float frac = static_cast<float>(carry) - part;
    const float a = buf[i & mask];
    const float b = buf[(i + 1) & mask];
    return a + (b - a) * frac;
}

// One pitch-shifting line: two taps half a sweep apart, crossfaded by triangles.
inline float korusTaps(const float* buf, int mask, int w, float q, float maxDelay)
{
    const float half = q + 0.5f;
    const float q2 = half - static_cast<float>(static_cast<int>(half)); // less 1 if 1 or more
    const float v1 = readBehind(buf, mask, w, q * maxDelay + 1.0f);
    const float v2 = readBehind(buf, mask, w, q2 * maxDelay + 1.0f);
    const float w1 = 1.0f - std::fabs(2.0f * q - 1.0f);
    const float w2 = 1.0f - std::fabs(2.0f * q2 - 1.0f);
    return w1 * v1 + w2 * v2;
}

// The phases of the six lines over a chunk: each is frac(previous + step). The
// six chains run side by side so that their latencies overlap.
inline void korusPhases(Velk::Korus& korus, const float (&steps)[6], float (&phases)[6][korusChunk], int n)
{
    float q[6];
    for (int k = 0; k < 6; ++k)
        q[k] = korus.lines[k].phase;
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 6; ++k)
            phases[k][t] = q[k] = wrapUnit(q[k] + steps[k]);
    for (int k = 0; k < 6; ++k)
        korus.lines[k].phase = q[k];
}

// Writes a chunk of input into a line at its write position; the write
// position itself advances after the taps are read.
inline void korusWrite(Velk::Korus::Line& line, const float* in, int n)
{
    float* buf = line.buffer.data();
    const int mask = static_cast<int>(line.buffer.size()) - 1;
    for (int t = 0; t < n; ++t)
        buf[(line.write + t) & mask] = in[t];
}

// The summed taps of two lines over a chunk. Nothing here aliases, which lets
// the compiler vectorise the loop (the buffer reads become gathers); kept out
// of line, since inlined the compiler loses the no-alias promise.
VELK_NOINLINE void korusPairTaps(const float* __restrict bufA, const float* __restrict bufB, int maskA,
                                 int maskB, int wA, int wB, const float* __restrict phasesA,
                                 const float* __restrict phasesB, float dA, float dB, float* __restrict out,
                                 int n)
{
    for (int t = 0; t < n; ++t)
        out[t] =
            korusTaps(bufA, maskA, wA + t, phasesA[t], dA) + korusTaps(bufB, maskB, wB + t, phasesB[t], dB);
}

// One pair of lines fed by the same input; out may alias in. The chunk is
// written before the taps are read: a tap reaches at most the sample written
// at its own time (delay >= 1) and far less than a line length back, so this
// equals writing and reading sample by sample.
void korusPair(Velk::Korus::Line& a, Velk::Korus::Line& b, const float* phasesA, const float* phasesB,
               const float* in, float* out, int n)
{
    korusWrite(a, in, n);
    korusWrite(b, in, n);

    const int maskA = static_cast<int>(a.buffer.size()) - 1;
    const int maskB = static_cast<int>(b.buffer.size()) - 1;
    korusPairTaps(a.buffer.data(), b.buffer.data(), maskA, maskB, a.write, b.write, phasesA, phasesB,
                  a.maxDelay, b.maxDelay, out, n);
    a.write = (a.write + n) & maskA;
    b.write = (b.write + n) & maskB;
}

} // namespace

namespace Velk
{
void runFazor(FazorStage (&stages)[4], double& phase, int& counter, const FazorControl& control, float* x,
              int n)
{
    const float maxFrequency = static_cast<float>(0.45 * control.sampleRate);
    float c0 = stages[0].coefficient, c1 = stages[1].coefficient;
    float c2 = stages[2].coefficient, c3 = stages[3].coefficient;
    float s0 = stages[0].state, s1 = stages[1].state;
    float s2 = stages[2].state, s3 = stages[3].state;
    double ph = phase;
    int count = counter;

    for (int i = 0; i < n; ++i)
    {
        if (count == 0)
        {
            const float sweep = static_cast<float>((std::sin(twoPi * ph) * 5.0 + 5.0) * control.depth * 0.1);
            float c[4];
            for (int k = 0; k < 4; ++k)
            {
                const float f = 440.0f * std::exp2(control.width * static_cast<float>(k) + sweep - 5.0f);
                const float used = f < 5.0f ? 5.0f : std::min(f, maxFrequency);
                const float t = std::tan(static_cast<float>(pi * used / control.sampleRate));
                c[k] = (t - 1.0f) / (t + 1.0f);
            }
            c0 = c[0];
            c1 = c[1];
            c2 = c[2];
            c3 = c[3];
        }

        const float a = x[i];
        const float b0 = c0 * a + s0;
        s0 = a - c0 * b0;
        const float b1 = c1 * b0 + s1;
        s1 = b0 - c1 * b1;
        const float b2 = c2 * b1 + s2;
        s2 = b1 - c2 * b2;
        const float b3 = c3 * b2 + s3;
        s3 = b2 - c3 * b3;

        count = (count + 1) & (fazorControlPeriod - 1);
        ph = wrapUnit(ph + control.step);
        x[i] = a + b3 * control.wet;
    }

    stages[0] = {c0, s0};
    stages[1] = {c1, s1};
    stages[2] = {c2, s2};
    stages[3] = {c3, s3};
    phase = ph;
    counter = count;
}

void runKorus(Korus& korus, float shift, float wet, float* x, int n)
{
    // Lines 1, 4 and 5 shift down, lines 2, 3 and 6 up.
    const float down = 1.0f - std::exp2(-shift);
    const float up = 1.0f - std::exp2(shift);
    auto& l = korus.lines;
    const float steps[6] = {down / l[0].maxDelay, up / l[1].maxDelay,   up / l[2].maxDelay,
                            down / l[3].maxDelay, down / l[4].maxDelay, up / l[5].maxDelay};
    const float wetGain = 0.75f * wet;
    const float dryGain = 1.0f - wet;

    float phases[6][korusChunk];
    float cascade[korusChunk];
    for (int start = 0; start < n; start += korusChunk)
    {
        const int count = std::min(korusChunk, n - start);
        float* chunk = x + start;
        korusPhases(korus, steps, phases, count);
        korusPair(l[0], l[1], phases[0], phases[1], chunk, cascade, count);
        korusPair(l[2], l[3], phases[2], phases[3], cascade, cascade, count);
        korusPair(l[4], l[5], phases[4], phases[5], cascade, cascade, count);
        for (int i = 0; i < count; ++i)
            chunk[i] = cascade[i] * wetGain + chunk[i] * dryGain;
    }
}

void runEko(std::vector<float>& line, int& write, float& delay, float target, float feedback, float wet,
            float* x, int n)
{
    float* mem = line.data();
    const int mask = static_cast<int>(line.size()) - 1;
    const float dry = 1.0f - wet;
    float d = delay;
    int w = write;
    for (int i = 0; i < n; ++i)
    {
        d += (target - d) * 0.0005f;
        const float a = x[i];
        const float e = readBehind(mem, mask, w, d);
        mem[w] = e * feedback + a;
        w = (w + 1) & mask;
        x[i] = e * wet + a * dry;
    }
    delay = d;
    write = w;
}

void runDcBlocker(DcBlocker& blocker, const float* in, float* out, int n, float gain)
{
    const float c = blocker.coefficient;
    float lastIn = blocker.lastInput;
    float lastOut = blocker.lastOutput;
    for (int i = 0; i < n; ++i)
    {
        const float a = in[i];
        const float y = c * lastOut + (a - lastIn);
        lastIn = a;
        lastOut = y;
        out[i] = y * gain;
    }
    blocker.lastInput = lastIn;
    blocker.lastOutput = lastOut;
}

// tanh as an odd rational function of degrees 13 and 6 on |x| up to 7.9053,
// where it reaches the float just below 1; within 4e-7 of tanh everywhere,
// never beyond +-1, and free of branches so that it vectorises. The clamp works
// on the magnitude's bits, which order like the magnitudes themselves; a NaN
// (whose bits lie above infinity's) comes out as silence, not as full scale.
void saturate(float* __restrict x, int n)
{
    constexpr uint32_t limitBits = 0x40FCF84Fu; // 7.90531110763549805f
    constexpr uint32_t infinityBits = 0x7F800000u;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        const uint32_t sign = bits & 0x80000000u;
        uint32_t magnitude = bits & 0x7FFFFFFFu;
        const uint32_t keep = static_cast<uint32_t>(magnitude <= infinityBits) * 0xFFFFFFFFu;
        magnitude = std::min(magnitude, limitBits) & keep;
        float a;
        std::memcpy(&a, &magnitude, sizeof a);
        const float a2 = a * a;
        float p = -2.76076847742355e-16f;
        p = p * a2 + 2.00018790482477e-13f;
        p = p * a2 + -8.60467152213735e-11f;
        p = p * a2 + 5.12229709037114e-08f;
        p = p * a2 + 1.48572235717979e-05f;
        p = p * a2 + 6.37261928875436e-04f;
        p = p * a2 + 4.89352455891786e-03f;
        float q = 1.19825839466702e-06f;
        q = q * a2 + 1.18534705686654e-04f;
        q = q * a2 + 2.26843463243900e-03f;
        q = q * a2 + 4.89352518554385e-03f;
        const float y = a * p / q;
        uint32_t out;
        std::memcpy(&out, &y, sizeof out);
        out |= sign;
        std::memcpy(&x[i], &out, sizeof out);
    }
}
} // namespace Velk

void VelkProcessor::prepareEffects(double sr)
{
    sampleRate = sr;

    fazorPhase = 0.0;
    fazorCounter = 0;
    for (auto& stage : fazorStages)
        stage.state = 0.0f;

    const float korusDelay = static_cast<float>(0.06 * sr);
    const int korusLength = nextPowerOfTwo(2LL * static_cast<long long>(std::floor(korusDelay)) + 8);
    for (auto& line : korus.lines)
    {
        line.maxDelay = korusDelay;
        line.buffer.assign(static_cast<size_t>(korusLength), 0.0f);
        line.write = 0;
        line.phase = 0.0f;
    }

    ekoRate = sr;
    ekoLine.assign(static_cast<size_t>(nextPowerOfTwo(static_cast<long long>(std::floor(2.1 * sr)))), 0.0f);
    ekoWrite = 0;
    ekoDelay = -1.0f;

    // The mono blocker's corner (13.845641 Hz) is evaluated in single precision.
    const float monoCorner = 440.0f * std::exp2(-4.99f);
    dcBlockers[0].coefficient = static_cast<float>(1.0 - twoPi * static_cast<double>(monoCorner) / sr);
    dcBlockers[1].coefficient = static_cast<float>(1.0 - 10.0 * pi / sr);
    dcBlockers[2].coefficient = dcBlockers[1].coefficient;
    for (auto& blocker : dcBlockers)
    {
        blocker.lastInput = 0.0f;
        blocker.lastOutput = 0.0f;
    }

    reverb.setSampleRate(sr);
    reverb.reset();
}

void VelkProcessor::processEffects(int numSamples, juce::AudioBuffer<float>& output)
{
    juce::ScopedNoDenormals noDenormals;

    // An unprepared chain or a short buffer must never be read past its end.
    const bool ready = mixBuffer.getNumChannels() > 0 && output.getNumChannels() >= 2 && !ekoLine.empty() &&
                       !korus.lines[0].buffer.empty();
    const int wanted = juce::jlimit(0, output.getNumSamples(), numSamples);
    const int n = ready ? std::min(wanted, mixBuffer.getNumSamples()) : 0;
    for (int ch = 0; ch < std::min(2, output.getNumChannels()); ++ch)
        output.clear(ch, n, wanted - n);
    if (!ready)
        return;

    const auto& roles = Velk::ids();
    // A value that is not finite (which a misbehaving host can set) reads as 0.
    auto value = [&](int role)
    {
        const float v = roles[role] < 0 ? 0.0f : rawValues[roles[role]]->load();
        return std::isfinite(v) ? v : 0.0f;
    };
    float* mix = mixBuffer.getWritePointer(0);

    Velk::FazorControl fazor;
    fazor.step = 440.0 * std::exp2(static_cast<double>(value(Velk::Role::fazorRate)) - 5.0) / sampleRate;
    fazor.depth = value(Velk::Role::fazorFreq);
    fazor.width = value(Velk::Role::fazorWidth);
    fazor.wet = value(Velk::Role::fazorMix) * 0.1f;
    fazor.sampleRate = sampleRate;
    Velk::runFazor(fazorStages, fazorPhase, fazorCounter, fazor, mix, n);

    Velk::runKorus(korus, value(Velk::Role::korusShift), value(Velk::Role::korusMix) * 0.1f, mix, n);

    const float seconds = juce::jlimit(0.001f, 2.0f, value(Velk::Role::ekoDelay));
    const float target = static_cast<float>(static_cast<double>(seconds) * ekoRate);
    if (ekoDelay < 0.0f) // first block after preparation: no glide
        ekoDelay = target;
    Velk::runEko(ekoLine, ekoWrite, ekoDelay, target,
                 juce::jlimit(-0.95f, 0.95f, value(Velk::Role::ekoRepeat) * 0.1f),
                 value(Velk::Role::ekoMix) * 0.1f, mix, n);

    float* left = output.getWritePointer(0);
    float* right = output.getWritePointer(1);
    Velk::runDcBlocker(dcBlockers[0], mix, left, n, Velk::monoGain);
    std::copy(left, left + n, right);

    // Set at every block, also when nothing changed.
    const float m = juce::jlimit(0.0f, 1.0f, (value(Velk::Role::reverbMix) + 5.0f) / 10.0f);
    juce::Reverb::Parameters params;
    params.roomSize = value(Velk::Role::reverbSize) * 0.1f;
    params.damping = value(Velk::Role::reverbDamp) * 0.1f;
    params.wetLevel = 0.33f * m;
    params.dryLevel = 0.5f * (1.0f - m);
    params.width = value(Velk::Role::reverbWidth) * 0.1f;
    params.freezeMode = 0.0f;
    reverb.setParameters(params);
    reverb.processStereo(left, right, n);

    const float trim = currentTrim.load();
    if (outputDcBlock)
    {
        Velk::runDcBlocker(dcBlockers[1], left, left, n, trim);
        Velk::runDcBlocker(dcBlockers[2], right, right, n, trim);
    }
    else
    {
        juce::FloatVectorOperations::multiply(left, trim, n);
        juce::FloatVectorOperations::multiply(right, trim, n);
    }
    Velk::saturate(left, n);
    Velk::saturate(right, n);
}
