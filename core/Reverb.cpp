#include "core/Reverb.h"

#include "core/VectorKernels.h"

#include <algorithm>
#include <cstring>

// Vectors wider than the default instruction set only ever pass between inlined helpers.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace Velk
{
namespace
{
// Samples taken at once: their reads come before any of their writes, which
// holds while a run is no longer than the shortest line.
constexpr int maxRun = Reverb::numCombs;
// Each line is followed by room for a run's worth of its beginning, so that a
// run past its end reads and writes in one piece.
constexpr int pad = maxRun;

typedef float Vec __attribute__((vector_size(4 * maxRun)));

// The framework's guard against denormals, exactly as it is applied there.
template <class T> inline void undenormalise(T& x)
{
#if JUCE_INTEL
    x += 0.1f;
    x -= 0.1f;
#else
    (void)x;
#endif
}

// Rows become columns: each step pairs row i with row i + 8 and interleaves them,
// which moves the row number's bits one place on into the column's; four steps
// move all four.
inline __attribute__((always_inline)) void transpose(Vec (&m)[maxRun])
{
    static_assert(maxRun == 16, "the steps are written for 16 x 16");
    for (int step = 0; step < 4; ++step)
    {
        Vec q[maxRun];
        for (int i = 0; i < maxRun / 2; ++i)
        {
            q[2 * i] = __builtin_shufflevector(m[i], m[i + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                               22, 7, 23);
            q[2 * i + 1] = __builtin_shufflevector(m[i], m[i + 8], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                                   29, 14, 30, 15, 31);
        }
        for (int i = 0; i < maxRun; ++i)
            m[i] = q[i];
    }
}

struct RunValues
{
    alignas(64) float input[maxRun], damp[maxRun], feedback[maxRun], dry[maxRun], wet1[maxRun], wet2[maxRun];
};

// Where line j's next run starts.
inline float* at(const Reverb::Lines& lines, float* memory, int j)
{
    const auto& line = lines.line[j];
    return memory + line.start + static_cast<size_t>(line.index);
}

// One run of r samples; Full where r is the whole vector, so that nothing is
// copied piecemeal. Each comb's step is the framework's, on all sixteen combs at
// once; the sums, all-passes and output keep the framework's order, sixteen
// samples side by side. Lanes past r are worked out and thrown away.
template <bool Full>
inline __attribute__((always_inline)) void run(Reverb::Lines& lines, float* memory, const RunValues& v,
                                               float* left, float* right, int runLength)
{
    constexpr int numCombs = Reverb::numCombs;
    const int r = Full ? maxRun : runLength;
    const size_t bytes = sizeof(float) * static_cast<size_t>(r);
    const auto get = [=](const float* src)
    {
        Vec x{};
        std::memcpy(&x, src, Full ? sizeof x : bytes);
        return x;
    };
    const auto put = [=](float* dst, const Vec& x) { std::memcpy(dst, &x, Full ? sizeof x : bytes); };
    const auto vec = [](const float(&a)[maxRun])
    {
        Vec x;
        std::memcpy(&x, a, sizeof x);
        return x;
    };

    // The combs' outputs (a line holds a whole vector's worth past its run), summed in comb order.
    Vec m[numCombs];
    for (int j = 0; j < numCombs; ++j)
        std::memcpy(&m[j], at(lines, memory, j), sizeof(Vec));
    Vec outL{}, outR{};
    for (int j = 0; j < numCombs / 2; ++j)
    {
        outL += m[j];
        outR += m[numCombs / 2 + j];
    }

    // Comb by comb turned into sample by sample, stepped, and back.
    transpose(m);
    Vec last;
    std::memcpy(&last, lines.last, sizeof last);
    for (int i = 0; i < r; ++i)
    {
        const float damp = v.damp[i];
        last = (m[i] * (1.0f - damp)) + (last * damp);
        undenormalise(last);
        Vec temp = v.input[i] + (last * v.feedback[i]);
        undenormalise(temp);
        m[i] = temp;
    }
    std::memcpy(lines.last, &last, sizeof last);
    transpose(m);
    for (int j = 0; j < numCombs; ++j)
        put(at(lines, memory, j), m[j]);

    for (int side = 0; side < 2; ++side)
    {
        Vec& x = side == 0 ? outL : outR;
        for (int k = 0; k < Reverb::numAllPasses / 2; ++k)
        {
            const int p = side * (Reverb::numAllPasses / 2) + k;
            float* buffer = at(lines, memory, Reverb::numCombs + p);
            const Vec buffered = get(buffer);
            Vec temp = x + (buffered * 0.5f);
            undenormalise(temp);
            put(buffer, temp);
            x = buffered - x;
        }
    }

    const Vec wet1 = vec(v.wet1), wet2 = vec(v.wet2), dry = vec(v.dry);
    put(left, outL * wet1 + outR * wet2 + get(left) * dry);
    put(right, outR * wet1 + outL * wet2 + get(right) * dry);
}

VELK_KERNEL_INLINE void fullRunBody(Reverb::Lines& lines, float* memory, const RunValues& v, float* left,
                                    float* right)
{
    run<true>(lines, memory, v, left, right, maxRun);
}

VELK_KERNEL_INLINE void partRunBody(Reverb::Lines& lines, float* memory, const RunValues& v, float* left,
                                    float* right, int r)
{
    run<false>(lines, memory, v, left, right, r);
}

VELK_KERNEL_EVERY_SET(fullRun,
                      (Reverb::Lines & lines, float* memory, const RunValues& v, float* left, float* right),
                      (lines, memory, v, left, right))
VELK_KERNEL_EVERY_SET(partRun,
                      (Reverb::Lines & lines, float* memory, const RunValues& v, float* left, float* right,
                       int r),
                      (lines, memory, v, left, right, r))

// Before a run from index on a line of size: the beginning that a vector read
// reaches past the end copied there; after a run of r, what it wrote there
// copied back.
void spanStart(float* line, int index, int size)
{
    const int over = index + maxRun - size;
    if (over > 0)
        std::memmove(line + size, line, sizeof(float) * static_cast<size_t>(over));
}

int spanEnd(float* line, int index, int size, int r)
{
    const int over = index + r - size;
    if (over > 0)
        std::memcpy(line, line + size, sizeof(float) * static_cast<size_t>(over));
    return over >= 0 ? over : index + r;
}

// r of a value's next values; one that has arrived stays at its target.
void glide(juce::SmoothedValue<float>& value, float* out, int r)
{
    if (!value.isSmoothing())
        std::fill(out, out + r, value.getTargetValue());
    else
        for (int i = 0; i < r; ++i)
            out[i] = value.getNextValue();
}

bool isFrozen(float freezeMode)
{
    return freezeMode >= 0.5f;
}
} // namespace

Reverb::Reverb()
{
    vectorIsa(); // the choice is made here, not on the audio thread
    setParameters(Parameters());
    setSampleRate(44100.0);
}

void Reverb::setParameters(const Parameters& newParams)
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;
    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue(newParams.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue(0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue(0.5f * wet * (1.0f - newParams.width));
    gain = isFrozen(newParams.freezeMode) ? 0.0f : 0.015f;
    parameters = newParams;
    if (isFrozen(parameters.freezeMode))
    {
        damping.setTargetValue(0.0f);
        feedback.setTargetValue(1.0f);
    }
    else
    {
        damping.setTargetValue(parameters.damping * 0.4f);
        feedback.setTargetValue(parameters.roomSize * 0.28f + 0.7f);
    }
}

void Reverb::setSampleRate(double sampleRate)
{
    static const short combTunings[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}; // at 44100 Hz
    static const short allPassTunings[] = {556, 441, 341, 225};
    const int stereoSpread = 23;
    // Sizes as the framework's, in 64 bits and never empty, whatever the rate.
    const long long rate =
        sampleRate >= 1.0 ? static_cast<long long>(std::min(sampleRate, 2147483647.0)) : 0LL;
    const auto size = [rate](int tuning)
    { return static_cast<int>(std::max(1LL, rate * static_cast<long long>(tuning) / 44100LL)); };

    int sizes[numLines];
    for (int i = 0; i < numCombs / 2; ++i)
    {
        sizes[i] = size(combTunings[i]);
        sizes[numCombs / 2 + i] = size(combTunings[i] + stereoSpread);
    }
    for (int i = 0; i < numAllPasses / 2; ++i)
    {
        sizes[numCombs + i] = size(allPassTunings[i]);
        sizes[numCombs + numAllPasses / 2 + i] = size(allPassTunings[i] + stereoSpread);
    }

    // A line whose size changes starts again at its beginning.
    size_t total = 0;
    for (int j = 0; j < numLines; ++j)
    {
        auto& line = lines.line[j];
        if (sizes[j] != line.size)
            line.index = 0;
        line.size = sizes[j];
        line.start = total;
        total += static_cast<size_t>(sizes[j]) + pad;
    }
    memory.assign(total, 0.0f);
    std::fill(std::begin(lines.last), std::end(lines.last), 0.0f);

    const double smoothTime = 0.01;
    damping.reset(sampleRate, smoothTime);
    feedback.reset(sampleRate, smoothTime);
    dryGain.reset(sampleRate, smoothTime);
    wetGain1.reset(sampleRate, smoothTime);
    wetGain2.reset(sampleRate, smoothTime);
}

void Reverb::reset()
{
    std::fill(memory.begin(), memory.end(), 0.0f);
    std::fill(std::begin(lines.last), std::end(lines.last), 0.0f);
}

void Reverb::processStereo(float* left, float* right, int numSamples) noexcept
{
    int shortest = maxRun;
    for (const auto& line : lines.line)
        shortest = std::min(shortest, line.size);

    RunValues v{};
    float* mem = memory.data();
    for (int done = 0; done < numSamples;)
    {
        const int r = std::min(numSamples - done, shortest);
        for (const auto& line : lines.line)
            spanStart(mem + line.start, line.index, line.size);

        float* l = left + done;
        float* rt = right + done;
        for (int i = 0; i < r; ++i)
            v.input[i] = (l[i] + rt[i]) * gain;
        glide(damping, v.damp, r);
        glide(feedback, v.feedback, r);
        glide(dryGain, v.dry, r);
        glide(wetGain1, v.wet1, r);
        glide(wetGain2, v.wet2, r);
        if (r == maxRun)
            fullRun(lines, mem, v, l, rt);
        else
            partRun(lines, mem, v, l, rt, r);

        for (auto& line : lines.line)
            line.index = spanEnd(mem + line.start, line.index, line.size, r);
        done += r;
    }
}
} // namespace Velk
