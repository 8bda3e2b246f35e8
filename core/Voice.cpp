#include "core/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velk
{
namespace
{
constexpr int controlPeriod = 16;
constexpr int numHarmonics = 16;
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float pi = 3.14159265358979323846f;

float signedDraw(juce::Random& r)
{
    return 2.0f * r.nextFloat() - 1.0f;
}

// Fractional part of a phase that only ever moves forward.
double wrap(double x)
{
    return (x >= 1.0 || x < 0.0) ? x - std::floor(x) : x;
}

float envelopeTime(float p)
{
    p = std::max(p, 0.0f);
    return p * p * p / 200.0f + 0.002f;
}

float limitCutoff(float fc, float sr)
{
    const float top = 0.45f * sr;
    if (!(fc >= 10.0f))
        return 10.0f;
    return fc > top ? top : fc;
}

float clampUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void setCoefficients(Voice::Filter& f, float fc, float q, float sr)
{
    f.g = std::tan(pi * fc / sr);
    f.k = 1.0f / q;
    f.a1 = 1.0f / (1.0f + f.g * (f.g + f.k));
    f.a2 = f.g * f.a1;
    f.a3 = f.g * f.a2;
}

// Recomputes the coefficients of a filter unless its inputs are those of last time.
void setFilter(Voice::Filter& f, float (&memo)[3], float fc, float q, float sr, bool always)
{
    if (!always && memo[0] == fc && memo[1] == q && memo[2] == sr)
        return;
    setCoefficients(f, limitCutoff(fc, sr), q, sr);
    memo[0] = fc;
    memo[1] = q;
    memo[2] = sr;
}

void setEnvelope(Voice::Envelope& e, float (&memo)[4], float attack, float decay, float sustain,
                 float release, float rate, bool always)
{
    e.sustain = clampUnit(sustain * 0.1f);
    if (!always && memo[0] == attack && memo[1] == decay && memo[2] == release && memo[3] == rate)
        return;
    e.attackStep = 1.0f / std::max(envelopeTime(attack) * rate, 1.0f);
    e.decayCoef = std::exp(-1.0f / (std::max(0.4f * envelopeTime(decay) + 0.03f, 0.0005f) * rate));
    e.releaseCoef = std::exp(-1.0f / (std::max(0.4f * envelopeTime(release) + 0.01f, 0.0005f) * rate));
    memo[0] = attack;
    memo[1] = decay;
    memo[2] = release;
    memo[3] = rate;
}

inline void tick(Voice::Envelope& e)
{
    switch (e.stage)
    {
    case 1:
        e.level += e.attackStep;
        if (e.level >= 1.0f)
        {
            e.level = 1.0f;
            e.stage = 2;
        }
        break;
    case 2:
        e.level = e.sustain + (e.level - e.sustain) * e.decayCoef;
        if (std::abs(e.level - e.sustain) < 0.0005f)
        {
            e.level = e.sustain;
            e.stage = 3;
        }
        break;
    case 3:
        e.level = e.sustain;
        break;
    case 4:
        e.level *= e.releaseCoef;
        if (e.level < 0.0002f)
        {
            e.level = 0.0f;
            e.stage = 0;
        }
        break;
    default:
        break;
    }
}

inline void tick(Voice::Filter& f, float x)
{
    const float v = x - f.ic2;
    f.band = f.a1 * f.ic1 + f.a2 * v;
    f.low = f.ic2 + f.a2 * f.ic1 + f.a3 * v;
    f.ic1 = 2.0f * f.band - f.ic1;
    f.ic2 = 2.0f * f.low - f.ic2;
    f.high = x - f.k * f.band - f.low;
}

void clearState(Voice::Filter& f)
{
    f.ic1 = f.ic2 = f.low = f.band = f.high = 0.0f;
}

// One line filter on a set's sum; type 0 passes it unchanged.
inline float lineOutput(Voice::LineFilter& line, float x)
{
    if (line.type == 0)
        return x;
    tick(line.svf, x);
    switch (line.type)
    {
    case 1:
        return line.svf.low;
    case 2:
        return line.svf.k * line.svf.band;
    case 3:
        return line.svf.high;
    case 4:
        return x + line.peakBoost * line.svf.k * line.svf.band;
    default:
        return x;
    }
}

// tanh(x) = e / (e + 2) with e = exp(2x) - 1, from a series at 2x / 32 and five
// doublings e(2z) = e(z) (2 + e(z)), which keep the relative accuracy of small
// arguments. Done in double precision it rounds to the same float as the exact
// value nearly always (past +-12 that is +-1); being only arithmetic, loops over
// it vectorise.
inline float tanhApprox(float x)
{
    // Clamped to +-12 without a comparison, which would keep the loop scalar.
    const double v = static_cast<double>(x);
    const double z = (std::fabs(v + 12.0) - std::fabs(v - 12.0)) * (1.0 / 32.0);
    double e = 1.0 / 3628800.0 + z * (1.0 / 39916800.0);
    e = 1.0 / 362880.0 + z * e;
    e = 1.0 / 40320.0 + z * e;
    e = 1.0 / 5040.0 + z * e;
    e = 1.0 / 720.0 + z * e;
    e = 1.0 / 120.0 + z * e;
    e = 1.0 / 24.0 + z * e;
    e = 1.0 / 6.0 + z * e;
    e = 0.5 + z * e;
    e = z * (1.0 + z * e);
    e = e * (2.0 + e);
    e = e * (2.0 + e);
    e = e * (2.0 + e);
    e = e * (2.0 + e);
    e = e * (2.0 + e);
    return static_cast<float>(e / (e + 2.0));
}

// The two saturated copies of the low-pass output for the 16 samples of a chunk.
// Wider vectors where the processor has them; the same operations either way.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("avx2", "default")))
#endif
void saturate(const float* low, const float* drive1, const float* drive2, float* t1, float* t2)
{
    for (int j = 0; j < controlPeriod; ++j)
    {
        t1[j] = tanhApprox(low[j] * (1.0f + 0.5f * std::fabs(drive1[j])) / 5.0f);
        t2[j] = tanhApprox(low[j] * (1.0f + 0.5f * std::fabs(drive2[j])) / 5.0f);
    }
}

// Four samples side by side. Every lane runs the same float operations as the
// scalar form, so results do not depend on the lane width.
#if defined(__GNUC__) || defined(__clang__)
typedef float Lanes __attribute__((vector_size(16)));
inline Lanes broadcast(float x)
{
    return Lanes{x, x, x, x};
}
#else
struct Lanes
{
    float v[4];
    friend Lanes operator+(Lanes a, Lanes b)
    {
        return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
    }
    friend Lanes operator-(Lanes a, Lanes b)
    {
        return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
    }
    friend Lanes operator*(Lanes a, Lanes b)
    {
        return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
    }
    Lanes& operator+=(Lanes b) { return *this = *this + b; }
};
inline Lanes broadcast(float x)
{
    return {{x, x, x, x}};
}
#endif

inline Lanes load(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void store(float* p, Lanes v)
{
    std::memcpy(p, &v, sizeof(v));
}

inline void transpose(Lanes (&r)[4])
{
#if defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12)
    const Lanes t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Lanes t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Lanes t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const Lanes t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
#else
    float m[4][4];
    for (int i = 0; i < 4; ++i)
        store(m[i], r[i]);
    for (int i = 0; i < 4; ++i)
        r[i] = Lanes{m[0][i], m[1][i], m[2][i], m[3][i]};
#endif
}

using Table = float[numHarmonics][controlPeriod];

// The amplitudes of the 16 harmonics at each sample of a chunk, reached by the
// same per-sample additions as the ramp itself, stored by harmonic so that a
// lane holds a sample.
void rampTable(const float* start, const float* step, int n, Table& table)
{
    for (int hb = 0; hb < numHarmonics; hb += 4)
    {
        Lanes a = load(start + hb);
        const Lanes d = load(step + hb);
        for (int jb = 0; jb < n; jb += 4)
        {
            Lanes rows[4];
            for (auto& row : rows)
                row = a = a + d;
            transpose(rows);
            for (int i = 0; i < 4; ++i)
                store(&table[hb + i][jb], rows[i]);
        }
    }
}

// acc[k][j] += gain[j] * sum over h of table[k][h][j] s_h(j), summed in harmonic order,
// for the first n samples of a chunk. s_h comes from s_h = 2 cos(theta) s_(h-1) - s_(h-2),
// given s1 = sin(theta) and c2 = 2 cos(theta) per sample, one lane per sample.
template <size_t Sets>
void oscillate(int n, const float* s1, const float* c2, const float* gain, const Table* const (&table)[Sets],
               float* const (&acc)[Sets])
{
    for (int q = 0; q < n; q += 4)
    {
        const Lanes c = load(c2 + q);
        Lanes previous = broadcast(0.0f), current = load(s1 + q);
        Lanes p[Sets];
        for (size_t k = 0; k < Sets; ++k)
            p[k] = broadcast(0.0f);
        for (int h = 0; h < numHarmonics; ++h)
        {
            for (size_t k = 0; k < Sets; ++k)
                p[k] += load(&(*table[k])[h][q]) * current;
            const Lanes next = c * current - previous;
            previous = current;
            current = next;
        }
        const Lanes g = load(gain + q);
        for (size_t k = 0; k < Sets; ++k)
            store(acc[k] + q, load(acc[k] + q) + g * p[k]);
    }
}

// The rotations by 0..16 phase increments, (cos, sin) of 2 pi j increment, built
// from powers of two so that no long chain of products forms.
void rotations(double increment, double& memoIncrement, double (&c)[17], double (&s)[17])
{
    if (increment == memoIncrement)
        return;
    memoIncrement = increment;
    c[0] = 1.0;
    s[0] = 0.0;
    c[1] = std::cos(twoPi * increment);
    s[1] = std::sin(twoPi * increment);
    for (int bit = 2; bit <= 16; bit <<= 1)
    {
        const int half = bit >> 1;
        c[bit] = c[half] * c[half] - s[half] * s[half];
        s[bit] = 2.0 * s[half] * c[half];
        for (int j = 1; j < half; ++j)
        {
            c[half + j] = c[half] * c[j] - s[half] * s[j];
            s[half + j] = s[half] * c[j] + c[half] * s[j];
        }
    }
}

// Sine and cosine of one copy's phase, carried across chunks by the rotations
// and recomputed from the phase itself every 64 chunks, so no error builds up.
struct Phasor
{
    double& s;
    double& c;
    int& age;

    void begin(double phase)
    {
        if (age >= 0 && age < 64)
            return;
        s = std::sin(twoPi * phase);
        c = std::cos(twoPi * phase);
        age = 0;
    }

    void at(int j, const double (&rc)[17], const double (&rs)[17], float& sine, float& cosine2) const
    {
        sine = static_cast<float>(s * rc[j] + c * rs[j]);
        cosine2 = 2.0f * static_cast<float>(c * rc[j] - s * rs[j]);
    }

    void advance(int j, const double (&rc)[17], const double (&rs)[17])
    {
        const double ns = s * rc[j] + c * rs[j];
        c = c * rc[j] - s * rs[j];
        s = ns;
        ++age;
    }
};
} // namespace

void Voice::start(int n, const Settings& settings)
{
    if (!active)
    {
        phase1 = phase2 = 0.0;
        std::fill(std::begin(amplitudesA), std::end(amplitudesA), 0.0f);
        std::fill(std::begin(amplitudesB), std::end(amplitudesB), 0.0f);
        for (auto& line : lineFilters)
            clearState(line.svf);
        for (auto& f : mainFilters)
            clearState(f);
        for (auto* e : {&waveEnv, &filterEnv, &ampEnv})
        {
            e->stage = 0;
            e->level = 0.0f;
        }
    }
    memo.phasorAge[0] = memo.phasorAge[1] = -1;
    spread[0] = signedDraw(walkRandom);
    spread[1] = signedDraw(walkRandom);
    note = n;
    pitch = static_cast<float>(n - 69) / 12.0f + 5.0f;
    held = true;
    active = true;
    controlCounter = 0;
    const double delay = static_cast<double>(settings.lfoDelay) * settings.sampleRate;
    lfoDelayCount = delay > 0.0 ? static_cast<int>(std::min(delay, 1.0e9)) : 0;
    waveEnv.stage = filterEnv.stage = ampEnv.stage = 1;
}

void Voice::release()
{
    held = false;
    for (auto* e : {&waveEnv, &filterEnv, &ampEnv})
        if (e->stage != 0)
            e->stage = 4;
}

void Voice::reset()
{
    active = false;
    ampEnv.stage = 0;
    ampEnv.level = 0.0f;
}

void Voice::render(float* out, int first, int count, const Settings& settings)
{
    if (!active)
        return;
    if (count < 1)
    {
        if (ampEnv.stage == 0)
            active = false;
        return;
    }

    if (literal)
    {
        memo.phasorAge[0] = memo.phasorAge[1] = -1;
        for (int i = first; i < first + count; ++i)
        {
            if (controlCounter == 0)
                controlStep(settings);
            controlCounter = (controlCounter + 1) % controlPeriod;
            sampleStep(out[i], settings);
        }
    }
    else
    {
        for (int i = first, end = first + count; i < end;)
        {
            if (controlCounter == 0)
                controlStep(settings);
            const int n = std::min(controlPeriod - controlCounter, end - i);
            controlCounter = (controlCounter + n) % controlPeriod;
            renderChunk(out + i, n, settings);
            i += n;
        }
    }

    if (ampEnv.stage == 0)
        active = false;
}

void Voice::controlStep(const Settings& s)
{
    const double sr = s.sampleRate;
    const float srF = static_cast<float>(sr);
    const float controlRate = static_cast<float>(sr / controlPeriod);
    const bool always = literal;

    // 1. Envelope coefficients.
    setEnvelope(waveEnv, memo.envelope[0], s.waveAttack, s.waveDecay, s.waveSustain, s.waveRelease,
                controlRate, always);
    setEnvelope(filterEnv, memo.envelope[1], s.filterAttack, s.filterDecay, s.filterSustain, s.filterRelease,
                controlRate, always);
    setEnvelope(ampEnv, memo.envelope[2], s.ampAttack, s.ampDecay, s.ampSustain, s.ampRelease, srF, always);

    // 2. LFO gate.
    const float gate = lfoDelayCount <= 0 ? 1.0f : 0.0f;
    lfoDelayCount = std::max(lfoDelayCount - controlPeriod, 0);

    // 3. Copy switch.
    const bool wasTwo = twoCopies;
    twoCopies = s.detune > 0.0f || s.drift > 0.0f;

    // 4. Drift walks: they run whatever Detune and Drift are.
    if (always || memo.driftRate != sr)
    {
        memo.driftCoef = std::exp(-1.0f / (0.7f * srF / 16.0f));
        memo.driftRate = sr;
    }
    const float a = memo.driftCoef;
    for (auto& w : walks)
    {
        const int old = w.countdown;
        w.countdown = old - 1;
        if (old < 2)
        {
            w.target = signedDraw(walkRandom);
            const double u = walkRandom.nextFloat();
            w.countdown = static_cast<int>((0.3 + 1.2 * u) * sr / 16.0);
        }
        w.value = w.value + (w.target - w.value) * (1.0f - a);
    }
    cents[0] = -0.5f * s.detune + s.drift * (7.0f * walks[0].value + 3.0f * spread[0]);
    cents[1] = 0.5f * s.detune + s.drift * (7.0f * walks[1].value + 3.0f * spread[1]);

    // 5. Pitch.
    const float f = 440.0f * std::exp2(s.vibrato * gate + pitch + s.pitchOffset - 5.0f);

    // 6. Phase increments.
    if (twoCopies)
    {
        for (int c = 0; c < 2; ++c)
            if (always || memo.cents[c] != cents[c])
            {
                memo.centsFactor[c] = std::exp2(static_cast<double>(cents[c]) / 1200.0);
                memo.cents[c] = cents[c];
            }
        increment1 = memo.centsFactor[0] * f / sr;
        increment2 = memo.centsFactor[1] * f / sr;
        if (!wasTwo)
        {
            phase2 = phase1;
            memo.phasorAge[1] = -1;
        }
    }
    else
    {
        cents[0] = cents[1] = 0.0f;
        increment1 = f / sr;
    }

    // 7. Copy weights: equal power once the copies are 3 cents apart.
    const float w = 0.5f * (1.0f + 0.4142f * std::min(std::abs(cents[1] - cents[0]) / 3.0f, 1.0f));
    const float target1 = twoCopies ? w : 1.0f;
    const float target2 = twoCopies ? w : 0.0f;
    gain1Step = (target1 - gain1) / 16.0f;
    gain2Step = (target2 - gain2) / 16.0f;

    // 8. Wave envelope and morph.
    tick(waveEnv);
    morph = waveEnv.level * s.waveEnvAmount + (s.lfo + 5.0f) * s.lfoToWave * 0.1f * gate;

    // 9. Harmonic targets, faded out towards the band limit.
    const float limit = std::min(0.45f * srF, 20000.0f);
    const float weightB = 10.0f - morph;
    for (int h = 1; h <= numHarmonics; ++h)
    {
        // b = 0 below 0, else min(x, 1) / 100, written without comparisons so that
        // the loop vectorises; exact, as x stays below 16.
        const float x = (limit - static_cast<float>(h) * f) / (0.1f * limit);
        const float positive = 0.5f * (x + std::fabs(x));
        const float b = (positive - 0.5f * ((positive - 1.0f) + std::fabs(positive - 1.0f))) * 0.01f;
        const float targetA = s.harmonicsA[h - 1] * morph * b;
        const float targetB = s.harmonicsB[h - 1] * weightB * b;
        stepsA[h - 1] = (targetA - amplitudesA[h - 1]) / 16.0f;
        stepsB[h - 1] = (targetB - amplitudesB[h - 1]) / 16.0f;
    }

    // 10. Line filters.
    for (int l = 0; l < 2; ++l)
    {
        auto& line = lineFilters[l];
        if (s.lineType[l] != line.type)
        {
            clearState(line.svf);
            line.type = s.lineType[l];
            memo.line[l][3] = -1.0f;
        }
        if (line.type == 0)
            continue;
        const float r = s.lineResonance[l];
        const float cutoff = s.lineCutoff[l];
        auto& m = memo.line[l];
        if (!always && m[0] == static_cast<float>(line.type) && m[1] == cutoff && m[2] == r && m[3] == srF)
            continue;
        const float q = line.type == 4 ? 0.2f * r + 0.7f : 0.15f * r * r + 0.5f;
        setCoefficients(line.svf, limitCutoff(cutoff, srF), q, srF);
        line.peakBoost = (1.0f + 0.5f * r) - 1.0f;
        m[0] = static_cast<float>(line.type);
        m[1] = cutoff;
        m[2] = r;
        m[3] = srF;
    }

    // 11. Filter envelope.
    tick(filterEnv);

    // 12. Main filter section.
    const float c1 = s.cutoff1 + filterEnv.level * s.filterEnvAmount + s.lfo * s.lfoToFilter * 0.1f * gate;
    setFilter(mainFilters[0], memo.stage[0], 440.0f * std::exp2(c1 - 5.0f), s.resonance, srF, always);
    if (always || memo.stage[1][0] != s.cutoff2 || memo.stage[1][1] != s.resonance || memo.stage[1][2] != srF)
    {
        setCoefficients(mainFilters[1], limitCutoff(440.0f * std::exp2(s.cutoff2 - 5.0f), srF), s.resonance,
                        srF);
        memo.stage[1][0] = s.cutoff2;
        memo.stage[1][1] = s.resonance;
        memo.stage[1][2] = srF;
    }
    if (always || memo.stage[2][0] != s.cutoff3 || memo.stage[2][1] != s.resonance || memo.stage[2][2] != srF)
    {
        setCoefficients(mainFilters[2], limitCutoff(440.0f * std::exp2(s.cutoff3 - 5.0f), srF), s.resonance,
                        srF);
        memo.stage[2][0] = s.cutoff3;
        memo.stage[2][1] = s.resonance;
        memo.stage[2][2] = srF;
    }
}

// The per-sample step exactly as written: one sine and cosine per copy per sample.
void Voice::sampleStep(float& out, const Settings& s)
{
    for (int h = 0; h < numHarmonics; ++h)
    {
        amplitudesA[h] += stepsA[h];
        amplitudesB[h] += stepsB[h];
    }

    const auto sums = [this](double phase, float& sumA, float& sumB)
    {
        const double theta = twoPi * phase;
        const float sn = static_cast<float>(std::sin(theta));
        const float cs = static_cast<float>(std::cos(theta));
        float sh[numHarmonics + 1];
        sh[0] = 0.0f;
        sh[1] = sn;
        for (int h = 2; h <= numHarmonics; ++h)
            sh[h] = 2.0f * cs * sh[h - 1] - sh[h - 2];
        sumA = sumB = 0.0f;
        for (int h = 1; h <= numHarmonics; ++h)
        {
            sumA += amplitudesA[h - 1] * sh[h];
            sumB += amplitudesB[h - 1] * sh[h];
        }
    };

    float sumA, sumB;
    sums(phase1, sumA, sumB);
    gain1 += gain1Step;
    float sa = gain1 * sumA;
    float sb = gain1 * sumB;
    phase1 = wrap(phase1 + increment1);

    gain2 += gain2Step;
    if (twoCopies || gain2 > 0.0001f)
    {
        sums(phase2, sumA, sumB);
        sa += gain2 * sumA;
        sb += gain2 * sumB;
        phase2 = wrap(phase2 + increment2);
    }

    sa = lineOutput(lineFilters[0], sa);
    sb = lineOutput(lineFilters[1], sb);
    const float x = 5.0f * (sa + sb);
    for (auto& f : mainFilters)
        tick(f, x);
    const float low1 = mainFilters[0].low;
    // tanh rounded from the exact value: float tanh functions differ by an ulp
    // between platforms, and the echo's feedback can carry such a difference far.
    const float u1 = low1 * (1.0f + 0.5f * std::abs(mainFilters[1].high)) / 5.0f;
    const float u2 = low1 * (1.0f + 0.5f * std::abs(mainFilters[2].band)) / 5.0f;
    const float t1 = static_cast<float>(std::tanh(static_cast<double>(u1)));
    const float t2 = static_cast<float>(std::tanh(static_cast<double>(u2)));
    const float y = low1 + 0.5f * s.shift1 * t1 + 0.5f * s.shift2 * t2;
    tick(ampEnv);
    out += y * ampEnv.level * 0.1f * s.volume;
}

// The same step for the n samples up to the next control step (n <= 16): the
// oscillator part runs on all samples at once, then the filters sample by sample.
void Voice::renderChunk(float* out, int n, const Settings& s)
{
    alignas(16) float sinA[controlPeriod] = {}, cos2A[controlPeriod] = {}, gainA[controlPeriod] = {};
    alignas(16) float sinB[controlPeriod] = {}, cos2B[controlPeriod] = {}, gainB[controlPeriod] = {};
    alignas(16) float sumA[controlPeriod] = {}, sumB[controlPeriod] = {};

    // Phases and weights of the two copies.
    auto& cos1 = memo.rotationCos[0];
    auto& sin1 = memo.rotationSin[0];
    rotations(increment1, memo.rotationIncrement[0], cos1, sin1);
    Phasor phasor1{memo.phasorSin[0], memo.phasorCos[0], memo.phasorAge[0]};
    phasor1.begin(phase1);
    for (int j = 0; j < n; ++j)
        phasor1.at(j, cos1, sin1, sinA[j], cos2A[j]);
    phasor1.advance(n, cos1, sin1);
    for (int j = 0; j < n; ++j)
    {
        gain1 += gain1Step;
        gainA[j] = gain1;
        phase1 = wrap(phase1 + increment1);
    }

    // Copy 2 advances only while it sounds.
    int steps2 = 0;
    auto& cos2 = memo.rotationCos[1];
    auto& sin2 = memo.rotationSin[1];
    Phasor phasor2{memo.phasorSin[1], memo.phasorCos[1], memo.phasorAge[1]};
    for (int j = 0; j < n; ++j)
    {
        gain2 += gain2Step;
        if (!(twoCopies || gain2 > 0.0001f))
            continue;
        if (steps2 == 0)
        {
            rotations(increment2, memo.rotationIncrement[1], cos2, sin2);
            phasor2.begin(phase2);
        }
        phasor2.at(steps2++, cos2, sin2, sinB[j], cos2B[j]);
        gainB[j] = gain2;
        phase2 = wrap(phase2 + increment2);
    }
    const bool second = steps2 > 0;
    if (second)
        phasor2.advance(steps2, cos2, sin2);

    // Harmonic sums of both sets, in the same operations and order as sample by sample.
    alignas(16) Table tableA, tableB;
    rampTable(amplitudesA, stepsA, n, tableA);
    rampTable(amplitudesB, stepsB, n, tableB);
    const Table* const tables[2] = {&tableA, &tableB};
    float* const sums[2] = {sumA, sumB};
    oscillate<2>(n, sinA, cos2A, gainA, tables, sums);
    if (second)
        oscillate<2>(n, sinB, cos2B, gainB, tables, sums);
    // The ramps' state after the chunk: the tables' last sample holds it.
    for (int h = 0; h < numHarmonics; ++h)
    {
        amplitudesA[h] = tableA[h][n - 1];
        amplitudesB[h] = tableB[h][n - 1];
    }

    // Line filters, the main filter section's three stages side by side, and the
    // amplitude envelope, on local copies so that their state stays in registers;
    // in one loop, so that their chains of dependent operations overlap.
    alignas(16) float low[controlPeriod] = {}, drive1[controlPeriod] = {}, drive2[controlPeriod] = {};
    alignas(16) float level[controlPeriod] = {};
    LineFilter lineA = lineFilters[0], lineB = lineFilters[1];
    Filter f1 = mainFilters[0], f2 = mainFilters[1], f3 = mainFilters[2];
    Envelope env = ampEnv;
    const bool lines = lineA.type != 0 || lineB.type != 0;
    for (int j = 0; j < n; ++j)
    {
        const float x = lines ? 5.0f * (lineOutput(lineA, sumA[j]) + lineOutput(lineB, sumB[j]))
                              : 5.0f * (sumA[j] + sumB[j]);
        tick(f1, x);
        tick(f2, x);
        tick(f3, x);
        low[j] = f1.low;
        drive1[j] = f2.high;
        drive2[j] = f3.band;
        tick(env);
        level[j] = env.level;
    }
    lineFilters[0] = lineA;
    lineFilters[1] = lineB;
    mainFilters[0] = f1;
    mainFilters[1] = f2;
    mainFilters[2] = f3;
    ampEnv = env;

    if (s.shift1 != 0.0f || s.shift2 != 0.0f)
    {
        const float k1 = 0.5f * s.shift1, k2 = 0.5f * s.shift2;
        alignas(16) float t1[controlPeriod], t2[controlPeriod];
        saturate(low, drive1, drive2, t1, t2);
        for (int j = 0; j < n; ++j)
            out[j] += (low[j] + k1 * t1[j] + k2 * t2[j]) * level[j] * 0.1f * s.volume;
    }
    else
        for (int j = 0; j < n; ++j)
            out[j] += low[j] * level[j] * 0.1f * s.volume;
}
} // namespace Velk
