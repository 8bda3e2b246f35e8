/*
 * Renders one voice in one of two ways. Where literal is set, it runs scalar code sample by
 * sample; otherwise it hands the voice to renderVoices as a group of one. controlStep runs once
 * every controlPeriod samples and turns the settings into envelope, filter and phase coefficients,
 * drift, and harmonic ramps. Each input is remembered in memo, so an unchanged input skips its
 * maths unless literal forces every recomputation. sampleStep only ramps the amplitudes, sums the
 * harmonics, filters, saturates and applies the amplitude envelope. start, release and reset move
 * the envelopes' stages, and the voice turns inactive once the amplitude envelope is back at stage
 * 0.
 */
#include "core/Voice.h"

#include "core/CutoffTan.h"
#include "core/Units.h"
#include "core/VoiceLanes.h"

#include <algorithm>
#include <cmath>

namespace Velk
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float pi = 3.14159265358979323846f;

// Maps nextFloat's range [0, 1) onto [-1, 1).
float signedDraw(juce::Random& r)
{
    return 2.0f * r.nextFloat() - 1.0f;
}

// Fractional part of a phase that only ever moves forward.
double wrap(double x)
{
    // Skips floor while the phase is already in [0, 1), which holds on nearly every sample; for
    // example, 1.25 becomes 0.25.
    return (x >= 1.0 || x < 0.0) ? x - std::floor(x) : x;
}

float limitCutoff(float fc, float sr)
{
    // Keeps the cutoff between 10 Hz and 0.45 of the rate; at 48000 Hz the top is 21600 Hz. The
    // negated test also sends NaN to 10 Hz.
    const float top = 0.45f * sr;
    if (!(fc >= 10.0f))
        return 10.0f;
    return fc > top ? top : fc;
}

float clampUnit(float v)
{
    // The negated test sends NaN and every value at or below 0 to 0.
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// k is the damping, 1 / q. a1 to a3 are the products that tick needs, so each sample costs only
// multiplies and adds.
void setCoefficients(Voice::Filter& f, float fc, float q, float sr)
{
    // pi / sr does not wait for the cutoff, which comes last.
    f.g = cutoffTan(fc * (pi / sr));
    f.k = 1.0f / q;
    f.a1 = 1.0f / (1.0f + f.g * (f.g + f.k));
    f.a2 = f.g * f.a1;
    f.a3 = f.g * f.a2;
}

// Recomputes the coefficients of a filter unless its inputs are those of last time.
void setFilter(Voice::Filter& f, float (&memo)[3], float fc, float q, float sr, bool always)
{
    // Every memo starts with a rate of -1, so the first call always computes. The unlimited fc is
    // what gets remembered, so the check needs no call to limitCutoff.
    if (!always && memo[0] == fc && memo[1] == q && memo[2] == sr)
        return;
    setCoefficients(f, limitCutoff(fc, sr), q, sr);
    memo[0] = fc;
    memo[1] = q;
    memo[2] = sr;
}

void computeEnvelope(Voice::Envelope& e, float (&memo)[4], float attack, float decay, float release,
                     float rate)
{
    // The attack rises by a linear step per tick, and the max caps that step at 1. Decay and
    // release are one-pole coefficients, with their times floored at 0.5 ms. Example: at 3000
    // control ticks a second (48000 / 16), an attack of 0 lasts 0.002 s, which is 6 ticks, so the
    // step is 1/6.
    e.attackStep = 1.0f / std::max(envelopeTime(attack) * rate, 1.0f);
    e.decayCoef = std::exp(-1.0f / (std::max(decayTime(decay), 0.0005f) * rate));
    e.releaseCoef = std::exp(-1.0f / (std::max(releaseTime(release), 0.0005f) * rate));
    memo[0] = attack;
    memo[1] = decay;
    memo[2] = release;
    memo[3] = rate;
}

// The check stays inline: nearly every control step finds the times unchanged.
inline void setEnvelope(Voice::Envelope& e, float (&memo)[4], float attack, float decay, float sustain,
                        float release, float rate, bool always)
{
    // Sustain is set on every call because it costs nothing. A value of 10 or more gives full
    // level.
    e.sustain = clampUnit(sustain * 0.1f);
    if (always || memo[0] != attack || memo[1] != decay || memo[2] != release || memo[3] != rate)
        computeEnvelope(e, memo, attack, decay, release, rate);
}

inline void tick(Voice::Filter& f, float x)
{
    // One trapezoidal state-variable step. band and low come from the two integrator states, and
    // each state then moves to twice its output minus its old value.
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
    // A line that is off never ticks, so its state stays as it was cleared.
    if (line.type == 0)
        return x;
    tick(line.svf, x);
    switch (line.type)
    {
    case 1:
        return line.svf.low;
    case 2:
        // Scaling the band output by k gives it a gain of about 1 at the centre, whatever the Q.
        return line.svf.k * line.svf.band;
    case 3:
        return line.svf.high;
    case 4:
        // Peak adds the k-scaled band output to the input, weighted by peakBoost.
        return x + line.peakBoost * line.svf.k * line.svf.band;
    default:
        return x;
    }
}

} // namespace

void Voice::start(int n, const Settings& settings)
{
    // Only an idle voice is cleared. Retriggering a sounding voice keeps its phases, amplitudes,
    // filter states and envelope levels, and the note carries on from there.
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
    // An age of -1 makes the lane renderer take sin and cos anew from the phase.
    memo.phasorAge[0] = memo.phasorAge[1] = -1;
    spread[0] = signedDraw(walkRandom);
    spread[1] = signedDraw(walkRandom);
    note = n;
    // Note 69 lands at 5 on the pitch scale, which is 440 Hz; note 81 lands at 6, which is 880 Hz.
    pitch = static_cast<float>(n - 69) / 12.0f + 5.0f;
    held = true;
    active = true;
    controlCounter = 0;
    // The delay in seconds times the rate gives a count in samples. It is capped at 1e9 so the int
    // cast stays in range, and a zero, negative or NaN delay gives no delay.
    const double delay = static_cast<double>(settings.lfoDelay) * settings.sampleRate;
    lfoDelayCount = delay > 0.0 ? static_cast<int>(std::min(delay, 1.0e9)) : 0;
    // The attack restarts from whatever level each envelope holds at this moment.
    waveEnv.stage = filterEnv.stage = ampEnv.stage = 1;
}

void Voice::release()
{
    held = false;
    // Idle envelopes stay idle. Every other envelope goes to release from its current level, even
    // in the middle of its attack.
    for (auto* e : {&waveEnv, &filterEnv, &ampEnv})
        if (e->stage != 0)
            e->stage = 4;
}

void Voice::reset()
{
    // Only the amplitude envelope is cleared here; because active is now false, the next start
    // clears everything else.
    active = false;
    ampEnv.stage = 0;
    ampEnv.level = 0.0f;
}

void Voice::render(float* out, int first, int count, const Settings& settings)
{
    if (!active)
        return;
    // renderVoices gathers this voice into lanes, runs them and scatters the state back within
    // this one call.
    if (!literal)
    {
        Voice* self = this;
        renderVoices(&self, 1, out, first, count, settings);
        return;
    }

    // The literal path does not carry sin and cos from sample to sample, so a later lane render
    // must take them anew.
    memo.phasorAge[0] = memo.phasorAge[1] = -1;
    for (int i = first; i < first + count; ++i)
    {
        if (controlCounter == 0)
            controlStep(settings);
        // The counter carries over between calls, so blocks of any length keep the same control
        // schedule as the lanes.
        controlCounter = (controlCounter + 1) % controlPeriod;
        sampleStep(out[i], settings);
    }
    if (ampEnv.stage == 0)
        active = false;
}

void Voice::controlStep(const Settings& s, bool harmonicSteps)
{
    const double sr = s.sampleRate;
    const float srF = static_cast<float>(sr);
    const float controlRate = static_cast<float>(sr / controlPeriod);
    // With literal set, every coefficient is recomputed, which gives the tests fresh values to
    // hold the memoised path against.
    const bool always = literal;

    // 1. Envelope coefficients.
    setEnvelope(waveEnv, memo.envelope[0], s.waveAttack, s.waveDecay, s.waveSustain, s.waveRelease,
                controlRate, always);
    setEnvelope(filterEnv, memo.envelope[1], s.filterAttack, s.filterDecay, s.filterSustain, s.filterRelease,
                controlRate, always);
    // The wave and filter envelopes tick once per control step, so they use the control rate. The
    // amplitude envelope ticks every sample, so it uses the sample rate.
    setEnvelope(ampEnv, memo.envelope[2], s.ampAttack, s.ampDecay, s.ampSustain, s.ampRelease, srF, always);

    // 2. LFO gate.
    const float gate = lfoDelayCount <= 0 ? 1.0f : 0.0f;
    // The gate is read before this countdown, so it opens on the first step that finds the count
    // at 0 or below.
    lfoDelayCount = std::max(lfoDelayCount - controlPeriod, 0);

    // 11. Filter envelope, taken here with 12: the main filter's chain of
    // divisions then overlaps the steps between, which do not touch it.
    tickEnvelope(filterEnv);

    // 12. Main filter section.
    const float c1 = s.cutoff1 + filterEnv.level * s.filterEnvAmount + s.lfo * s.lfoToFilter * 0.1f * gate;
    // Stage 1's cutoff moves with the filter envelope and the LFO, so its memo holds the resulting
    // Hz.
    setFilter(mainFilters[0], memo.stage[0], pitchHz(c1), s.resonance, srF, always);
    // Stages 2 and 3 remember their settings, not their cutoffs, so that an
    // unchanged stage skips exp2 as well.
    for (int i = 1; i < 3; ++i)
    {
        const float cutoff = i == 1 ? s.cutoff2 : s.cutoff3;
        auto& m = memo.stage[i];
        if (!always && m[0] == cutoff && m[1] == s.resonance && m[2] == srF)
            continue;
        setCoefficients(mainFilters[i], limitCutoff(pitchHz(cutoff), srF), s.resonance, srF);
        m[0] = cutoff;
        m[1] = s.resonance;
        m[2] = srF;
    }

    // 3. Copy switch.
    const bool wasTwo = twoCopies;
    twoCopies = s.detune > 0.0f || s.drift > 0.0f;

    // 4. Drift walks: they run whatever Detune and Drift are.
    if (always || memo.driftRate != sr)
    {
        // One-pole smoothing with a 0.7 s time constant, counted in control steps of 16 samples.
        memo.driftCoef = std::exp(-1.0f / (0.7f * srF / 16.0f));
        memo.driftRate = sr;
    }
    const float a = memo.driftCoef;
    for (auto& w : walks)
    {
        const int old = w.countdown;
        w.countdown = old - 1;
        // Each countdown starts at 0, so the first step draws at once. Every later draw holds its
        // target for 0.3 to 1.5 s, converted into control steps.
        if (old < 2)
        {
            w.target = signedDraw(walkRandom);
            const double u = walkRandom.nextFloat();
            w.countdown = static_cast<int>((0.3 + 1.2 * u) * sr / 16.0);
        }
        w.value = w.value + (w.target - w.value) * (1.0f - a);
    }
    // Detune splits evenly around the pitch: a detune of 10 gives -5 and +5 cents. Drift adds a
    // walk of up to 7 cents and a fixed spread of up to 3 cents per note, each scaled by Drift.
    cents[0] = -0.5f * s.detune + s.drift * (7.0f * walks[0].value + 3.0f * spread[0]);
    cents[1] = 0.5f * s.detune + s.drift * (7.0f * walks[1].value + 3.0f * spread[1]);

    // 5. Pitch.
    const float octaves = s.vibrato * gate + pitch + s.pitchOffset;
    // memo.frequency starts at -1, so the first step always computes.
    if (always || memo.frequency < 0.0f || memo.octaves != octaves)
    {
        memo.frequency = pitchHz(octaves);
        memo.octaves = octaves;
    }
    const float f = memo.frequency;

    // 6. Phase increments.
    if (twoCopies)
    {
        for (int c = 0; c < 2; ++c)
            if (always || memo.cents[c] != cents[c])
            {
                memo.centsFactor[c] = std::exp2(static_cast<double>(cents[c]) / 1200.0);
                memo.cents[c] = cents[c];
            }
        const double perSample = f / sr;
        increment1 = memo.centsFactor[0] * perSample;
        increment2 = memo.centsFactor[1] * perSample;
        // On a switch to two copies, copy 2 starts at copy 1's phase, and its phasor is marked to
        // be taken anew.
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
    // Both gains ramp linearly to their targets over the 16 samples of one control period.
    gain1Step = (target1 - gain1) / 16.0f;
    gain2Step = (target2 - gain2) / 16.0f;

    // 8. Wave envelope and morph.
    tickEnvelope(waveEnv);
    // morph weighs set A and 10 - morph weighs set B, so a morph of 10 plays set A alone.
    morph = waveEnv.level * s.waveEnvAmount + (s.lfo + 5.0f) * s.lfoToWave * 0.1f * gate;

    // 9. Harmonic targets, faded out towards the band limit.
    const float limit = std::min(0.45f * srF, 20000.0f);
    if (always || memo.bandFrequency != f || memo.bandLimit != limit)
    {
        for (int h = 1; h <= numHarmonics; ++h)
        {
            // b = 0 below 0, else min(x, 1) / 100, written without comparisons so that
            // the loop vectorises; exact, as x stays below 16.
            const float x = (limit - static_cast<float>(h) * f) / (0.1f * limit);
            const float positive = 0.5f * (x + std::fabs(x));
            memo.band[h - 1] = (positive - 0.5f * ((positive - 1.0f) + std::fabs(positive - 1.0f))) * 0.01f;
        }
        memo.bandFrequency = f;
        memo.bandLimit = limit;
    }
    const float weightB = 10.0f - morph;
    // The lane renderer passes harmonicSteps as false, so this loop does not run for it.
    for (int h = 1; h <= numHarmonics && harmonicSteps; ++h)
    {
        const float b = memo.band[h - 1];
        const float targetA = s.harmonicsA[h - 1] * morph * b;
        const float targetB = s.harmonicsB[h - 1] * weightB * b;
        stepsA[h - 1] = (targetA - amplitudesA[h - 1]) / 16.0f;
        stepsB[h - 1] = (targetB - amplitudesB[h - 1]) / 16.0f;
    }

    // 10. Line filters.
    for (int l = 0; l < 2; ++l)
    {
        auto& line = lineFilters[l];
        // A change of type clears the filter's state and voids its memo, so the new type starts
        // from rest with fresh coefficients.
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
        const float q = lineFilterQ(line.type, r);
        setCoefficients(line.svf, limitCutoff(cutoff, srF), q, srF);
        // A resonance of 2 gives a boost of 1: the band output is added at its full k-scaled gain.
        line.peakBoost = (1.0f + 0.5f * r) - 1.0f;
        m[0] = static_cast<float>(line.type);
        m[1] = cutoff;
        m[2] = r;
        m[3] = srF;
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

    // Computes the harmonics' sines by the recurrence sin(h t) = 2 cos t sin((h - 1) t) - sin((h -
    // 2) t). This needs one sin and one cos per copy instead of 16 of each.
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
    // Copy 2 keeps sounding while its gain fades out after the copies are switched off, until the
    // gain drops below 0.0001. While it is skipped, its phase stands still.
    if (twoCopies || gain2 > 0.0001f)
    {
        sums(phase2, sumA, sumB);
        sa += gain2 * sumA;
        sb += gain2 * sumB;
        phase2 = wrap(phase2 + increment2);
    }

    sa = lineOutput(lineFilters[0], sa);
    sb = lineOutput(lineFilters[1], sb);
    // All three main stages take the same input. Only stage 1's low output is heard directly;
    // stages 2 and 3 only set how hard the saturation is driven.
    const float x = 5.0f * (sa + sb);
    for (auto& f : mainFilters)
        tick(f, x);
    // Each saturated copy takes stage 1's low output, driven harder by the size of stage 2's high
    // output or stage 3's band output. Dividing by 5 undoes the gain of 5 applied to the input.
    const float low1 = mainFilters[0].low;
    // tanh rounded from the exact value: float tanh functions differ by an ulp
    // between platforms, and the echo's feedback can carry such a difference far.
    const float u1 = low1 * (1.0f + 0.5f * std::abs(mainFilters[1].high)) / 5.0f;
    const float u2 = low1 * (1.0f + 0.5f * std::abs(mainFilters[2].band)) / 5.0f;
    const float t1 = static_cast<float>(std::tanh(static_cast<double>(u1)));
    const float t2 = static_cast<float>(std::tanh(static_cast<double>(u2)));
    // The shifts mix in the saturated copies at half weight, and a shift of 0 adds nothing.
    const float y = low1 + 0.5f * s.shift1 * t1 + 0.5f * s.shift2 * t2;
    tickEnvelope(ampEnv);
    // The sample is added into out, so voices mix by summing into one buffer.
    out += y * ampEnv.level * 0.1f * s.volume;
}

} // namespace Velk
