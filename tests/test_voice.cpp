#include "AudioChecks.h"
#include "VectorPaths.h"

#include "core/CutoffTan.h"
#include "core/VoiceLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Velk;
using namespace AudioChecks;

namespace
{
// A voice's settings for a plain sine: harmonic 1 of both sets, held envelopes at
// full level, the filter wide open. Output amplitude = volume / 2.
Settings sineSettings(double rate = 44100.0)
{
    Settings s;
    s.sampleRate = rate;
    s.harmonicsA[0] = s.harmonicsB[0] = 10.0f;
    s.waveSustain = s.filterSustain = s.ampSustain = 10.0f;
    s.waveEnvAmount = 5.0f;
    s.cutoff1 = 10.0f;
    s.resonance = 0.5f;
    s.volume = 2.0f;
    return s;
}

// Renders a voice for n samples in calls of `step` samples, as block processing does.
std::vector<float> run(Voice& v, const Settings& s, int n, int step = 32)
{
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; i += step)
        v.render(out.data(), i, std::min(step, n - i), s);
    return out;
}

// Settings from a patch of random values over each parameter's full range, taken
// through the processor's own snapshot; every third patch is made of range ends.
Settings randomSettings(VelkProcessor& p, juce::Random& r, int index)
{
    for (int row = 0; row < numParams; ++row)
    {
        float u = r.nextFloat();
        if (index % 3 == 0)
            u = r.nextBool() ? 0.0f : 1.0f;
        p.parameters.getParameter(paramDef(row).id)->setValueNotifyingHost(u);
    }
    Settings s;
    p.buildSettings(s);
    return s;
}

struct EnvelopeTimes
{
    float attack, decay, release; // seconds
};

// Attack: linear over T; decay and release: exponential with time constants
// 0.4 T + 0.03 and 0.4 T + 0.01, with T(P) = P^3 / 200 + 0.002.
EnvelopeTimes expectedTimes(float value)
{
    const float t = std::pow(std::max(value, 0.0f), 3.0f) / 200.0f + 0.002f;
    return {t, 0.4f * t + 0.03f, 0.4f * t + 0.01f};
}
} // namespace

TEST(Voice, RenderOnIdleVoiceAddsNothingAndChangesNothing)
{
    Voice v;
    const auto s = sineSettings();
    std::vector<float> out(64, 0.25f);
    v.render(out.data(), 0, 64, s);
    for (float x : out)
        EXPECT_EQ(x, 0.25f);
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.controlCounter, 0);
    EXPECT_EQ(v.phase1, 0.0);
}

TEST(Voice, EmptyRangeOnlyTestsForIdle)
{
    Voice v;
    const auto s = sineSettings();
    v.start(69, s);
    v.render(nullptr, 0, 0, s);
    EXPECT_TRUE(v.active);
    v.ampEnv.stage = 0;
    v.render(nullptr, 0, 0, s);
    EXPECT_FALSE(v.active);
}

TEST(Voice, Note69IsOneCopyAt440WithFullWeight)
{
    Voice v;
    auto s = sineSettings();
    s.waveEnvAmount = 10.0f; // morph 10 once the wave envelope is at 1: only set A
    s.harmonicsB[0] = 0.0f;
    v.start(69, s);
    run(v, s, 64);
    EXPECT_DOUBLE_EQ(v.increment1, 440.0 / 44100.0);
    EXPECT_FALSE(v.twoCopies);
    EXPECT_FLOAT_EQ(v.gain1, 1.0f);
    EXPECT_FLOAT_EQ(v.gain2, 0.0f);
    run(v, s, 256); // the wave envelope's attack takes 5.5 control steps
    EXPECT_FLOAT_EQ(v.morph, 10.0f);
    EXPECT_NEAR(v.amplitudesA[0], 1.0f, 1e-6f); // 10 x 10 x 0.01
}

TEST(Voice, PitchFollowsNoteOffsetAndRate)
{
    struct Case
    {
        int note;
        float pitchOffset;
        double rate, hz;
    };
    const Case cases[] = {
        {69, 0.0f, 44100.0, 440.0},
        {69, 0.0f, 48000.0, 440.0},
        {69, 0.0f, 96000.0, 440.0},
        {69, 0.0f, 192000.0, 440.0},
        {81, 0.0f, 44100.0, 880.0},
        {69, -2.0f, 44100.0, 110.0},
        {60, 1.0f, 48000.0, 440.0 * std::pow(2.0, 3.0 / 12.0)},
    };
    for (const auto& c : cases)
    {
        Voice v;
        auto s = sineSettings(c.rate);
        s.pitchOffset = c.pitchOffset;
        v.start(c.note, s);
        const int n = static_cast<int>(c.rate * 0.5);
        const auto out = run(v, s, n);
        const int skip = static_cast<int>(c.rate * 0.01);
        const double f = zeroCrossingFrequency(out.data() + skip, n - skip, c.rate);
        EXPECT_NEAR(centsBetween(f, c.hz), 0.0, 0.1) << c.note << " at " << c.rate;
    }
}

TEST(Voice, DetuneSplitsTheCopiesSymmetricallyWithEqualPower)
{
    struct Case
    {
        float detune, weight;
    };
    const Case cases[] = {
        {10.0f, 0.7071f}, {3.0f, 0.7071f}, {1.0f, 0.5f * (1.0f + 0.4142f / 3.0f)}, {0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        Voice v;
        auto s = sineSettings();
        s.detune = c.detune;
        v.start(69, s);
        run(v, s, 64);
        EXPECT_FLOAT_EQ(v.cents[0], -0.5f * c.detune);
        EXPECT_FLOAT_EQ(v.cents[1], 0.5f * c.detune);
        EXPECT_NEAR(v.gain1, c.weight, 1e-6f) << c.detune;
        EXPECT_NEAR(v.gain2, c.detune > 0.0f ? c.weight : 0.0f, 1e-6f) << c.detune;
    }
}

TEST(Voice, DetunedCopiesSoundAtTheirPitchesAtEqualLevels)
{
    // A high note, so that 5 cents are tens of Hz apart.
    const double rate = 44100.0, f0 = 440.0 * 8.0;
    const int n = 44100;
    Voice plain, detuned;
    auto s = sineSettings(rate);
    plain.start(105, s);
    const auto one = run(plain, s, n);
    s.detune = 10.0f;
    detuned.start(105, s);
    const auto two = run(detuned, s, n);

    const double single = toneLevel(one.data(), n, rate, f0);
    const double low = toneLevel(two.data(), n, rate, f0 * std::pow(2.0, -5.0 / 1200.0));
    const double high = toneLevel(two.data(), n, rate, f0 * std::pow(2.0, 5.0 / 1200.0));
    EXPECT_NEAR(low / single, 0.7071, 0.01);
    EXPECT_NEAR(high / single, 0.7071, 0.01);
    EXPECT_LT(toneLevel(two.data(), n, rate, f0), 0.05 * single); // nothing left at the centre
}

TEST(Voice, SwitchingDetuneOnAndOffDoesNotClick)
{
    Voice v;
    auto s = sineSettings();
    v.start(69, s);
    const auto steady = run(v, s, 4410);
    const float normal = maxJump(steady.data() + 200, 4000);

    std::vector<float> out;
    for (int k = 0; k < 40; ++k)
    {
        s.detune = (k % 2 == 0) ? 10.0f : 0.0f;
        const auto part = run(v, s, 1000 + 7 * k, 1 + k % 32);
        out.insert(out.end(), part.begin(), part.end());
    }
    // A copy switched without its 16-sample ramp would jump by 0.4 of the level.
    EXPECT_LT(maxJump(out.data(), static_cast<int>(out.size())), 2.0f * normal);
}

TEST(Voice, SecondCopyEntersInPhaseAndFadesOutBeforeStopping)
{
    Voice v;
    auto s = sineSettings();
    v.start(69, s);
    run(v, s, 100);
    s.detune = 10.0f;
    run(v, s, 16 - v.controlCounter); // up to the next control step
    v.render(std::vector<float>(1).data(), 0, 1, s);
    EXPECT_TRUE(v.twoCopies);
    const double apart = std::abs(v.phase2 - v.phase1);
    EXPECT_LT(std::min(apart, 1.0 - apart), 1e-3); // in phase, one sample on

    s.detune = 0.0f;
    run(v, s, 16 - v.controlCounter);
    std::vector<float> one(1);
    v.render(one.data(), 0, 1, s);
    EXPECT_FALSE(v.twoCopies);
    EXPECT_GT(v.gain2, 0.0001f); // still fading
    const double stopped = v.phase2;
    run(v, s, 32);
    EXPECT_LE(v.gain2, 0.0001f);
    const double after = v.phase2;
    run(v, s, 32);
    EXPECT_EQ(v.phase2, after); // copy 2 stands still once faded
    EXPECT_NE(stopped, after);
}

TEST(Voice, EnvelopeTimesFollowTheirValuesAtEachRate)
{
    enum Which
    {
        amp,
        wave,
        filter
    };
    struct Case
    {
        Which which;
        float value;
        double rate;
    };
    const Case cases[] = {{amp, 0.0f, 44100.0},    {amp, 10.0f, 44100.0},   {amp, 0.0f, 48000.0},
                          {amp, 10.0f, 48000.0},   {amp, -1.0f, 44100.0},   {wave, 0.0f, 44100.0},
                          {wave, 10.0f, 48000.0},  {filter, 0.0f, 48000.0}, {filter, 10.0f, 44100.0},
                          {filter, 5.0f, 44100.0}, {amp, 5.0f, 48000.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "envelope " << c.which << " value " << c.value << " rate " << c.rate);
        auto s = sineSettings(c.rate);
        s.waveSustain = s.filterSustain = s.ampSustain = 5.0f; // decay to 0.5
        float* fields[3][3] = {{&s.ampAttack, &s.ampDecay, &s.ampRelease},
                               {&s.waveAttack, &s.waveDecay, &s.waveRelease},
                               {&s.filterAttack, &s.filterDecay, &s.filterRelease}};
        for (float* f : fields[c.which])
            *f = c.value;
        if (c.which != amp)
            s.ampRelease = 10.0f; // keeps the voice sounding while the others release
        Voice v;
        const Voice::Envelope& env = c.which == amp ? v.ampEnv : (c.which == wave ? v.waveEnv : v.filterEnv);
        const auto expected = expectedTimes(c.value);
        // Resolution: one sample for the amplitude envelope, one control step for the others.
        const int step = c.which == amp ? 1 : 16;
        const double tick = step / c.rate;
        std::vector<float> out(16);

        // Ticks until a condition fails, at most 30 seconds' worth.
        double t = 0.0;
        const auto advanceWhile = [&](auto condition)
        {
            t = 0.0;
            while (condition() && t < 30.0)
            {
                v.render(out.data(), 0, step, s);
                t += tick;
            }
        };

        v.start(60, s);
        advanceWhile([&] { return env.stage == 1; });
        // Adding a small step in single precision stretches long attacks a little.
        EXPECT_NEAR(t, expected.attack, 1.5 * tick + 5e-3 * expected.attack);

        // Decay: from 1 towards 0.5, 1/e of the way left after one time constant.
        advanceWhile([&] { return env.level > 0.5f + 0.5f / std::exp(1.0f); });
        EXPECT_NEAR(t, expected.decay, 1.5 * tick + 2e-3 * expected.decay);
        if (c.value <= 0.0f)
        {
            // A short decay settles on the sustain level. (A long one creeps up to
            // within a fraction of a percent of it, where single precision stalls.)
            advanceWhile([&] { return env.stage == 2; });
            EXPECT_EQ(env.stage, 3);
            EXPECT_EQ(env.level, 0.5f);
        }

        v.release();
        const float from = env.level;
        advanceWhile([&] { return env.level > from / std::exp(1.0f); });
        EXPECT_NEAR(t, expected.release, 1.5 * tick + 2e-3 * expected.release);
    }
}

TEST(Voice, AttackFromHalfLevelTakesHalfTheTime)
{
    auto s = sineSettings();
    s.ampAttack = 5.0f; // 0.627 s
    Voice v;
    v.start(60, s);
    std::vector<float> out(1);
    while (v.ampEnv.level < 0.5f)
        v.render(out.data(), 0, 1, s);
    v.start(60, s); // struck again while sounding
    int samples = 0;
    while (v.ampEnv.stage == 1)
    {
        v.render(out.data(), 0, 1, s);
        ++samples;
    }
    const double half = 0.5 * expectedTimes(5.0f).attack;
    EXPECT_NEAR(samples / 44100.0, half, 2.0 / 44100.0 + 5e-3 * half);
}

TEST(Voice, GoesIdleAndSilentAfterRelease)
{
    auto s = sineSettings();
    s.ampRelease = 2.0f;
    Voice v;
    v.start(60, s);
    run(v, s, 4410);
    v.release();
    EXPECT_FALSE(v.held);
    int samples = 0;
    std::vector<float> tail;
    while (v.active && samples < 441000)
    {
        const auto part = run(v, s, 32);
        tail.insert(tail.end(), part.begin(), part.end());
        samples += 32;
    }
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.ampEnv.stage, 0);
    EXPECT_EQ(v.ampEnv.level, 0.0f);
    // The last 32 samples before idling are already below -70 dB of the level of 1.
    EXPECT_LT(peak(tail.data() + tail.size() - 32, 32), 3e-4f);
    const auto after = run(v, s, 256);
    EXPECT_EQ(peak(after.data(), 256), 0.0f);
}

TEST(Voice, SustainZeroKeepsAHeldVoiceActiveAndSilent)
{
    auto s = sineSettings();
    s.ampSustain = 0.0f;
    Voice v;
    v.start(60, s);
    run(v, s, 44100);
    EXPECT_TRUE(v.active);
    EXPECT_EQ(v.ampEnv.stage, 3);
    const auto out = run(v, s, 4410);
    EXPECT_EQ(peak(out.data(), 4410), 0.0f);
    v.release();
    run(v, s, 64);
    EXPECT_FALSE(v.active);
}

TEST(Voice, EveryHarmonicSoundsAtItsMultipleUpToTheBandLimit)
{
    // 110 Hz: harmonic 16 at 1760 Hz is far below the band limit.
    const double rate = 44100.0;
    const int n = 16384;
    for (int h = 1; h <= 16; ++h)
    {
        auto s = sineSettings(rate);
        s.harmonicsA[0] = s.harmonicsB[0] = 0.0f;
        s.harmonicsA[h - 1] = s.harmonicsB[h - 1] = 10.0f;
        Voice v;
        v.start(45, s);
        const auto out = run(v, s, n);
        const float* x = out.data() + 1024;
        EXPECT_NEAR(toneLevel(x, n - 1024, rate, 110.0 * h), 1.0, 0.02) << "harmonic " << h;
        for (int other : {h - 1, h + 1})
            EXPECT_LT(other < 1 ? 0.0 : toneLevel(x, n - 1024, rate, 110.0 * other), 1e-3)
                << "harmonic " << h;
    }
}

TEST(Voice, HarmonicsFadeOutTowardsTheBandLimit)
{
    struct Case
    {
        double rate, hz;
        float weight; // of harmonic 1
    };
    // L = min(0.45 sr, 20000): full weight up to 0.9 L, none from L on.
    const Case cases[] = {{44100.0, 17860.0, 1.0f}, {44100.0, 19845.0, 0.0f}, {44100.0, 18852.75, 0.5f},
                          {48000.0, 18000.0, 1.0f}, {48000.0, 19000.0, 0.5f}, {48000.0, 20500.0, 0.0f}};
    for (const auto& c : cases)
    {
        auto s = sineSettings(c.rate);
        s.pitchOffset = static_cast<float>(std::log2(c.hz / 440.0)); // note 69 at c.hz
        Voice v;
        v.start(69, s);
        run(v, s, 16);
        EXPECT_NEAR(v.amplitudesA[0] + v.amplitudesB[0], c.weight, 2e-3f) << c.hz << " Hz at " << c.rate;
    }
}

TEST(Voice, MorphRunsFromSetBToSetAAndPastIt)
{
    auto s = sineSettings();
    s.harmonicsA[0] = 10.0f;
    s.harmonicsB[0] = 10.0f;
    struct Case
    {
        float envAmount, lfoToWave, lfo, morph;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, 0.0f},
                          {10.0f, 0.0f, 0.0f, 10.0f},
                          {10.0f, 10.0f, 5.0f, 20.0f},
                          {5.0f, 10.0f, -5.0f, 5.0f}};
    for (const auto& c : cases)
    {
        s.waveEnvAmount = c.envAmount;
        s.lfoToWave = c.lfoToWave;
        s.lfo = c.lfo;
        Voice v;
        v.start(60, s);
        run(v, s, 256);
        EXPECT_FLOAT_EQ(v.morph, c.morph);
        EXPECT_NEAR(v.amplitudesA[0], c.morph * 0.1f, 1e-5f);
        EXPECT_NEAR(v.amplitudesB[0], (10.0f - c.morph) * 0.1f, 1e-5f); // -1 at morph 20
    }
}

TEST(Voice, LfoDelayHoldsTheModulationForItsControlSteps)
{
    auto s = sineSettings();
    s.lfoToWave = 10.0f;
    s.lfo = 5.0f;
    s.waveEnvAmount = 0.0f;
    s.lfoDelay = static_cast<float>(100.0 / 44100.0) + 1e-7f; // 100 samples
    Voice v;
    v.start(60, s);
    EXPECT_EQ(v.lfoDelayCount, 100);
    std::vector<float> out(16);
    for (int step = 0; step < 10; ++step)
    {
        v.render(out.data(), 0, 16, s);
        EXPECT_FLOAT_EQ(v.morph, step >= 7 ? 10.0f : 0.0f) << "control step " << step;
    }
}

TEST(Voice, LineFilterTypeChangeClearsItsState)
{
    auto s = sineSettings();
    s.lineType[0] = 1;
    Voice v;
    v.start(60, s);
    run(v, s, 1000);
    EXPECT_NE(v.lineFilters[0].svf.ic2, 0.0f);
    s.lineType[0] = 3;
    run(v, s, 16 - v.controlCounter);
    EXPECT_EQ(v.lineFilters[0].type, 1);
    std::vector<float> one(1);
    v.lineFilters[0].svf.ic1 = 123.0f; // cleared by the coming control step
    v.render(one.data(), 0, 1, s);
    EXPECT_EQ(v.lineFilters[0].type, 3);
    EXPECT_LT(std::abs(v.lineFilters[0].svf.ic1), 1.0f);
}

TEST(Voice, LineFiltersShapeTheirSetOnly)
{
    // Set B only (morph 0); a low-pass line filter on B at 13.75 Hz removes a 440 Hz
    // sine, a high-pass keeps it, and a filter on line A changes nothing.
    struct Case
    {
        int typeA, typeB;
        float level; // relative to the unfiltered sine
        float tolerance;
    };
    const Case cases[] = {{0, 0, 1.0f, 1e-6f},
                          {1, 0, 1.0f, 1e-6f},
                          {0, 1, 0.0f, 0.01f},
                          {0, 3, 1.0f, 0.02f},
                          {0, 4, 1.0f, 0.02f}};
    auto s = sineSettings();
    s.waveEnvAmount = 0.0f;
    s.lineCutoff[0] = s.lineCutoff[1] = 13.75f;
    s.lineResonance[0] = s.lineResonance[1] = 0.0f;
    const int n = 8192;
    Voice reference;
    reference.start(69, s);
    const auto plain = run(reference, s, n);
    const double plainLevel = toneLevel(plain.data() + 2048, n - 2048, 44100.0, 440.0);
    for (const auto& c : cases)
    {
        s.lineType[0] = c.typeA;
        s.lineType[1] = c.typeB;
        Voice v;
        v.start(69, s);
        const auto out = run(v, s, n);
        EXPECT_NEAR(toneLevel(out.data() + 2048, n - 2048, 44100.0, 440.0) / plainLevel, c.level, c.tolerance)
            << c.typeA << "/" << c.typeB;
    }
}

// The lanes under each vector instruction set.
class VoiceOnEveryPath : public OnEveryVectorPath
{
};
VELK_ON_EVERY_VECTOR_PATH(VoiceOnEveryPath);

TEST_P(VoiceOnEveryPath, FastPathMatchesTheLiteralForm)
{
    // The render path carries the harmonic sines on a rotating phasor, runs in
    // vector lanes and saturates with its own tanh; it must sound as the
    // per-sample form. Random patches over the full ranges, render calls of
    // every length, settings changing while notes sound.
    VelkProcessor p;
    prepare(p);
    juce::Random r(20240611);
    double worst = 0.0;
    for (int trial = 0; trial < 40; ++trial)
    {
        auto s = randomSettings(p, r, trial);
        Voice fast, literal;
        fast.walkRandom.setSeed(trial);
        literal.walkRandom.setSeed(trial);
        literal.literal = true;
        const int note = 24 + r.nextInt(90);
        fast.start(note, s);
        literal.start(note, s);

        const int n = 12000;
        std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        float scale = 1.0f;
        for (int pos = 0; pos < n;)
        {
            const int count = std::min(1 + r.nextInt(32), n - pos);
            s.lfo = 10.0f * r.nextFloat() - 5.0f;
            s.vibrato = 0.04f * r.nextFloat() - 0.02f;
            if (pos > 4000 && pos < 4100)
            {
                s.detune = r.nextBool() ? 0.0f : 50.0f * r.nextFloat();
                s.lineType[0] = r.nextInt(5);
                s.lineType[1] = r.nextInt(5);
            }
            if (pos > 8000 && fast.held)
            {
                fast.release();
                literal.release();
            }
            fast.render(a.data(), pos, count, s);
            literal.render(b.data(), pos, count, s);
            pos += count;
        }
        for (float x : b)
            scale = std::max(scale, std::abs(x));
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(a[i] - b[i]) / static_cast<double>(scale));
        EXPECT_EQ(fast.active, literal.active);
        EXPECT_EQ(fast.phase1, literal.phase1);
    }
    // Relative to the signal's own scale (a voice alone may reach hundreds).
    EXPECT_LT(worst, 1e-5);
}

TEST_P(VoiceOnEveryPath, VoicesSideBySideSoundAsEachAlone)
{
    // The processor renders its voices one per vector lane, and keeps them in
    // the lanes from call to call. Each lane must give exactly what the voice
    // gives alone: up to nine voices started at different times (so their
    // control steps fall apart), some released, Detune and the line filters
    // switching while they sound, groups of every width.
    VelkProcessor p;
    prepare(p);
    juce::Random r(4417);
    for (int trial = 0; trial < 12; ++trial)
    {
        auto s = randomSettings(p, r, trial);
        const size_t voices = static_cast<size_t>(1 + trial % 9);
        std::vector<Voice> side(voices), kept(voices), alone(voices);
        for (size_t i = 0; i < voices; ++i)
            for (auto* v : {&side[i], &kept[i], &alone[i]})
                v->walkRandom.setSeed(static_cast<juce::int64>(100 * trial + static_cast<int>(i)));
        VoiceLanes lanes;
        const int n = 3000;
        std::vector<float> a(static_cast<size_t>(n)), b(a), c(a);
        const auto pointers = [](std::vector<Voice>& v)
        {
            std::vector<Voice*> list;
            for (auto& voice : v)
                list.push_back(&voice);
            return list;
        };
        const auto sideList = pointers(side), keptList = pointers(kept);
        for (int pos = 0; pos < n;)
        {
            const int count = std::min(r.nextInt(40), n - pos);
            s.lfo = 10.0f * r.nextFloat() - 5.0f;
            if (pos > 1500 && pos < 1600)
            {
                s.detune = r.nextBool() ? 0.0f : 30.0f * r.nextFloat();
                s.lineType[0] = r.nextInt(5);
                s.lineType[1] = r.nextInt(5);
            }
            // A new note now and then, so that the voices' control steps differ.
            const size_t k = static_cast<size_t>(r.nextInt(static_cast<int>(voices)));
            const int action = r.nextInt(8);
            if (action < 3)
            {
                const int note = 30 + r.nextInt(70);
                lanes.flush();
                for (auto* v : {&side[k], &kept[k], &alone[k]})
                    action == 0 ? v->release() : v->start(note, s);
            }

            renderVoices(sideList.data(), static_cast<int>(voices), a.data(), pos, count, s);
            lanes.render(keptList.data(), static_cast<int>(voices), b.data(), pos, count, s);
            for (auto& v : alone)
                v.render(c.data(), pos, count, s);
            for (size_t i = 0; i < voices; ++i)
            {
                ASSERT_EQ(side[i].active, alone[i].active) << trial << " " << pos;
                ASSERT_EQ(kept[i].active, alone[i].active) << trial << " " << pos;
                ASSERT_EQ(side[i].phase1, alone[i].phase1) << trial << " " << pos;
                ASSERT_EQ(side[i].ampEnv.level, alone[i].ampEnv.level) << trial << " " << pos;
            }
            pos += count;
        }
        lanes.flush();
        for (size_t i = 0; i < voices; ++i)
        {
            EXPECT_EQ(kept[i].phase1, alone[i].phase1);
            EXPECT_EQ(kept[i].phase2, alone[i].phase2);
            EXPECT_EQ(kept[i].ampEnv.level, alone[i].ampEnv.level);
            EXPECT_EQ(kept[i].mainFilters[0].ic1, alone[i].mainFilters[0].ic1);
            EXPECT_EQ(kept[i].controlCounter, alone[i].controlCounter);
        }
        for (size_t i = 0; i < a.size(); ++i)
        {
            ASSERT_EQ(a[i], c[i]) << "trial " << trial << ", sample " << i;
            ASSERT_EQ(b[i], c[i]) << "trial " << trial << ", sample " << i;
        }
    }
}

TEST(Voice, CutoffTanIsTheRoundedTan)
{
    // Every filter's coefficient comes from it: over the whole range of
    // cutoffs, from 10 Hz at 192 kHz to 0.45 of the rate, the float nearest
    // the exact tan (taken in double), with no ulp to spare.
    const float top = 0.45f * 3.14159265f;
    int off = 0;
    for (int i = 0; i <= 1000000; ++i)
    {
        const float x = i == 0 ? 1.6e-4f : top * static_cast<float>(i) / 1000000.0f;
        off += Velk::cutoffTan(x) != static_cast<float>(std::tan(static_cast<double>(x)));
    }
    EXPECT_EQ(off, 0);
}

TEST(Voice, RandomPatchesStayFinite)
{
    VelkProcessor p;
    prepare(p);
    juce::Random r(77);
    for (int trial = 0; trial < 30; ++trial)
    {
        auto s = randomSettings(p, r, trial);
        Voice v;
        v.start(r.nextInt(128), s);
        std::vector<float> out(4096);
        for (int pos = 0; pos < 4096; pos += 32)
        {
            s.lfo = 10.0f * r.nextFloat() - 5.0f;
            v.render(out.data(), pos, 32, s);
        }
        EXPECT_TRUE(allFinite(out.data(), 4096)) << trial;
    }
}
