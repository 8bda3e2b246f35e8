/*
 * Fills the per-block Settings snapshot from the live parameter values, which are looked up by
 * role and loaded relaxed from the raw atomics. Several values are converted into the voices'
 * units on the way: the filter Q, line cutoffs in Hz, the octave offset, drift and the LFO delay.
 * A role without a row reads as 0.
 */
#include "core/PluginProcessor.h"
#include "core/Units.h"

float VelkProcessor::liveValue(int role) const
{
    const int row = Velk::ids()[role];
    // Each value is loaded on its own with relaxed order, so nothing orders one parameter's read
    // against another's.
    return row < 0 ? 0.0f : rawValues[row]->load(std::memory_order_relaxed);
}

void VelkProcessor::buildSettings(Velk::Settings& s) const
{
    using namespace Velk;
    Velk::ids();

    // The rate fixed by prepareToPlay, so voices and effects share one rate.
    s.sampleRate = sampleRate;

    // Entry h of each harmonic set reads the role h places after that set's first role.
    for (int h = 0; h < numHarmonics; ++h)
    {
        s.harmonicsA[h] = liveValue(Role::harmonicA + h);
        s.harmonicsB[h] = liveValue(Role::harmonicB + h);
    }
    s.waveAttack = liveValue(Role::waveAttack);
    s.waveDecay = liveValue(Role::waveDecay);
    s.waveSustain = liveValue(Role::waveSustain);
    s.waveRelease = liveValue(Role::waveRelease);
    s.filterAttack = liveValue(Role::filterAttack);
    s.filterDecay = liveValue(Role::filterDecay);
    s.filterSustain = liveValue(Role::filterSustain);
    s.filterRelease = liveValue(Role::filterRelease);
    s.ampAttack = liveValue(Role::ampAttack);
    s.ampDecay = liveValue(Role::ampDecay);
    s.ampSustain = liveValue(Role::ampSustain);
    s.ampRelease = liveValue(Role::ampRelease);
    s.waveEnvAmount = liveValue(Role::waveEnvAmount);
    s.filterEnvAmount = liveValue(Role::filterEnvAmount);
    s.volume = liveValue(Role::volume);
    s.cutoff1 = liveValue(Role::cutoff1);
    s.cutoff2 = liveValue(Role::cutoff2);
    s.cutoff3 = liveValue(Role::cutoff3);
    // Resonance passes through mainFilterQ, so Settings holds a Q rather than the knob's value.
    s.resonance = mainFilterQ(liveValue(Role::resonance));
    s.shift1 = liveValue(Role::shift1);
    s.shift2 = liveValue(Role::shift2);
    s.lfoToWave = liveValue(Role::lfoToWave);
    s.lfoToFilter = liveValue(Role::lfoToFilter);
    // Subtracting 2 centres the Octave step, so step 2 gives 0 octaves and step 3 gives +1, before
    // the bend is added.
    s.pitchOffset = pitchBend + static_cast<float>(Velk::octaveStep(liveValue(Role::octave)) - 2);
    s.detune = liveValue(Role::detune);
    s.drift = liveValue(Role::drift) * 0.1f;
    s.lineType[0] = lineFilterType(liveValue(Role::lineAFilter));
    s.lineType[1] = lineFilterType(liveValue(Role::lineBFilter));
    s.lineCutoff[0] = pitchHz(liveValue(Role::lineACutoff));
    s.lineCutoff[1] = pitchHz(liveValue(Role::lineBCutoff));
    s.lineResonance[0] = liveValue(Role::lineAResonance);
    s.lineResonance[1] = liveValue(Role::lineBResonance);
    // Scaled by 0.1 into seconds, so a value of 5 gives a delay of 0.5 s.
    s.lfoDelay = liveValue(Role::lfoDelay) * 0.1f;
}
