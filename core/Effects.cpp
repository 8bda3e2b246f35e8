#include "core/CutoffTan.h"
#include "core/PluginProcessor.h"
#include "core/Units.h"
#include "core/VectorKernels.h"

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

// Wider vectors where the processor has them: kernels built for each
// instruction set, the one of the set in use chosen as they run. Every lane runs
// the same float operations as the scalar form, so the results do not depend on
// the processor.
#if VELK_X86_KERNELS
#include <immintrin.h>
#endif

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double pi = juce::MathConstants<double>::pi;

// Coefficients are recomputed once per this many samples.
constexpr int fazorControlPeriod = 16;

// Scratch size for the chorus cascade; processing runs in chunks of this.
constexpr int korusChunk = 128;

// The lines' lengths; the rates that reach here (at most highestSampleRate)
// need far less than the cap, which only keeps the shift from overflowing.
size_t nextPowerOfTwo(long long atLeast)
{
    constexpr long long cap = 1LL << 30;
    long long n = 1;
    while (n < atLeast && n < cap)
        n <<= 1;
    return static_cast<size_t>(n);
}

// v minus its floor; the usual case (already in 0..1) costs one compare.
template <typename T> T wrapUnit(T v)
{
    if (v < T(0) || v >= T(1))
        v -= std::floor(v);
    return v;
}

// A linear read `delay` (>= 0) samples behind a write position starts `back`
// samples behind it and blends `frac` of the way to the next sample. Both come
// from the delay itself, which gives exactly floor(w - delay) and
// (w - delay) - floor(w - delay) without a wide intermediate.
struct DelaySplit
{
    int back;
    float frac;
};

inline DelaySplit splitDelay(float delay)
{
    const int whole = static_cast<int>(delay);
    const float part = delay - static_cast<float>(whole);
    // 1 when part > 0 (part is never negative), without a float compare, which
    // keeps the loops that use it free of branches and vectorisable.
    uint32_t bits;
    std::memcpy(&bits, &part, sizeof bits);
    const int carry = static_cast<int>((bits | (0u - bits)) >> 31);
    return {whole + carry, static_cast<float>(carry) - part};
}

// Linear read `delay` samples behind write position w of a power-of-two line;
// the mask wraps negative positions.
inline float readBehind(const float* buf, int mask, int w, float delay)
{
    const DelaySplit split = splitDelay(delay);
    const int i = w - split.back;
    const float a = buf[i & mask];
    const float b = buf[(i + 1) & mask];
    return a + (b - a) * split.frac;
}

// Where one tap of a line reads over a chunk: the first of the two samples it
// blends (before the mask), the blend towards the second and the tap's weight.
// readBehind's arithmetic, split from the reads: it depends only on the phase,
// the delay and the write position, which lines kept in step share.
struct KorusTapPlan
{
    alignas(64) int index[korusChunk];
    alignas(64) float frac[korusChunk];
    alignas(64) float weight[korusChunk];
};

inline void planTap(KorusTapPlan& plan, int t, int w, float delay, float weight)
{
    const DelaySplit split = splitDelay(delay);
    plan.index[t] = w - split.back;
    plan.frac[t] = split.frac;
    plan.weight[t] = weight;
}

// One pitch-shifting line: two taps half a sweep apart, crossfaded by triangles.
VELK_KERNEL_INLINE void korusPlanBody(const float* __restrict phases, int w, float maxDelay,
                                      KorusTapPlan& __restrict first, KorusTapPlan& __restrict second, int n)
{
    for (int t = 0; t < n; ++t)
    {
        const float q = phases[t];
        const float half = q + 0.5f;
        const float q2 = half - static_cast<float>(static_cast<int>(half)); // less 1 if 1 or more
        planTap(first, t, w + t, q * maxDelay + 1.0f, 1.0f - std::fabs(2.0f * q - 1.0f));
        planTap(second, t, w + t, q2 * maxDelay + 1.0f, 1.0f - std::fabs(2.0f * q2 - 1.0f));
    }
}

VELK_KERNEL_EVERY_SET(korusPlan,
                      (const float* __restrict phases, int w, float maxDelay, KorusTapPlan& __restrict first,
                       KorusTapPlan& __restrict second, int n),
                      (phases, w, maxDelay, first, second, n))

inline float planRead(const float* buf, int mask, const KorusTapPlan& plan, int t)
{
    const int i = plan.index[t];
    const float a = buf[i & mask];
    const float b = buf[(i + 1) & mask];
    return a + (b - a) * plan.frac[t];
}

// The summed taps of two lines over a chunk; kept out of line, since inlined
// the compiler loses the no-alias promises.
VELK_NOINLINE void korusPairTapsPortable(const float* __restrict bufA, const float* __restrict bufB,
                                         int maskA, int maskB, const KorusTapPlan* planA,
                                         const KorusTapPlan* planB, float* __restrict out, int from, int n)
{
    for (int t = from; t < n; ++t)
    {
        const float a = planA[0].weight[t] * planRead(bufA, maskA, planA[0], t) +
                        planA[1].weight[t] * planRead(bufA, maskA, planA[1], t);
        const float b = planB[0].weight[t] * planRead(bufB, maskB, planB[0], t) +
                        planB[1].weight[t] * planRead(bufB, maskB, planB[1], t);
        out[t] = a + b;
    }
}

#if VELK_X86_KERNELS
// planRead for 16 samples. The two reads of each lane come from one 32-float
// window when all of them fall in it (the usual case: the delay glides by well
// under a sample per sample), from gathers otherwise.
__attribute__((target("avx512f"))) inline __m512 planRead16(const float* buf, int mask,
                                                            const KorusTapPlan& plan, int t)
{
    const __m512i i = _mm512_load_si512(plan.index + t);
    const int base = plan.index[t] - 8;
    const int start = base & mask;
    const __m512i offset = _mm512_sub_epi32(i, _mm512_set1_epi32(base));
    __m512 a, b;
    if (start <= mask + 1 - 32 && _mm512_cmple_epu32_mask(offset, _mm512_set1_epi32(30)) == 0xFFFF)
    {
        const __m512 lo = _mm512_loadu_ps(buf + start);
        const __m512 hi = _mm512_loadu_ps(buf + start + 16);
        a = _mm512_permutex2var_ps(lo, offset, hi);
        b = _mm512_permutex2var_ps(lo, _mm512_add_epi32(offset, _mm512_set1_epi32(1)), hi);
    }
    else
    {
        const __m512i m = _mm512_set1_epi32(mask);
        a = _mm512_i32gather_ps(_mm512_and_si512(i, m), buf, 4);
        b = _mm512_i32gather_ps(_mm512_and_si512(_mm512_add_epi32(i, _mm512_set1_epi32(1)), m), buf, 4);
    }
    return _mm512_add_ps(a, _mm512_mul_ps(_mm512_sub_ps(b, a), _mm512_load_ps(plan.frac + t)));
}

__attribute__((target("avx512f"))) inline __m512 lineTaps16(const float* buf, int mask,
                                                            const KorusTapPlan* plan, int t)
{
    return _mm512_add_ps(
        _mm512_mul_ps(_mm512_load_ps(plan[0].weight + t), planRead16(buf, mask, plan[0], t)),
        _mm512_mul_ps(_mm512_load_ps(plan[1].weight + t), planRead16(buf, mask, plan[1], t)));
}

__attribute__((target("avx512f"))) void korusPairTaps512(const float* bufA, const float* bufB, int maskA,
                                                         int maskB, const KorusTapPlan* planA,
                                                         const KorusTapPlan* planB, float* out, int n)
{
    int t = 0;
    for (; t + 16 <= n; t += 16)
        _mm512_storeu_ps(out + t,
                         _mm512_add_ps(lineTaps16(bufA, maskA, planA, t), lineTaps16(bufB, maskB, planB, t)));
    // Clear the upper halves before legacy SSE code, which would otherwise run
    // slowly; the compiler leaves them set here.
    _mm256_zeroupper();
    korusPairTapsPortable(bufA, bufB, maskA, maskB, planA, planB, out, t, n);
}

// The same for 8 samples, from a 16-float window.
__attribute__((target("avx2"))) inline __m256 planRead8(const float* buf, int mask, const KorusTapPlan& plan,
                                                        int t)
{
    const __m256i i = _mm256_load_si256(reinterpret_cast<const __m256i*>(plan.index + t));
    const int base = plan.index[t] - 4;
    const int start = base & mask;
    const __m256i offset = _mm256_sub_epi32(i, _mm256_set1_epi32(base));
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(offset, _mm256_set1_epi32(14)),
                                            _mm256_cmpgt_epi32(_mm256_setzero_si256(), offset));
    __m256 a, b;
    if (start <= mask + 1 - 16 && _mm256_testz_si256(outside, outside))
    {
        const __m256 lo = _mm256_loadu_ps(buf + start);
        const __m256 hi = _mm256_loadu_ps(buf + start + 8);
        const __m256i seven = _mm256_set1_epi32(7);
        const __m256i next = _mm256_add_epi32(offset, _mm256_set1_epi32(1));
        a = _mm256_blendv_ps(_mm256_permutevar8x32_ps(lo, offset), _mm256_permutevar8x32_ps(hi, offset),
                             _mm256_castsi256_ps(_mm256_cmpgt_epi32(offset, seven)));
        b = _mm256_blendv_ps(_mm256_permutevar8x32_ps(lo, next), _mm256_permutevar8x32_ps(hi, next),
                             _mm256_castsi256_ps(_mm256_cmpgt_epi32(next, seven)));
    }
    else
    {
        const __m256i m = _mm256_set1_epi32(mask);
        a = _mm256_i32gather_ps(buf, _mm256_and_si256(i, m), 4);
        b = _mm256_i32gather_ps(buf, _mm256_and_si256(_mm256_add_epi32(i, _mm256_set1_epi32(1)), m), 4);
    }
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), _mm256_load_ps(plan.frac + t)));
}

__attribute__((target("avx2"))) inline __m256 lineTaps8(const float* buf, int mask, const KorusTapPlan* plan,
                                                        int t)
{
    return _mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(plan[0].weight + t), planRead8(buf, mask, plan[0], t)),
                         _mm256_mul_ps(_mm256_load_ps(plan[1].weight + t), planRead8(buf, mask, plan[1], t)));
}

__attribute__((target("avx2"))) void korusPairTaps256(const float* bufA, const float* bufB, int maskA,
                                                      int maskB, const KorusTapPlan* planA,
                                                      const KorusTapPlan* planB, float* out, int n)
{
    int t = 0;
    for (; t + 8 <= n; t += 8)
        _mm256_storeu_ps(out + t,
                         _mm256_add_ps(lineTaps8(bufA, maskA, planA, t), lineTaps8(bufB, maskB, planB, t)));
    _mm256_zeroupper();
    korusPairTapsPortable(bufA, bufB, maskA, maskB, planA, planB, out, t, n);
}

#endif

// n steps of q = wrapUnit(q + step), each written to out, without the chain of
// additions, whose latency would bound the chorus: while q stays inside one
// binade, away from its ends, every sum rounds to a multiple of that binade's
// spacing, so each step adds the same multiple of it (unless the step lies
// halfway between two), and q + k * delta is then exact. False, with nothing
// done, when that does not hold.
bool korusPhaseRun(float& q, float step, float* out, int n)
{
    if (!(q >= 0x1p-20f && q < 1.0f) || !(std::fabs(step) < 0.25f) || n < 1)
        return false;
    uint32_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    const uint32_t lowBits = bits & 0x7F800000u; // the binade is [low, 2 * low)
    const uint32_t spacingBits = lowBits - (23u << 23);
    float low, spacing;
    std::memcpy(&low, &lowBits, sizeof low);
    std::memcpy(&spacing, &spacingBits, sizeof spacing);
    const float ratio = step / spacing; // exact: a power of two apart
    if (!(std::fabs(ratio) < 0x1p22f))
        return false;
    const int whole = static_cast<int>(ratio);
    const float rest = ratio - static_cast<float>(whole);
    if (std::fabs(rest) == 0.5f)
        return false;
    const int multiple = whole + (rest > 0.5f ? 1 : 0) - (rest < -0.5f ? 1 : 0);
    if (static_cast<long long>(std::abs(multiple)) * n >= (1LL << 24))
        return false;
    const float delta = static_cast<float>(multiple) * spacing;
    const double start = static_cast<double>(q);
    const double end = start + static_cast<double>(n) * static_cast<double>(delta);
    if (std::min(start, end) - static_cast<double>(spacing) < static_cast<double>(low) ||
        std::max(start, end) + static_cast<double>(spacing) >= 2.0 * static_cast<double>(low))
        return false;
    for (int k = 0; k < n; ++k)
        out[k] = q + static_cast<float>(k + 1) * delta;
    q = out[n - 1];
    return true;
}

// The phases of the groups of lines over a chunk: each is frac(previous + step).
void korusPhases(float (&q)[6], const float (&steps)[6], float (&phases)[6][korusChunk], int groups, int n)
{
    for (int g = 0; g < groups; ++g)
        if (!korusPhaseRun(q[g], steps[g], phases[g], n))
            for (int t = 0; t < n; ++t)
                phases[g][t] = q[g] = wrapUnit(q[g] + steps[g]);
}

// Writes a chunk of input into a line at its write position; the write
// position itself advances after the taps are read.
inline void korusWrite(Velk::Korus::Line& line, const float* in, int n)
{
    float* buf = line.buffer.data();
    const int size = static_cast<int>(line.buffer.size());
    const int start = line.write & (size - 1);
    const int first = std::min(n, size - start);
    std::memcpy(buf + start, in, sizeof(float) * static_cast<size_t>(first));
    if (n > first)
        std::memcpy(buf, in + first, sizeof(float) * static_cast<size_t>(n - first));
}

// One pair of lines fed by the same input; out may alias in. The chunk is
// written before the taps are read: a tap reaches at most the sample written
// at its own time (delay >= 1) and far less than a line length back, so this
// equals writing and reading sample by sample.
void korusPair(Velk::Korus::Line& a, Velk::Korus::Line& b, const KorusTapPlan* planA,
               const KorusTapPlan* planB, const float* in, float* out, int n)
{
    korusWrite(a, in, n);
    korusWrite(b, in, n);

    const int maskA = static_cast<int>(a.buffer.size()) - 1;
    const int maskB = static_cast<int>(b.buffer.size()) - 1;
#if VELK_X86_KERNELS
    const auto isa = Velk::vectorIsa();
    if (isa == Velk::VectorIsa::avx512)
        korusPairTaps512(a.buffer.data(), b.buffer.data(), maskA, maskB, planA, planB, out, n);
    else if (isa == Velk::VectorIsa::avx2)
        korusPairTaps256(a.buffer.data(), b.buffer.data(), maskA, maskB, planA, planB, out, n);
    else
#endif
        korusPairTapsPortable(a.buffer.data(), b.buffer.data(), maskA, maskB, planA, planB, out, 0, n);
    a.write = (a.write + n) & maskA;
    b.write = (b.write + n) & maskB;
}

// Below this reach a steady echo still goes sample by sample.
constexpr int ekoRunLength = 16;

// The echo over a run at a steady delay: src is where the run's first read
// starts, dst where it writes; the two never overlap.
VELK_KERNEL_INLINE void ekoRunBody(float* __restrict dst, const float* __restrict src, float frac,
                                   float feedback, float wet, float dry, float* __restrict x, int n)
{
    for (int j = 0; j < n; ++j)
    {
        const float a = x[j];
        const float e = src[j] + (src[j + 1] - src[j]) * frac;
        dst[j] = e * feedback + a;
        x[j] = e * wet + a * dry;
    }
}

VELK_KERNEL_UP_TO_AVX2(ekoRun,
                       (float* __restrict dst, const float* __restrict src, float frac, float feedback,
                        float wet, float dry, float* __restrict x, int n),
                       (dst, src, frac, feedback, wet, dry, x, n))

// The output gain: one for the whole run, or one for each sample.
struct FixedGain
{
    float value;
    float operator()(int) const { return value; }
};

struct GainPerSample
{
    const float* values;
    float operator()(int i) const { return values[i]; }
};

// runDcBlocker in place on two channels at once, so that their one-sample
// latencies overlap.
template <typename Gain>
void dcBlockPair(Velk::DcBlocker& blockerL, Velk::DcBlocker& blockerR, float* left, float* right, int n,
                 Gain gain)
{
    const float cL = blockerL.coefficient, cR = blockerR.coefficient;
    float inL = blockerL.lastInput, outL = blockerL.lastOutput;
    float inR = blockerR.lastInput, outR = blockerR.lastOutput;
    for (int i = 0; i < n; ++i)
    {
        const float aL = left[i];
        const float aR = right[i];
        const float yL = cL * outL + (aL - inL);
        const float yR = cR * outR + (aR - inR);
        inL = aL;
        inR = aR;
        outL = yL;
        outR = yR;
        left[i] = yL * gain(i);
        right[i] = yR * gain(i);
    }
    blockerL.lastInput = inL;
    blockerL.lastOutput = outL;
    blockerR.lastInput = inR;
    blockerR.lastOutput = outR;
}

// Lines that read alike: same phase, step and delay (to the bit), write
// position and length.
bool inStep(const Velk::Korus::Line& a, const Velk::Korus::Line& b, float stepA, float stepB)
{
    return std::memcmp(&a.phase, &b.phase, sizeof(float)) == 0 &&
           std::memcmp(&stepA, &stepB, sizeof(float)) == 0 &&
           std::memcmp(&a.maxDelay, &b.maxDelay, sizeof(float)) == 0 && a.write == b.write &&
           a.buffer.size() == b.buffer.size();
}

} // namespace

namespace Velk
{
VELK_KERNEL_INLINE void runFazorBody(FazorStage (&stages)[4], double& phase, int& counter,
                                     const FazorControl& control, float* x, int n)
{
    const float maxFrequency = static_cast<float>(0.45 * control.sampleRate);
    float c0 = stages[0].coefficient, c1 = stages[1].coefficient;
    float c2 = stages[2].coefficient, c3 = stages[3].coefficient;
    float s0 = stages[0].state, s1 = stages[1].state;
    float s2 = stages[2].state, s3 = stages[3].state;
    double ph = phase;
    int count = counter;

    const auto sweepAt = [&](double at)
    { return static_cast<float>((std::sin(twoPi * at) * 5.0 + 5.0) * control.depth * 0.1); };
    const auto frequency = [&](int k, float sweep)
    { return pitchHz(control.width * static_cast<float>(k) + sweep); };
    const auto coefficientOf = [&](float f)
    {
        const float used = f < 5.0f ? 5.0f : std::min(f, maxFrequency);
        const float t = cutoffTan(static_cast<float>(pi * used / control.sampleRate));
        return (t - 1.0f) / (t + 1.0f);
    };
    const auto coefficient = [&](int k, float sweep) { return coefficientOf(frequency(k, sweep)); };
    const auto filter = [&](int i)
    {
        const float a = x[i];
        const float b0 = c0 * a + s0;
        s0 = a - c0 * b0;
        const float b1 = c1 * b0 + s1;
        s1 = b0 - c1 * b1;
        const float b2 = c2 * b1 + s2;
        s2 = b1 - c2 * b2;
        const float b3 = c3 * b2 + s3;
        s3 = b2 - c3 * b3;
        x[i] = a + b3 * control.wet;
    };

    // The filter is bound by the latency of its states, the coefficients by the
    // throughput of the maths functions: a segment whose successor starts in
    // this block computes the successor's coefficients between its samples.
    bool ready = false; // the coefficients of the control point at i are in place
    for (int i = 0; i < n;)
    {
        if (count == 0 && !ready)
        {
            const float sweep = sweepAt(ph);
            c0 = coefficient(0, sweep);
            c1 = coefficient(1, sweep);
            c2 = coefficient(2, sweep);
            c3 = coefficient(3, sweep);
        }
        ready = false;
        if (count == 0 && n - i > fazorControlPeriod)
        {
            double next = ph;
            for (int j = 0; j < fazorControlPeriod; ++j)
                next = wrapUnit(next + control.step);
            filter(i);
            const float sweep = sweepAt(next);
            filter(i + 1);
            filter(i + 2);
            const float f0 = frequency(0, sweep);
            filter(i + 3);
            const float f1 = frequency(1, sweep);
            filter(i + 4);
            const float f2 = frequency(2, sweep);
            filter(i + 5);
            const float f3 = frequency(3, sweep);
            filter(i + 6);
            filter(i + 7);
            const float n0 = coefficientOf(f0);
            filter(i + 8);
            filter(i + 9);
            const float n1 = coefficientOf(f1);
            filter(i + 10);
            filter(i + 11);
            const float n2 = coefficientOf(f2);
            filter(i + 12);
            filter(i + 13);
            const float n3 = coefficientOf(f3);
            filter(i + 14);
            filter(i + 15);
            c0 = n0;
            c1 = n1;
            c2 = n2;
            c3 = n3;
            ph = next;
            ready = true;
            i += fazorControlPeriod;
        }
        else
        {
            filter(i);
            count = (count + 1) & (fazorControlPeriod - 1);
            ph = wrapUnit(ph + control.step);
            ++i;
        }
    }

    stages[0] = {c0, s0};
    stages[1] = {c1, s1};
    stages[2] = {c2, s2};
    stages[3] = {c3, s3};
    phase = ph;
    counter = count;
}

VELK_KERNEL_UP_TO_AVX2(runFazor,
                       (FazorStage(&stages)[4], double& phase, int& counter, const FazorControl& control,
                        float* x, int n),
                       (stages, phase, counter, control, x, n))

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

    // Lines in step share one phase and one read plan; prepared lines stay in
    // two groups (down and up), or one when the shift is 0.
    int group[6];
    int leader[6];
    int groups = 0;
    for (int k = 0; k < 6; ++k)
    {
        group[k] = groups;
        for (int g = 0; g < groups; ++g)
            if (inStep(l[leader[g]], l[k], steps[leader[g]], steps[k]))
            {
                group[k] = g;
                break;
            }
        if (group[k] == groups)
            leader[groups++] = k;
    }
    float q[6], groupSteps[6];
    for (int g = 0; g < groups; ++g)
    {
        q[g] = l[leader[g]].phase;
        groupSteps[g] = steps[leader[g]];
    }

    alignas(64) float phases[6][korusChunk];
    KorusTapPlan plans[6][2];
    alignas(64) float cascade[korusChunk];
    for (int start = 0; start < n; start += korusChunk)
    {
        const int count = std::min(korusChunk, n - start);
        float* chunk = x + start;
        korusPhases(q, groupSteps, phases, groups, count);
        for (int g = 0; g < groups; ++g)
            korusPlan(phases[g], l[leader[g]].write, l[leader[g]].maxDelay, plans[g][0], plans[g][1], count);
        korusPair(l[0], l[1], plans[group[0]], plans[group[1]], chunk, cascade, count);
        korusPair(l[2], l[3], plans[group[2]], plans[group[3]], cascade, cascade, count);
        korusPair(l[4], l[5], plans[group[4]], plans[group[5]], cascade, cascade, count);
        for (int i = 0; i < count; ++i)
            chunk[i] = cascade[i] * wetGain + chunk[i] * dryGain;
    }
    for (int k = 0; k < 6; ++k)
        l[k].phase = q[group[k]];
}

void runEko(std::vector<float>& line, int& write, float& delay, float target, float feedback, float wet,
            float* x, int n)
{
    float* mem = line.data();
    const int size = static_cast<int>(line.size());
    const int mask = size - 1;
    const float dry = 1.0f - wet;
    float d = delay;
    int w = write;
    const auto sample = [&](int i)
    {
        const float a = x[i];
        const float e = readBehind(mem, mask, w, d);
        mem[w] = e * feedback + a;
        w = (w + 1) & mask;
        x[i] = e * wet + a * dry;
    };

    int i = 0;
    for (; i < n; ++i)
    {
        const float next = d + (target - d) * 0.0005f;
        // Once a step of the glide leaves the delay as it is, so does every later one.
        if (std::memcmp(&next, &d, sizeof d) == 0 && std::isfinite(d) && splitDelay(d).back > ekoRunLength)
            break;
        d = next;
        sample(i);
    }

    // The rest at a steady delay, in runs that neither wrap nor reach a sample
    // written in the same run, so that each goes as one vector loop.
    const DelaySplit split = splitDelay(d);
    while (i < n)
    {
        const int r = (w - split.back) & mask;
        const int length = std::min({n - i, split.back - 1, size - split.back - 1, size - w, mask - r});
        if (length < 1)
        {
            sample(i++);
            continue;
        }
        ekoRun(mem + w, mem + r, split.frac, feedback, wet, dry, x + i, length);
        w = (w + length) & mask;
        i += length;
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
VELK_KERNEL_INLINE void saturateBody(float* __restrict x, int n)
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

VELK_KERNEL_UP_TO_AVX2(saturate, (float* __restrict x, int n), (x, n))

EffectValues between(const EffectValues& a, const EffectValues& b, float w)
{
    const auto at = [w](float from, float to) { return from + (to - from) * w; };
    EffectValues v;
    v.fazorRate = at(a.fazorRate, b.fazorRate);
    v.fazorFreq = at(a.fazorFreq, b.fazorFreq);
    v.fazorWidth = at(a.fazorWidth, b.fazorWidth);
    v.fazorMix = at(a.fazorMix, b.fazorMix);
    v.korusShift = at(a.korusShift, b.korusShift);
    v.korusMix = at(a.korusMix, b.korusMix);
    v.ekoDelay = at(a.ekoDelay, b.ekoDelay);
    v.ekoRepeat = at(a.ekoRepeat, b.ekoRepeat);
    v.ekoMix = at(a.ekoMix, b.ekoMix);
    v.reverbMix = at(a.reverbMix, b.reverbMix);
    v.reverbSize = at(a.reverbSize, b.reverbSize);
    v.reverbDamp = at(a.reverbDamp, b.reverbDamp);
    v.reverbWidth = at(a.reverbWidth, b.reverbWidth);
    v.trim = at(a.trim, b.trim);
    return v;
}
} // namespace Velk

void VelkProcessor::prepareEffects(double rate)
{
    const double sr = supportedRate(rate);
    sampleRate = sr;

    fazorPhase = 0.0;
    fazorCounter = 0;
    for (auto& stage : fazorStages)
        stage.state = 0.0f;

    // A chunk is written whole before its taps read, so a line holds a chunk
    // beside the longest delay, however few samples that delay spans.
    const float korusDelay = static_cast<float>(0.06 * sr);
    const auto korusWhole = static_cast<long long>(std::floor(korusDelay));
    const size_t korusLength = nextPowerOfTwo(std::max(2LL * korusWhole + 8, korusChunk + korusWhole + 8));
    for (auto& line : korus.lines)
    {
        line.maxDelay = korusDelay;
        line.buffer.assign(korusLength, 0.0f);
        line.write = 0;
        line.phase = 0.0f;
    }

    ekoRate = sr;
    ekoLine.assign(nextPowerOfTwo(static_cast<long long>(std::floor(2.1 * sr))), 0.0f);
    ekoWrite = 0;
    ekoDelay = -1.0f;

    // The mono blocker's corner, 0.01 on the pitch scale (13.845641 Hz), in single precision.
    const float monoCorner = Velk::pitchHz(0.01f);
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

Velk::EffectValues VelkProcessor::readEffectValues() const
{
    const auto& roles = Velk::ids();
    // A value that is not finite (which a misbehaving host can set) reads as 0.
    auto value = [&](int role)
    {
        const float v = roles[role] < 0 ? 0.0f : rawValues[roles[role]]->load();
        return std::isfinite(v) ? v : 0.0f;
    };
    namespace Role = Velk::Role;
    Velk::EffectValues v;
    v.fazorRate = value(Role::fazorRate);
    v.fazorFreq = value(Role::fazorFreq);
    v.fazorWidth = value(Role::fazorWidth);
    v.fazorMix = value(Role::fazorMix);
    v.korusShift = value(Role::korusShift);
    v.korusMix = value(Role::korusMix);
    v.ekoDelay = value(Role::ekoDelay);
    v.ekoRepeat = value(Role::ekoRepeat);
    v.ekoMix = value(Role::ekoMix);
    v.reverbMix = value(Role::reverbMix);
    v.reverbSize = value(Role::reverbSize);
    v.reverbDamp = value(Role::reverbDamp);
    v.reverbWidth = value(Role::reverbWidth);
    v.trim = currentTrim.load();
    return v;
}

void VelkProcessor::processEffects(int numSamples, juce::AudioBuffer<float>& output)
{
    processEffects(numSamples, output, readEffectValues());
}

void VelkProcessor::processEffects(int numSamples, juce::AudioBuffer<float>& output,
                                   const Velk::EffectValues& v)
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
    runEffectChain(mixBuffer.getWritePointer(0), output.getWritePointer(0), output.getWritePointer(1), n, v);
}

void VelkProcessor::runEffectChain(float* mix, float* left, float* right, int n, const Velk::EffectValues& v,
                                   const float* trims)
{
    Velk::FazorControl fazor;
    fazor.step = Velk::pitchHz(static_cast<double>(v.fazorRate)) / sampleRate;
    fazor.depth = v.fazorFreq;
    fazor.width = v.fazorWidth;
    fazor.wet = v.fazorMix * 0.1f;
    fazor.sampleRate = sampleRate;
    Velk::runFazor(fazorStages, fazorPhase, fazorCounter, fazor, mix, n);

    Velk::runKorus(korus, v.korusShift, v.korusMix * 0.1f, mix, n);

    const float seconds = juce::jlimit(0.001f, 2.0f, v.ekoDelay);
    const float target = static_cast<float>(static_cast<double>(seconds) * ekoRate);
    if (ekoDelay < 0.0f) // first block after preparation: no glide
        ekoDelay = target;
    Velk::runEko(ekoLine, ekoWrite, ekoDelay, target, juce::jlimit(-0.95f, 0.95f, v.ekoRepeat * 0.1f),
                 v.ekoMix * 0.1f, mix, n);

    Velk::runDcBlocker(dcBlockers[0], mix, left, n, Velk::monoGain);
    std::copy(left, left + n, right);

    // Set at every block, also when nothing changed.
    const float m = juce::jlimit(0.0f, 1.0f, (v.reverbMix + 5.0f) / 10.0f);
    juce::Reverb::Parameters params;
    params.roomSize = v.reverbSize * 0.1f;
    params.damping = v.reverbDamp * 0.1f;
    params.wetLevel = 0.33f * m;
    params.dryLevel = 0.5f * (1.0f - m);
    params.width = v.reverbWidth * 0.1f;
    params.freezeMode = 0.0f;
    reverb.setParameters(params);
    reverb.processStereo(left, right, n);

    const float trim = v.trim;
    if (outputDcBlock && left != right && trims != nullptr)
        dcBlockPair(dcBlockers[1], dcBlockers[2], left, right, n, GainPerSample{trims});
    else if (outputDcBlock && left != right)
        dcBlockPair(dcBlockers[1], dcBlockers[2], left, right, n, FixedGain{trim});
    else if (outputDcBlock)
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
