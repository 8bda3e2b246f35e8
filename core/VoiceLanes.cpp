#include "core/VoiceLanes.h"

#include "core/Units.h"
#include "core/VectorIsa.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Vectors wider than the default instruction set only ever pass between inlined helpers.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if VELK_X86_KERNELS
#include <immintrin.h>
#endif

namespace Velk
{
namespace
{
constexpr int outputRun = 64; // samples held per lane before they are added to the output
constexpr double twoPi = 6.283185307179586476925286766559;

// The vector helpers are always inlined, so that each runs in its caller's
// instruction set and no vector crosses a call.
#define VELK_INLINE inline __attribute__((always_inline))

template <int W> struct Types
{
    typedef float F __attribute__((vector_size(4 * W)));
    typedef int32_t I __attribute__((vector_size(4 * W)));
    // Half the lanes: doubles in one register.
    typedef float Fh __attribute__((vector_size(2 * W)));
    typedef int32_t Ih __attribute__((vector_size(2 * W)));
    typedef double Dh __attribute__((vector_size(4 * W)));
    typedef int64_t Lh __attribute__((vector_size(4 * W)));
};

template <class V> VELK_INLINE V load(const void* p)
{
    V v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template <class V> VELK_INLINE void store(void* p, V v)
{
    std::memcpy(p, &v, sizeof(v));
}

template <class V, class E> VELK_INLINE V splat(E x)
{
    V v{};
    constexpr int lanes = static_cast<int>(sizeof(V) / sizeof(v[0]));
    for (int i = 0; i < lanes; ++i)
        v[i] = static_cast<std::remove_reference_t<decltype(v[0])>>(x);
    return v;
}

// a where the mask is set (all ones), else b (all zeros); whole lanes, so no
// lane's value is touched. One blend where the instruction set has it.
template <class V, class M> VELK_INLINE V select(M mask, V a, V b)
{
    if constexpr (sizeof(mask[0]) == 4)
        return mask ? a : b;
    else // 64-bit lanes: SSE2 would compare them piece by piece
        return (V)(((M)a & mask) | ((M)b & ~mask));
}

// Half K of v's lanes in the lower half, zeros above. A shuffle in registers: a
// copy through memory in halves would stall on the wide load.
template <size_t K, class F, size_t... Lane> VELK_INLINE F halfOf(F v, std::index_sequence<Lane...>)
{
    constexpr size_t n = sizeof...(Lane), h = n / 2;
    return __builtin_shufflevector(v, F{}, (Lane < h ? Lane + K * h : n + Lane)...);
}

template <size_t K, class F> VELK_INLINE F halfOf(F v)
{
    return halfOf<K>(v, std::make_index_sequence<sizeof(F) / sizeof(float)>{});
}

// a * b + c, fused into one rounding where Fused (the AVX2 and AVX-512 paths,
// whose processors all have it): a third fewer operations in the harmonic sums,
// and nearer the exact sums. Every lane of a path runs it alike. The helpers are
// compiled for no set of their own, which rules out the intrinsics: GCC is given
// the instruction, clang an exact fused multiply-add per lane, which it makes
// one instruction of. (Told only that it may fuse, clang fuses in some places
// and not in others, and a voice would sound different in another lane.)
template <bool Fused, class F> VELK_INLINE F mulAdd(F a, F b, F c)
{
#if VELK_X86_KERNELS
    if constexpr (Fused)
    {
#if defined(__clang__)
        F r{};
        for (size_t i = 0; i < sizeof(F) / sizeof(float); ++i)
            r[i] = __builtin_fmaf(a[i], b[i], c[i]);
        return r;
#else
        asm("vfmadd231ps %2, %1, %0" : "+v"(c) : "v"(a), "vm"(b));
        return c;
#endif
    }
    else
#endif
        return a * b + c;
}

template <class F, class I> VELK_INLINE F absF(F x)
{
    return (F)((I)x & 0x7fffffff);
}

// tanh(x) = e / (e + 2) with e = exp(2x) - 1, from a series at 2x / 16 and four
// doublings e(2z) = e(z) (2 + e(z)), which keep the relative accuracy of small
// arguments: within 4e-7 of the exact value, and +-1 past +-12. Where the series
// is short of terms, tanh is so near +-1 that it does not show. Only
// arithmetic, so it runs on every lane at once.
template <class F, class I> VELK_INLINE F tanhApprox(F v)
{
    const F top = splat<F>(12.0f), bottom = splat<F>(-12.0f);
    const F clamped = select((I)(v > top), top, select((I)(v < bottom), bottom, v));
    const F z = clamped * 0.125f;
    F e = 1.0f / 120.0f + z * (1.0f / 720.0f);
    e = 1.0f / 24.0f + z * e;
    e = 1.0f / 6.0f + z * e;
    e = 0.5f + z * e;
    e = z * (1.0f + z * e);
    e = e * (2.0f + e);
    e = e * (2.0f + e);
    e = e * (2.0f + e);
    e = e * (2.0f + e);
    return e / (e + 2.0f);
}

// Fractional part of a phase that only moves forward (below 2^51). Adding and
// taking away 2^52 rounds to the nearest whole number; one less where that went
// up (the sign of x minus it) gives the floor. No comparison, which would not
// stay in vector registers at this width.
template <class D, class L> VELK_INLINE D advancePhase(D phase, D increment)
{
    typedef uint64_t U __attribute__((vector_size(sizeof(D))));
    const D x = phase + increment;
    const D rounded = (x + 4503599627370496.0) - 4503599627370496.0;
    const L wentUp = (L)((U)(x - rounded) >> 63);
    const D above = (D)((L)splat<D>(1.0) & -wentUp);
    return x - (rounded - above);
}

// A copy's phasor on some lanes: its phase, and the sin and cos of the phase
// turned by one increment a sample.
template <class D, class L> struct Phasor
{
    D phase, sine, cosine;

    VELK_INLINE void step(D increment, D rotSin, D rotCos)
    {
        const D s = sine * rotCos + cosine * rotSin;
        cosine = cosine * rotCos - sine * rotSin;
        sine = s;
        phase = advancePhase<D, L>(phase, increment);
    }

    // Lanes outside moves stand still.
    VELK_INLINE void step(D increment, D rotSin, D rotCos, L moves)
    {
        Phasor next = *this;
        next.step(increment, rotSin, rotCos);
        phase = select(moves, next.phase, phase);
        sine = select(moves, next.sine, sine);
        cosine = select(moves, next.cosine, cosine);
    }
};

// Each voice's running state and coefficients, lane by lane.
template <int W> struct Lanes
{
    static constexpr size_t N = W;

    struct Filter
    {
        alignas(64) float a1[N], a2[N], a3[N], k[N];
        alignas(64) float ic1[N], ic2[N];
    };

    alignas(64) float ampA[numHarmonics][N], ampB[numHarmonics][N];
    alignas(64) float stepA[numHarmonics][N], stepB[numHarmonics][N];
    alignas(64) float band[numHarmonics][N], morph[N]; // what the ramps' targets are made of
    alignas(64) float gain1[N], gain1Step[N], gain2[N], gain2Step[N];
    alignas(64) int32_t twoCopies[N];
    // Per copy: phase, increment, sin and cos of the phase, and the rotation by one increment.
    alignas(64) double phase[2][N], increment[2][N], sine[2][N], cosine[2][N], rotSin[2][N], rotCos[2][N];
    Filter filters[5]; // line A, line B, main stages 1 to 3
    // Line filter outputs as (wx x + wb band) + wl low, where on.
    alignas(64) float wx[2][N], wb[2][N], wl[2][N];
    alignas(64) int32_t lineOn[2][N];
    alignas(64) float level[N], attackStep[N], decayCoef[N], releaseCoef[N], sustain[N];
    alignas(64) int32_t stage[N];
    int counter[N];
};

// The rotation by one phase increment, and sin and cos of the phase itself every
// 64 control steps (or when asked), so that no error builds up.
bool anchorPhasor(Voice& v, int c)
{
    auto& m = v.memo;
    const double phase = c == 0 ? v.phase1 : v.phase2;
    const double increment = c == 0 ? v.increment1 : v.increment2;
    const bool anchored = m.phasorAge[c] < 0 || m.phasorAge[c] >= 64;
    if (anchored)
    {
        m.phasorSin[c] = std::sin(twoPi * phase);
        m.phasorCos[c] = std::cos(twoPi * phase);
        m.phasorAge[c] = 0;
    }
    else
        ++m.phasorAge[c];
    if (m.rotationIncrement[c] == increment)
        return anchored;
    // Drift moves the increment a little at every step: turn the rotation on by
    // the difference, from its series, and take it exactly every 64 turns.
    const double delta = twoPi * (increment - m.rotationIncrement[c]);
    if (m.rotationIncrement[c] >= 0.0 && m.rotationAge[c] < 64 && std::fabs(delta) < 1.0e-3)
    {
        const double d2 = delta * delta;
        const double sd = delta * (1.0 - d2 / 6.0 * (1.0 - d2 / 20.0));
        const double cd = 1.0 - d2 / 2.0 * (1.0 - d2 / 12.0 * (1.0 - d2 / 30.0));
        const double rs = m.rotationSin[c] * cd + m.rotationCos[c] * sd;
        m.rotationCos[c] = m.rotationCos[c] * cd - m.rotationSin[c] * sd;
        m.rotationSin[c] = rs;
        ++m.rotationAge[c];
    }
    else
    {
        m.rotationSin[c] = std::sin(twoPi * increment);
        m.rotationCos[c] = std::cos(twoPi * increment);
        m.rotationAge[c] = 0;
    }
    m.rotationIncrement[c] = increment;
    return anchored;
}

// What a control step changed beyond the coefficients: the phase's sin and cos
// taken anew, a line filter's state cleared by a change of type, the band weights.
struct Changes
{
    bool phasor[2] = {true, true};
    bool lineState[2] = {true, true};
    bool band = true;
};

// The coefficients and whatever else the control step changed.
template <int W> void takeCoefficients(Lanes<W>& L, int k, const Voice& v, const Changes& changes)
{
    if (changes.band)
        for (int h = 0; h < numHarmonics; ++h)
            L.band[h][k] = v.memo.band[h];
    L.morph[k] = v.morph;
    L.gain1Step[k] = v.gain1Step;
    L.gain2Step[k] = v.gain2Step;
    L.twoCopies[k] = v.twoCopies ? -1 : 0;
    L.increment[0][k] = v.increment1;
    L.increment[1][k] = v.increment2;
    L.phase[1][k] = v.phase2;
    for (int c = 0; c < 2; ++c)
    {
        if (changes.phasor[c])
        {
            L.sine[c][k] = v.memo.phasorSin[c];
            L.cosine[c][k] = v.memo.phasorCos[c];
        }
        L.rotSin[c][k] = v.memo.rotationSin[c];
        L.rotCos[c][k] = v.memo.rotationCos[c];
    }
    const Voice::Filter* sources[5] = {&v.lineFilters[0].svf, &v.lineFilters[1].svf, &v.mainFilters[0],
                                       &v.mainFilters[1], &v.mainFilters[2]};
    for (int i = 0; i < 5; ++i)
    {
        auto& f = L.filters[i];
        f.a1[k] = sources[i]->a1;
        f.a2[k] = sources[i]->a2;
        f.a3[k] = sources[i]->a3;
        f.k[k] = sources[i]->k;
    }
    for (int l = 0; l < 2; ++l)
    {
        const auto& line = v.lineFilters[l];
        const float kk = line.svf.k;
        // Low, Band, High and Peak as weights of the input, band and low outputs.
        float wx = 1.0f, wb = 0.0f, wl = 0.0f;
        switch (line.type)
        {
        case 1:
            wx = 0.0f;
            wl = 1.0f;
            break;
        case 2:
            wx = 0.0f;
            wb = kk;
            break;
        case 3:
            wb = -kk;
            wl = -1.0f;
            break;
        case 4:
            wb = line.peakBoost * kk;
            break;
        default:
            break;
        }
        L.wx[l][k] = wx;
        L.wb[l][k] = wb;
        L.wl[l][k] = wl;
        L.lineOn[l][k] = line.type >= 1 && line.type <= 4 ? -1 : 0;
        if (changes.lineState[l])
        {
            auto& f = L.filters[l];
            f.ic1[k] = line.svf.ic1;
            f.ic2[k] = line.svf.ic2;
        }
    }
    L.attackStep[k] = v.ampEnv.attackStep;
    L.decayCoef[k] = v.ampEnv.decayCoef;
    L.releaseCoef[k] = v.ampEnv.releaseCoef;
    L.sustain[k] = v.ampEnv.sustain;
}

// The running state back into the voice.
template <int W> void giveState(const Lanes<W>& L, int k, Voice& v, bool all)
{
    v.gain1 = L.gain1[k];
    v.gain2 = L.gain2[k];
    v.phase1 = L.phase[0][k];
    v.phase2 = L.phase[1][k];
    if (all)
    {
        for (int h = 0; h < numHarmonics; ++h)
        {
            v.amplitudesA[h] = L.ampA[h][k];
            v.amplitudesB[h] = L.ampB[h][k];
            v.stepsA[h] = L.stepA[h][k];
            v.stepsB[h] = L.stepB[h][k];
        }
        for (int c = 0; c < 2; ++c)
        {
            v.memo.phasorSin[c] = L.sine[c][k];
            v.memo.phasorCos[c] = L.cosine[c][k];
        }
        Voice::Filter* targets[5] = {&v.lineFilters[0].svf, &v.lineFilters[1].svf, &v.mainFilters[0],
                                     &v.mainFilters[1], &v.mainFilters[2]};
        for (int i = 0; i < 5; ++i)
        {
            targets[i]->ic1 = L.filters[i].ic1[k];
            targets[i]->ic2 = L.filters[i].ic2[k];
        }
        v.ampEnv.level = L.level[k];
        v.ampEnv.stage = L.stage[k];
        v.controlCounter = L.counter[k];
    }
}

template <int W> void takeVoice(Lanes<W>& L, int k, const Voice& v)
{
    for (int h = 0; h < numHarmonics; ++h)
    {
        L.ampA[h][k] = v.amplitudesA[h];
        L.ampB[h][k] = v.amplitudesB[h];
        L.stepA[h][k] = v.stepsA[h];
        L.stepB[h][k] = v.stepsB[h];
    }
    L.gain1[k] = v.gain1;
    L.gain2[k] = v.gain2;
    L.phase[0][k] = v.phase1;
    takeCoefficients(L, k, v, Changes{});
    const Voice::Filter* sources[3] = {&v.mainFilters[0], &v.mainFilters[1], &v.mainFilters[2]};
    for (int i = 0; i < 3; ++i)
    {
        auto& f = L.filters[2 + i];
        f.ic1[k] = sources[i]->ic1;
        f.ic2[k] = sources[i]->ic2;
    }
    L.level[k] = v.ampEnv.level;
    L.stage[k] = v.ampEnv.stage;
    L.counter[k] = v.controlCounter;
}

// A voice's control step, with the running state it reads handed back first: the
// copies' weights and the phases (a line filter's state only matters when a
// change of type clears it, the phase's sin and cos only when they are taken
// anew). The harmonics' ramps are left to harmonicSteps.
template <int W> void controlStep(Lanes<W>& L, int k, Voice& v, const Settings& s)
{
    giveState(L, k, v, false);
    Changes changes;
    for (int l = 0; l < 2; ++l)
        changes.lineState[l] = s.lineType[l] != v.lineFilters[l].type;
    const float bandFrequency = v.memo.bandFrequency, bandLimit = v.memo.bandLimit;
    v.controlStep(s, false);
    changes.band = !(bandFrequency == v.memo.bandFrequency && bandLimit == v.memo.bandLimit);
    changes.phasor[0] = anchorPhasor(v, 0);
    changes.phasor[1] = anchorPhasor(v, 1);
    takeCoefficients(L, k, v, changes);
}

// The harmonics' ramps towards their targets, on the lanes whose control step
// came round (now set), as the control step writes them for one voice.
template <int W> VELK_INLINE void harmonicSteps(Lanes<W>& L, const Settings& s, const int32_t* now)
{
    using F = typename Types<W>::F;
    using I = typename Types<W>::I;
    const I stepping = load<I>(now);
    const F morph = load<F>(L.morph);
    const F weightB = 10.0f - morph;
    for (int h = 0; h < numHarmonics; ++h)
    {
        const F b = load<F>(L.band[h]);
        const F targetA = s.harmonicsA[h] * morph * b;
        const F targetB = s.harmonicsB[h] * weightB * b;
        store(L.stepA[h], select(stepping, (targetA - load<F>(L.ampA[h])) / 16.0f, load<F>(L.stepA[h])));
        store(L.stepB[h], select(stepping, (targetB - load<F>(L.ampB[h])) / 16.0f, load<F>(L.stepB[h])));
    }
}

// One state-variable filter tick on every lane; lanes outside the mask keep their
// state. The outputs are the tick's own: nothing reads them later.
template <int W> struct FilterLanes
{
    using F = typename Types<W>::F;
    using I = typename Types<W>::I;
    F a1, a2, a3, k, ic1, ic2;
    F low, band, high;

    VELK_INLINE explicit FilterLanes(const typename Lanes<W>::Filter& f)
        : a1(load<F>(f.a1)), a2(load<F>(f.a2)), a3(load<F>(f.a3)), k(load<F>(f.k)), ic1(load<F>(f.ic1)),
          ic2(load<F>(f.ic2))
    {
    }

    VELK_INLINE void save(typename Lanes<W>::Filter& f) const
    {
        store(f.ic1, ic1);
        store(f.ic2, ic2);
    }

    // Lane i runs lane 0 of f[i]: one voice's filters side by side; other lanes stay at zero.
    template <size_t M>
    VELK_INLINE explicit FilterLanes(const typename Lanes<W>::Filter* const (&f)[M])
        : a1{}, a2{}, a3{}, k{}, ic1{}, ic2{}
    {
        for (size_t i = 0; i < M; ++i)
        {
            a1[i] = f[i]->a1[0];
            a2[i] = f[i]->a2[0];
            a3[i] = f[i]->a3[0];
            k[i] = f[i]->k[0];
            ic1[i] = f[i]->ic1[0];
            ic2[i] = f[i]->ic2[0];
        }
    }

    template <size_t M> VELK_INLINE void save(typename Lanes<W>::Filter* const (&f)[M]) const
    {
        for (size_t i = 0; i < M; ++i)
        {
            f[i]->ic1[0] = ic1[i];
            f[i]->ic2[0] = ic2[i];
        }
    }

    VELK_INLINE void tick(F x)
    {
        const F v = x - ic2;
        band = a1 * ic1 + a2 * v;
        low = ic2 + a2 * ic1 + a3 * v;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        high = x - k * band - low;
    }

    VELK_INLINE void tick(F x, I on)
    {
        const F v = x - ic2;
        band = a1 * ic1 + a2 * v;
        low = ic2 + a2 * ic1 + a3 * v;
        ic1 = select(on, 2.0f * band - ic1, ic1);
        ic2 = select(on, 2.0f * low - ic2, ic2);
    }
};

// The harmonic sums of both sets for S samples and C copies at once:
// s_h = 2 cos(theta) s_(h-1) - s_(h-2) from s_1 = sin(theta), summed in harmonic
// order, the amplitudes ramped sample by sample. The S x C recurrences are
// independent, so their chains of dependent operations overlap. Without
// BothSets, the A arrays alone are read and summed (their lanes hold both sets).
template <bool Fused, size_t S, size_t C, class F, size_t N, bool BothSets = true>
VELK_INLINE void harmonicSums(const F (&sine)[S][C], const F (&cosine2)[S][C], float (&ampA)[numHarmonics][N],
                              float (&ampB)[numHarmonics][N], const float (&stepA)[numHarmonics][N],
                              const float (&stepB)[numHarmonics][N], F (&sumA)[S][C], F (&sumB)[S][C])
{
    F previous[S][C], current[S][C];
    // Harmonic h's amplitudes for the S samples, their ramps moved on.
    const auto ramp = [&](int h, F(&a)[S], F(&b)[S]) __attribute__((always_inline))
    {
        const F dA = load<F>(stepA[h]);
        for (size_t j = 0; j < S; ++j)
            a[j] = (j == 0 ? load<F>(ampA[h]) : a[j - 1]) + dA;
        store(ampA[h], a[S - 1]);
        if constexpr (BothSets)
        {
            const F dB = load<F>(stepB[h]);
            for (size_t j = 0; j < S; ++j)
                b[j] = (j == 0 ? load<F>(ampB[h]) : b[j - 1]) + dB;
            store(ampB[h], b[S - 1]);
        }
    };
    {
        F a[S], b[S];
        ramp(0, a, b);
        for (size_t j = 0; j < S; ++j)
            for (size_t c = 0; c < C; ++c)
            {
                previous[j][c] = F{};
                current[j][c] = sine[j][c];
                sumA[j][c] = a[j] * current[j][c];
                if constexpr (BothSets)
                    sumB[j][c] = b[j] * current[j][c];
            }
    }
    // Kept as a loop: unrolled, the compiler interleaves the harmonics and
    // spills most of what they hold.
#pragma GCC unroll 1
    for (int h = 1; h < numHarmonics; ++h)
    {
        F a[S], b[S];
        ramp(h, a, b);
        for (size_t j = 0; j < S; ++j)
            for (size_t c = 0; c < C; ++c)
            {
                const F next = cosine2[j][c] * current[j][c] - previous[j][c];
                previous[j][c] = current[j][c];
                current[j][c] = next;
                sumA[j][c] = mulAdd<Fused>(a[j], next, sumA[j][c]);
                if constexpr (BothSets)
                    sumB[j][c] = mulAdd<Fused>(b[j], next, sumB[j][c]);
            }
    }
}

// The amplitude envelope's step on every lane: each stage's step, chosen by the lane's stage.
template <class F, class I> struct EnvelopeLanes
{
    F level, attackStep, decayCoef, releaseCoef, sustain;
    I stage;

    template <class L>
    VELK_INLINE explicit EnvelopeLanes(const L& lanes)
        : level(load<F>(lanes.level)), attackStep(load<F>(lanes.attackStep)),
          decayCoef(load<F>(lanes.decayCoef)), releaseCoef(load<F>(lanes.releaseCoef)),
          sustain(load<F>(lanes.sustain)), stage(load<I>(lanes.stage))
    {
    }

    template <class L> VELK_INLINE void save(L& lanes) const
    {
        store(lanes.level, level);
        store(lanes.stage, stage);
    }

    VELK_INLINE void tick()
    {
        const F one = splat<F>(1.0f), zero = splat<F>(0.0f);
        const I stage0 = splat<I>(0), stage1 = splat<I>(1), stage2 = splat<I>(2), stage3 = splat<I>(3),
                stage4 = splat<I>(4);
        F attack = level + attackStep;
        const I attackDone = (I)(attack >= one);
        attack = select(attackDone, one, attack);
        F decay = sustain + (level - sustain) * decayCoef;
        const I decayDone = (I)(absF<F, I>(decay - sustain) < splat<F>(0.0005f));
        decay = select(decayDone, sustain, decay);
        F rel = level * releaseCoef;
        const I released = (I)(rel < splat<F>(0.0002f));
        rel = select(released, zero, rel);
        const I in1 = (I)(stage == stage1), in2 = (I)(stage == stage2), in3 = (I)(stage == stage3),
                in4 = (I)(stage == stage4);
        level = select(in1, attack, select(in2, decay, select(in3, sustain, select(in4, rel, level))));
        stage = select(in1, select(attackDone, stage2, stage1),
                       select(in2, select(decayDone, stage3, stage2),
                              select(in4, select(released, stage0, stage4), stage)));
    }
};

struct Shared
{
    bool secondCopy, lineA, lineB;
    // The voices fill at most half the lanes: both copies' harmonic sums then
    // run in one vector, copy 1 in the lower half and copy 2 in the upper.
    bool packed;
    // Every voice has both copies on (Detune or Drift): copy 2 moves on all of
    // them throughout the run, so nothing need hold it still.
    bool secondEverywhere;
    float k1, k2, volume;
};

// n samples (at most a control period) of every lane; y receives each sample's lane outputs.
// Registers is how many vector registers the instruction set has; Fused, whether
// the harmonic sums fuse their multiply-adds.
template <int W, int Registers, bool Fused>
VELK_INLINE void runSamples(Lanes<W>& L, int n, const Shared& sh, float* y)
{
    using F = typename Types<W>::F;
    using I = typename Types<W>::I;
    using Fh = typename Types<W>::Fh;
    using Ih = typename Types<W>::Ih;
    using Dh = typename Types<W>::Dh;
    using Lh = typename Types<W>::Lh;

    F gain1 = load<F>(L.gain1), gain2 = load<F>(L.gain2);
    const F gain1Step = load<F>(L.gain1Step), gain2Step = load<F>(L.gain2Step);
    const I twoCopies = load<I>(L.twoCopies);
    FilterLanes<W> lineA(L.filters[0]), lineB(L.filters[1]), f1(L.filters[2]), f2(L.filters[3]),
        f3(L.filters[4]);
    const F wxA = load<F>(L.wx[0]), wbA = load<F>(L.wb[0]), wlA = load<F>(L.wl[0]);
    const F wxB = load<F>(L.wx[1]), wbB = load<F>(L.wb[1]), wlB = load<F>(L.wl[1]);
    const I onA = load<I>(L.lineOn[0]), onB = load<I>(L.lineOn[1]);
    EnvelopeLanes<F, I> envelope(L);

    alignas(64) float sums[2][controlPeriod][Lanes<W>::N], lows[controlPeriod][Lanes<W>::N],
        drives[2][controlPeriod][Lanes<W>::N], levels[controlPeriod][Lanes<W>::N];

    // The copies' weights, sample by sample, and where copy 2 sounds.
    F gains1[controlPeriod], gains2[controlPeriod];
    alignas(64) int32_t sounds2[controlPeriod][Lanes<W>::N];
    for (int j = 0; j < n; ++j)
    {
        gain1 += gain1Step;
        gain2 += gain2Step;
        gains1[j] = gain1;
        gains2[j] = gain2;
        store(sounds2[j], twoCopies | (I)(gain2 > splat<F>(0.0001f)));
    }

    // Their phases and sines, in double precision, in half-width vectors that
    // fill one register each; the halves and copies side by side, so that their
    // chains overlap. Copy 2 stands still where it is silent.
    alignas(64) float sines[controlPeriod][2][Lanes<W>::N], cosines2[controlPeriod][2][Lanes<W>::N];
    // Copies from to from + C - 1, stepped together; the lower half of the lanes
    // alone where Packed, each copy's sines written to its half of sines[j][0].
    constexpr size_t half = Lanes<W>::N / 2;
    const auto phasors = [&](auto from, auto copies, auto packed, auto held) __attribute__((always_inline))
    {
        constexpr size_t From = decltype(from)::value, C = decltype(copies)::value;
        constexpr bool Packed = decltype(packed)::value, Held = decltype(held)::value;
        constexpr size_t H = Packed ? 1 : 2;
        Phasor<Dh, Lh> phasor[C][2];
        Dh increment[C][2], rotSin[C][2], rotCos[C][2];
        for (size_t c = 0; c < C; ++c)
            for (size_t i = 0; i < H; ++i)
            {
                const size_t o = i * half;
                phasor[c][i] = {load<Dh>(&L.phase[From + c][o]), load<Dh>(&L.sine[From + c][o]),
                                load<Dh>(&L.cosine[From + c][o])};
                increment[c][i] = load<Dh>(&L.increment[From + c][o]);
                rotSin[c][i] = load<Dh>(&L.rotSin[From + c][o]);
                rotCos[c][i] = load<Dh>(&L.rotCos[From + c][o]);
            }
        for (int j = 0; j < n; ++j)
            for (size_t c = 0; c < C; ++c)
                for (size_t i = 0; i < H; ++i)
                {
                    const size_t o = i * half;
                    float* sn = Packed ? &sines[j][0][(From + c) * half] : &sines[j][From + c][o];
                    float* cs2 = Packed ? &cosines2[j][0][(From + c) * half] : &cosines2[j][From + c][o];
                    auto& ph = phasor[c][i];
                    store(sn, __builtin_convertvector(ph.sine, Fh));
                    store(cs2, 2.0f * __builtin_convertvector(ph.cosine, Fh));
                    if (From + c == 0 || !Held)
                        ph.step(increment[c][i], rotSin[c][i], rotCos[c][i]);
                    else
                        ph.step(increment[c][i], rotSin[c][i], rotCos[c][i],
                                __builtin_convertvector(load<Ih>(&sounds2[j][o]), Lh));
                }
        for (size_t c = 0; c < C; ++c)
            for (size_t i = 0; i < H; ++i)
            {
                const size_t o = i * half;
                store(&L.phase[From + c][o], phasor[c][i].phase);
                store(&L.sine[From + c][o], phasor[c][i].sine);
                store(&L.cosine[From + c][o], phasor[c][i].cosine);
            }
    };
    using Zero = std::integral_constant<size_t, 0>;
    using OneCopy = std::integral_constant<size_t, 1>;
    using TwoCopies = std::integral_constant<size_t, 2>;
    using Whole = std::false_type;
    using Packed = std::true_type;
    using Held = std::true_type; // copy 2 stands still where it is silent
    const auto withCopy2 = [&](auto from, auto copies, auto packed) __attribute__((always_inline))
    {
        if (sh.secondEverywhere)
            phasors(from, copies, packed, std::false_type{});
        else
            phasors(from, copies, packed, Held{});
    };
    // Both copies' chains side by side need more than 16 registers, unless only
    // the lower half of the lanes runs.
    if (sh.packed)
        withCopy2(Zero{}, TwoCopies{}, Packed{});
    else if (sh.secondCopy && Registers < 32)
    {
        phasors(Zero{}, OneCopy{}, Whole{}, Held{});
        withCopy2(OneCopy{}, OneCopy{}, Whole{});
    }
    else if (sh.secondCopy)
        withCopy2(Zero{}, TwoCopies{}, Whole{});
    else
        phasors(Zero{}, OneCopy{}, Whole{}, Held{});

    // Copy 2's sum s2 added to s at sample t where copy 2 sounds.
    const auto addCopy2 = [&](size_t t, F s, F s2) __attribute__((always_inline))
    {
        const F both = s + gains2[t] * s2;
        return sh.secondEverywhere ? both : select(load<I>(sounds2[t]), both, s);
    };
    // The harmonic sums, two samples at a time.
    const auto sumSamples = [&](auto samples, auto copies, size_t first) __attribute__((always_inline))
    {
        constexpr size_t S = decltype(samples)::value, C = decltype(copies)::value;
        F sn[S][C], cs[S][C], sumA[S][C], sumB[S][C];
        for (size_t i = 0; i < S; ++i)
            for (size_t c = 0; c < C; ++c)
            {
                sn[i][c] = load<F>(sines[first + i][c]);
                cs[i][c] = load<F>(cosines2[first + i][c]);
            }
        harmonicSums<Fused, S, C, F>(sn, cs, L.ampA, L.ampB, L.stepA, L.stepB, sumA, sumB);
        for (size_t i = 0; i < S; ++i)
        {
            const size_t t = first + i;
            F sa = gains1[t] * sumA[i][0];
            F sb = gains1[t] * sumB[i][0];
            if (C == 2)
            {
                sa = addCopy2(t, sa, sumA[i][C - 1]);
                sb = addCopy2(t, sb, sumB[i][C - 1]);
            }
            store(sums[0][t], sa);
            store(sums[1][t], sb);
        }
    };
    // Packed: the amplitudes of the lower lanes repeated in the upper, ramped
    // alike in both, and the sums' halves taken apart again.
    const auto packedSums = [&](auto samples, size_t first, float(&ampA)[numHarmonics][Lanes<W>::N],
                                float(&ampB)[numHarmonics][Lanes<W>::N],
                                const float(&stepA)[numHarmonics][Lanes<W>::N],
                                const float(&stepB)[numHarmonics][Lanes<W>::N]) __attribute__((always_inline))
    {
        constexpr size_t S = decltype(samples)::value;
        F sn[S][1], cs[S][1], sumA[S][1], sumB[S][1];
        for (size_t i = 0; i < S; ++i)
        {
            sn[i][0] = load<F>(sines[first + i][0]);
            cs[i][0] = load<F>(cosines2[first + i][0]);
        }
        harmonicSums<Fused, S, 1, F>(sn, cs, ampA, ampB, stepA, stepB, sumA, sumB);
        for (size_t i = 0; i < S; ++i)
        {
            const size_t t = first + i;
            F sa = gains1[t] * halfOf<0>(sumA[i][0]);
            F sb = gains1[t] * halfOf<0>(sumB[i][0]);
            sa = addCopy2(t, sa, halfOf<1>(sumA[i][0]));
            sb = addCopy2(t, sb, halfOf<1>(sumB[i][0]));
            store(sums[0][t], sa);
            store(sums[1][t], sb);
        }
    };
    using One = std::integral_constant<size_t, 1>;
    using Two = std::integral_constant<size_t, 2>;
    const size_t length = static_cast<size_t>(n);
    size_t done = 0;
    if (sh.packed)
    {
        alignas(64) float ampA[numHarmonics][Lanes<W>::N], ampB[numHarmonics][Lanes<W>::N];
        alignas(64) float stepA[numHarmonics][Lanes<W>::N], stepB[numHarmonics][Lanes<W>::N];
        const size_t bytes = sizeof(float) * half;
        for (int h = 0; h < numHarmonics; ++h)
            for (size_t c = 0; c < 2; ++c)
            {
                std::memcpy(&ampA[h][c * half], L.ampA[h], bytes);
                std::memcpy(&ampB[h][c * half], L.ampB[h], bytes);
                std::memcpy(&stepA[h][c * half], L.stepA[h], bytes);
                std::memcpy(&stepB[h][c * half], L.stepB[h], bytes);
            }
        // Three samples at a time: with one vector per sample, two leave the
        // harmonic recurrences' chains waiting.
        for (; done + 2 < length; done += 3)
            packedSums(std::integral_constant<size_t, 3>{}, done, ampA, ampB, stepA, stepB);
        for (; done + 1 < length; done += 2)
            packedSums(Two{}, done, ampA, ampB, stepA, stepB);
        if (done < length)
            packedSums(One{}, done, ampA, ampB, stepA, stepB);
        for (int h = 0; h < numHarmonics; ++h)
        {
            std::memcpy(L.ampA[h], ampA[h], bytes);
            std::memcpy(L.ampB[h], ampB[h], bytes);
        }
    }
    else if (sh.secondCopy)
    {
        for (; done + 1 < length; done += 2)
            sumSamples(Two{}, Two{}, done);
        if (done < length)
            sumSamples(One{}, Two{}, done);
    }
    else
    {
        for (; done + 1 < length; done += 2)
            sumSamples(Two{}, One{}, done);
        if (done < length)
            sumSamples(One{}, One{}, done);
    }

    // Filters and the amplitude envelope: the chains that carry from sample to sample.
    for (int j = 0; j < n; ++j)
    {
        F sa = load<F>(sums[0][j]), sb = load<F>(sums[1][j]);
        if (sh.lineA)
        {
            lineA.tick(sa, onA);
            sa = select(onA, (wxA * sa + wbA * lineA.band) + wlA * lineA.low, sa);
        }
        if (sh.lineB)
        {
            lineB.tick(sb, onB);
            sb = select(onB, (wxB * sb + wbB * lineB.band) + wlB * lineB.low, sb);
        }

        const F x = 5.0f * (sa + sb);
        f1.tick(x);
        f2.tick(x);
        f3.tick(x);
        store(lows[j], f1.low);
        store(drives[0][j], f2.high);
        store(drives[1][j], f3.band);

        envelope.tick();
        store(levels[j], envelope.level);
    }

    // The saturated copies and the output: nothing carries over, so samples overlap.
    for (int j = 0; j < n; ++j)
    {
        const F low1 = load<F>(lows[j]);
        // A shift at 0 adds exactly nothing, so its tanh is left out.
        F out = low1;
        if (sh.k1 != 0.0f)
            out = out +
                  sh.k1 * tanhApprox<F, I>(low1 * (1.0f + 0.5f * absF<F, I>(load<F>(drives[0][j]))) * 0.2f);
        if (sh.k2 != 0.0f)
            out = out +
                  sh.k2 * tanhApprox<F, I>(low1 * (1.0f + 0.5f * absF<F, I>(load<F>(drives[1][j]))) * 0.2f);
        store(y + j * W, out * load<F>(levels[j]) * 0.1f * sh.volume);
    }

    store(L.gain1, gain1);
    store(L.gain2, gain2);
    lineA.save(L.filters[0]);
    lineB.save(L.filters[1]);
    f1.save(L.filters[2]);
    f2.save(L.filters[3]);
    f3.save(L.filters[4]);
    envelope.save(L);
}

// One voice alone in a group of four lanes, spread over them: its two sets'
// harmonic sums side by side in one vector (copy 1's A and B, then copy 2's),
// its line filters in two lanes, its main filters in three and its two
// saturated copies in two, two samples at a time. Each lane runs the float
// operations of runSamples in their order, so the voice gives the same bits as
// beside others, for about half the work of a group of its own.
template <bool Fused> VELK_INLINE void runLone(Lanes<4>& L, int n, const Shared& sh, float* y)
{
    using F = Types<4>::F;
    using I = Types<4>::I;
    using Fh = Types<4>::Fh;
    using Dh = Types<4>::Dh;
    using Lh = Types<4>::Lh;

    float gain1 = L.gain1[0], gain2 = L.gain2[0], gains1[controlPeriod], gains2[controlPeriod];
    int64_t sounds2[controlPeriod]; // where copy 2 sounds
    for (int j = 0; j < n; ++j)
    {
        gain1 += L.gain1Step[0];
        gain2 += L.gain2Step[0];
        gains1[j] = gain1;
        gains2[j] = gain2;
        sounds2[j] = L.twoCopies[0] != 0 || gain2 > 0.0001f ? -1 : 0;
    }

    // The copies' phasors in the two lanes of one double vector; copy 2 stands
    // still where it is silent. Each sine goes to both sets' lanes.
    alignas(16) float sines[controlPeriod][4], cosines2[controlPeriod][4];
    {
        const auto both = [&](const double(&a)[2][4]) __attribute__((always_inline))
        {
            return Dh{a[0][0], a[1][0]};
        };
        Phasor<Dh, Lh> phasor{both(L.phase), both(L.sine), both(L.cosine)};
        const Dh increment = both(L.increment), rotSin = both(L.rotSin), rotCos = both(L.rotCos);
        const auto run = [&](auto held) __attribute__((always_inline))
        {
            for (int j = 0; j < n; ++j)
            {
                const Fh sn = __builtin_convertvector(phasor.sine, Fh),
                         cs2 = 2.0f * __builtin_convertvector(phasor.cosine, Fh);
                store(sines[j], __builtin_shufflevector(sn, sn, 0, 0, 1, 1));
                store(cosines2[j], __builtin_shufflevector(cs2, cs2, 0, 0, 1, 1));
                if constexpr (decltype(held)::value)
                    phasor.step(increment, rotSin, rotCos, Lh{-1, sounds2[j]});
                else
                    phasor.step(increment, rotSin, rotCos);
            }
        };
        if (sh.secondEverywhere)
            run(std::false_type{});
        else
            run(std::true_type{});
        for (int c = 0; c < 2; ++c)
        {
            L.phase[c][0] = phasor.phase[c];
            L.sine[c][0] = phasor.sine[c];
            L.cosine[c][0] = phasor.cosine[c];
        }
    }

    // Lanes 0 and 1 of sums[j]: the copies' weighted sums of sets A and B.
    alignas(16) float sums[controlPeriod][4];
    {
        alignas(16) float amp[numHarmonics][4], step[numHarmonics][4];
        for (int h = 0; h < numHarmonics; ++h)
        {
            store(amp[h], F{L.ampA[h][0], L.ampB[h][0], L.ampA[h][0], L.ampB[h][0]});
            store(step[h], F{L.stepA[h][0], L.stepB[h][0], L.stepA[h][0], L.stepB[h][0]});
        }
        const auto sumSamples = [&](auto samples, int first) __attribute__((always_inline))
        {
            constexpr size_t S = decltype(samples)::value;
            F sn[S][1], cs[S][1], sum[S][1];
            for (size_t i = 0; i < S; ++i)
            {
                sn[i][0] = load<F>(sines[first + static_cast<int>(i)]);
                cs[i][0] = load<F>(cosines2[first + static_cast<int>(i)]);
            }
            harmonicSums<Fused, S, 1, F, 4, false>(sn, cs, amp, amp, step, step, sum, sum);
            for (size_t i = 0; i < S; ++i)
            {
                const int t = first + static_cast<int>(i);
                F s = gains1[t] * halfOf<0>(sum[i][0]);
                if (sounds2[t] != 0)
                    s = s + gains2[t] * halfOf<1>(sum[i][0]);
                store(sums[t], s);
            }
        };
        int done = 0;
        for (; done + 2 < n; done += 3)
            sumSamples(std::integral_constant<size_t, 3>{}, done);
        for (; done < n; ++done)
            sumSamples(std::integral_constant<size_t, 1>{}, done);
        for (int h = 0; h < numHarmonics; ++h)
        {
            L.ampA[h][0] = amp[h][0];
            L.ampB[h][0] = amp[h][1];
        }
    }

    // Filters and the amplitude envelope.
    const Lanes<4>::Filter* const lineSources[2] = {&L.filters[0], &L.filters[1]};
    const Lanes<4>::Filter* const mainSources[3] = {&L.filters[2], &L.filters[3], &L.filters[4]};
    FilterLanes<4> lines(lineSources), mains(mainSources);
    const F wx = {L.wx[0][0], L.wx[1][0]}, wb = {L.wb[0][0], L.wb[1][0]}, wl = {L.wl[0][0], L.wl[1][0]};
    const I on = {L.lineOn[0][0], L.lineOn[1][0]};
    // One lane's envelope: the branches of the scalar step cost less than every stage's step.
    Voice::Envelope envelope{L.stage[0],     L.level[0],       L.attackStep[0],
                             L.decayCoef[0], L.releaseCoef[0], L.sustain[0]};
    float lows[controlPeriod + 1], drives[controlPeriod + 1][2], levels[controlPeriod];
    for (int j = 0; j < n; ++j)
    {
        F s = load<F>(sums[j]);
        if (sh.lineA || sh.lineB)
        {
            lines.tick(s, on);
            s = select(on, (wx * s + wb * lines.band) + wl * lines.low, s);
        }
        mains.tick(splat<F>(5.0f * (s[0] + s[1])));
        lows[j] = mains.low[0];
        drives[j][0] = mains.high[1];
        drives[j][1] = mains.band[2];
        tickEnvelope(envelope);
        levels[j] = envelope.level;
    }
    Lanes<4>::Filter* const lineTargets[2] = {&L.filters[0], &L.filters[1]};
    Lanes<4>::Filter* const mainTargets[3] = {&L.filters[2], &L.filters[3], &L.filters[4]};
    lines.save(lineTargets);
    mains.save(mainTargets);
    L.level[0] = envelope.level;
    L.stage[0] = envelope.stage;

    // The saturated copies and the output, two samples in one vector.
    lows[n] = 0.0f;
    drives[n][0] = drives[n][1] = 0.0f;
    for (int j = 0; j < n; j += 2)
    {
        F t{};
        if (sh.k1 != 0.0f || sh.k2 != 0.0f)
        {
            const F low = {lows[j], lows[j], lows[j + 1], lows[j + 1]};
            const F drive = {drives[j][0], drives[j][1], drives[j + 1][0], drives[j + 1][1]};
            t = tanhApprox<F, I>(low * (1.0f + 0.5f * absF<F, I>(drive)) * 0.2f);
        }
        for (int m = 0; m < 2 && j + m < n; ++m)
        {
            float out = lows[j + m];
            if (sh.k1 != 0.0f)
                out = out + sh.k1 * t[2 * m];
            if (sh.k2 != 0.0f)
                out = out + sh.k2 * t[2 * m + 1];
            y[(j + m) * 4] = out * levels[j + m] * 0.1f * sh.volume;
        }
    }
    L.gain1[0] = gain1;
    L.gain2[0] = gain2;
}

// The voices' state into the lanes; unused lanes stay at zero: idle, silent, one copy.
template <int W> void gatherLanes(void* storage, Voice* const* voices, int num)
{
    auto& L = *new (storage) Lanes<W>;
    std::memset(&L, 0, sizeof(L));
    for (int k = 0; k < num; ++k)
        takeVoice(L, k, *voices[k]);
    for (int k = num; k < W; ++k)
        L.counter[k] = 1;
}

template <int W> void scatterLanes(const void* storage, Voice* const* voices, int num)
{
    const auto& L = *static_cast<const Lanes<W>*>(storage);
    for (int k = 0; k < num; ++k)
        giveState(L, k, *voices[k], true);
}

#if VELK_X86_KERNELS
// Clears the vector registers' upper halves before plain code runs: with them
// set, every plain instruction waits on them. Kept out of line so that the plain
// build never inlines an instruction it lacks.
__attribute__((target("avx"), noinline)) void clearUpperHalves()
{
    _mm256_zeroupper();
}
#endif

// count samples of the lanes' voices, added into out; voices whose release ends
// turn idle (their state stays in the lanes until handed back). Wide is set where
// the caller runs in wider vectors than the plain code that the control steps call.
template <int W, bool Wide, int Registers, bool Fused>
VELK_INLINE void runLanes(void* storage, Voice* const* voices, int num, float* out, int count,
                          const Settings& s)
{
    auto& L = *static_cast<Lanes<W>*>(storage);
    Shared sh;
    sh.k1 = 0.5f * s.shift1;
    sh.k2 = 0.5f * s.shift2;
    sh.volume = s.volume;

    alignas(64) float y[outputRun * Lanes<W>::N];
    int held = 0; // samples in y
    for (int done = 0; done < count;)
    {
        int n = std::min(count - done, outputRun - held);
        bool stepped = done == 0, anyStep = false;
        alignas(64) int32_t now[Lanes<W>::N] = {}; // the lanes whose control step comes round
        for (int k = 0; k < num; ++k)
        {
            if (L.counter[k] == 0)
            {
                now[k] = -1;
#if VELK_X86_KERNELS
                if constexpr (Wide)
                    if (!anyStep)
                        clearUpperHalves();
#endif
                anyStep = true;
                controlStep(L, k, *voices[k], s);
                stepped = true;
            }
            n = std::min(n, controlPeriod - L.counter[k]);
        }
        if (anyStep)
            harmonicSteps<W>(L, s, now);
        if (stepped)
        {
            sh.secondCopy = sh.lineA = sh.lineB = false;
            sh.secondEverywhere = true;
            for (int k = 0; k < num; ++k)
            {
                // Copy 2 may sound in this run unless it is off and fading down.
                sh.secondCopy |= L.twoCopies[k] != 0 || L.gain2[k] > 0.0001f || L.gain2Step[k] > 0.0f;
                sh.secondEverywhere &= L.twoCopies[k] != 0;
                sh.lineA |= L.lineOn[0][k] != 0;
                sh.lineB |= L.lineOn[1][k] != 0;
            }
            sh.packed = sh.secondCopy && num <= W / 2;
        }

        bool lone = false;
        if constexpr (W == 4)
        {
            lone = num == 1;
            if (lone)
                runLone<Fused>(L, n, sh, y + held * W);
        }
        if (!lone)
            runSamples<W, Registers, Fused>(L, n, sh, y + held * W);
        for (int k = 0; k < num; ++k)
            L.counter[k] = (L.counter[k] + n) % controlPeriod;
        held += n;
        done += n;
        if (held == outputRun || done == count)
        {
            float* o = out + done - held;
            for (int k = 0; k < num; ++k)
                for (int j = 0; j < held; ++j)
                    o[j] += y[j * W + k];
            held = 0;
        }
    }
    for (int k = 0; k < num; ++k)
        if (L.stage[k] == 0)
            voices[k]->active = false;
}

using RunLanes = void (*)(void*, Voice* const*, int, float*, int, const Settings&);

template <int W> void runPlain(void* L, Voice* const* v, int num, float* out, int count, const Settings& s)
{
    runLanes<W, false, 16, false>(L, v, num, out, count, s);
}

// Wider vectors where the processor has them, and fused multiply-adds in the
// harmonic sums; otherwise the same float operations. Leaving clears the vector registers' upper halves,
// without which the plain code that runs next (the effect chain, the maths library) slows down.
#if VELK_X86_KERNELS
template <int W>
__attribute__((target("avx2,fma"))) void runAvx2(void* L, Voice* const* v, int num, float* out, int count,
                                                 const Settings& s)
{
    runLanes<W, true, 16, true>(L, v, num, out, count, s);
    _mm256_zeroupper();
}

template <int W>
__attribute__((target("avx512f,fma"))) void runAvx512(void* L, Voice* const* v, int num, float* out,
                                                      int count, const Settings& s)
{
    runLanes<W, true, 32, true>(L, v, num, out, count, s);
    _mm256_zeroupper();
}
#endif

// Groups of 4, 8 or 16 lanes, each up to as many as one of the instruction
// set's registers holds: a comparison on a wider vector would be split into scalars.
struct Width
{
    RunLanes run;
    void (*gather)(void*, Voice* const*, int);
    void (*scatter)(const void*, Voice* const*, int);
};

struct Renderers
{
    Width widths[3];
    int widest;

    const Width& forVoices(int n) const { return widths[n <= 4 ? 0 : n <= 8 ? 1 : 2]; }
};

template <int W> Width width(RunLanes run)
{
    return {run, gatherLanes<W>, scatterLanes<W>};
}

Renderers renderersFor(VectorIsa isa)
{
#if VELK_X86_KERNELS
    if (isa == VectorIsa::avx512)
        return {{width<4>(runAvx512<4>), width<8>(runAvx512<8>), width<16>(runAvx512<16>)}, 16};
    if (isa == VectorIsa::avx2)
        return {{width<4>(runAvx2<4>), width<8>(runAvx2<8>), width<8>(runAvx2<8>)}, 8};
#else
    (void)isa;
#endif
    return {{width<4>(runPlain<4>), width<4>(runPlain<4>), width<4>(runPlain<4>)}, 4};
}

// The renderers of the set in use.
const Renderers& renderers()
{
    static const Renderers all[] = {renderersFor(VectorIsa::plain), renderersFor(VectorIsa::avx2),
                                    renderersFor(VectorIsa::avx512)};
    return all[static_cast<int>(vectorIsa())];
}

// An empty range only tests whether each voice's release has ended.
void markIdle(Voice* const* voices, int num)
{
    for (int k = 0; k < num; ++k)
        if (voices[k]->active && voices[k]->ampEnv.stage == 0)
            voices[k]->active = false;
}

// The active voices, in order.
int groupVoices(Voice* const* voices, int num, Voice* (&active)[VoiceLanes::maxVoices])
{
    int n = 0;
    for (int k = 0; k < num && n < VoiceLanes::maxVoices; ++k)
        if (voices[k]->active)
            active[n++] = voices[k];
    return n;
}
} // namespace

struct VoiceLanes::Group
{
    alignas(64) unsigned char storage[sizeof(Lanes<16>)];
    Voice* members[16] = {};
    int num = 0;
    const Width* width = nullptr; // what the lanes were gathered for

    void flush()
    {
        if (num > 0)
            width->scatter(storage, members, num);
        num = 0;
    }
};

VoiceLanes::VoiceLanes() : groups(new Group[maxGroups])
{
    renderers(); // the choice is made here, not on the audio thread
}

VoiceLanes::~VoiceLanes() = default;

void VoiceLanes::flush()
{
    for (int g = 0; g < maxGroups; ++g)
        groups[static_cast<size_t>(g)].flush();
}

void VoiceLanes::render(Voice* const* voices, int num, float* out, int first, int count, const Settings& s)
{
    if (count < 1)
    {
        flush();
        markIdle(voices, num);
        return;
    }
    const auto& r = renderers();
    Voice* active[maxVoices];
    const int n = groupVoices(voices, num, active);
    const int used = (n + r.widest - 1) / r.widest;

    // Groups whose voices changed hand their state back before any is taken again.
    for (int g = 0; g < maxGroups; ++g)
    {
        auto& group = groups[static_cast<size_t>(g)];
        const int from = g * r.widest;
        const int size = g < used ? std::min(r.widest, n - from) : 0;
        if (group.num != size ||
            (size > 0 && (group.width != &r.forVoices(size) ||
                          !std::equal(group.members, group.members + size, active + from))))
            group.flush();
    }
    for (int g = 0; g < used; ++g)
    {
        auto& group = groups[static_cast<size_t>(g)];
        const int from = g * r.widest;
        const int size = std::min(r.widest, n - from);
        const auto& w = r.forVoices(size);
        if (group.num == 0)
        {
            std::copy(active + from, active + from + size, group.members);
            group.num = size;
            group.width = &w;
            w.gather(group.storage, group.members, size);
        }
        w.run(group.storage, group.members, size, out + first, count, s);
    }
}

void renderVoices(Voice* const* voices, int num, float* out, int first, int count, const Settings& settings)
{
    if (count < 1)
    {
        markIdle(voices, num);
        return;
    }
    VoiceLanes::Group group;
    const auto& r = renderers();
    Voice* active[VoiceLanes::maxVoices];
    const int n = groupVoices(voices, num, active);
    for (int from = 0; from < n; from += r.widest)
    {
        const int size = std::min(r.widest, n - from);
        const auto& w = r.forVoices(size);
        w.gather(group.storage, active + from, size);
        w.run(group.storage, active + from, size, out + first, count, settings);
        w.scatter(group.storage, active + from, size);
    }
}
} // namespace Velk
