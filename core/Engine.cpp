#include "core/PluginProcessor.h"
#include "core/Releases.h"
#include "core/Units.h"

#include <cmath>

namespace
{
constexpr int subBlockLength = 32;
constexpr int maxHeldVoices = 6;
constexpr double twoPi = 6.283185307179586476925286766559;
// Bytes one merged event takes in a juce::MidiBuffer: position, size, three data bytes.
constexpr int bytesPerEvent = 4 + 2 + 3;
// Past the cap a block keeps one release of each key and one bend.
constexpr int mostPastTheCap = Velk::numReleaseKeys + 1;
// Room for the kept host events and the on-screen keyboard's, so that merging
// a block's MIDI never allocates.
constexpr int reservedMidiBytes =
    (VelkProcessor::maxEventsPerBlock + mostPastTheCap + Velk::KeyboardQueue::mostMerged) * bytesPerEvent;

// Only notes, controllers and pitch bend act on the voices; system exclusive,
// aftertouch and the rest are passed over unread and count towards no cap.
bool actsOnVoices(const juce::MidiMessageMetadata& m)
{
    const int kind = m.numBytes >= 3 ? (m.data[0] & 0xF0) : 0;
    return kind == 0x80 || kind == 0x90 || kind == 0xB0 || kind == 0xE0;
}

// How many notes ago a voice was started; wrap-safe, a larger value is older.
uint32_t ageOf(const Velk::Voice& v, uint32_t counter)
{
    return counter - v.age;
}

float signedDraw(juce::Random& r)
{
    return 2.0f * r.nextFloat() - 1.0f;
}

float lfoValue(int wave, double p, float heldSample, juce::Random& random)
{
    switch (wave)
    {
    case 0:
        return static_cast<float>(std::sin(twoPi * p));
    case 1:
        return static_cast<float>(1.0 - 2.0 * p);
    case 2:
        return static_cast<float>(2.0 * p - 1.0);
    case 3:
        return static_cast<float>(1.0 - 4.0 * std::abs(p - 0.5));
    case 4:
        return p < 0.5 ? 1.0f : -1.0f;
    case 5:
        return signedDraw(random);
    default:
        return heldSample;
    }
}
} // namespace

double VelkProcessor::supportedRate(double rate)
{
    if (std::isnan(rate))
        return defaultSampleRate;
    return juce::jlimit(lowestSampleRate, highestSampleRate, rate);
}

void VelkProcessor::prepareToPlay(double rate, int maximumExpectedSamplesPerBlock)
{
    // One rate for voices, modulation and effects: the framework's, or the one
    // given here when the framework holds none.
    const double frameworkRate = getSampleRate();
    const double sr = supportedRate(frameworkRate > 0.0 ? frameworkRate : rate);

    const int n = juce::jlimit(subBlockLength, largestBlock, maximumExpectedSamplesPerBlock);
    if (mixBuffer.getNumChannels() != 1 || mixBuffer.getNumSamples() != n)
        mixBuffer.setSize(1, n);
    blockMidi.ensureSize(reservedMidiBytes);

    voiceLanes.flush();
    for (auto& v : voices)
        v.reset();
    sampleRate = sr;
    prepareEffects(sr);
    vibratoPhase = 0.0;
    lfoPhase = 0.0;
    // Nothing played yet to fade from.
    glide.lanes.flush();
    glide.active = false;
    glide.heardValid = false;
    if (glide.mix.getNumChannels() != 1 || glide.mix.getNumSamples() != n)
        glide.mix.setSize(1, n);
    glide.length = std::max(16, juce::roundToInt(Velk::ProgramGlide::seconds * sr));
    prepared = true;
}

void VelkProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    Velk::ids();
    // A wrapper may still hold values announced before a restore (a program
    // picked just before it) and hand those to the host with this block; the
    // restored ones go after them.
    if (restoreUnplayed.load() && restoreUnplayed.exchange(false))
        announceParameters();

    // Nothing to render into before the first preparation.
    if (!prepared)
    {
        buffer.clear();
        midiMessages.clear();
        publishLiveValues();
        return;
    }

    mergeMidi(midiMessages, n);
    buildSettings(settings);

    using namespace Velk;
    Modulation modulation;
    modulation.vibratoRate = pitchHz(liveValue(Role::vibratoRate));
    modulation.lfoRate = pitchHz(liveValue(Role::lfoRate));
    modulation.lfoWave = juce::jlimit(0, 6, juce::roundToInt(liveValue(Role::lfoWave)));
    modulation.vibratoAmount = liveValue(Role::vibratoAmount);
    const auto effects = readEffectValues();
    followProgramSteps(modulation, effects);

    // A block longer than prepared goes in pieces of the prepared length, each
    // through the voices and the effects, so that nothing grows here.
    auto event = blockMidi.cbegin();
    const auto end = blockMidi.cend();
    const int pieceLength = mixBuffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() >= 2;
    for (int start = 0; start < n; start += pieceLength)
    {
        const int length = std::min(pieceLength, n - start);
        mixBuffer.clear(0, length);
        const bool gliding = glide.active;
        if (gliding)
            glide.mix.clear(0, length);
        for (int pos = 0; pos < length; pos += subBlockLength)
        {
            const int count = std::min(subBlockLength, length - pos);
            const int subBlockEnd = start + pos + count;
            if (event != end && (*event).samplePosition < subBlockEnd)
                voiceLanes.flush();
            for (; event != end && (*event).samplePosition < subBlockEnd; ++event)
            {
                const auto m = *event;
                handleMidi(m.data, m.numBytes, true);
            }
            renderSubBlock(pos, count, modulation);
        }
        if (gliding)
            fadeGlide(length, effects);
        if (stereo)
        {
            juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), 2, start, length);
            if (gliding)
                processEffectsGliding(length, piece, effects);
            else
                processEffects(length, piece, effects);
        }
        if (gliding)
            advanceGlide(length);
    }
    if (n == 0 && stereo)
        processEffects(0, buffer, effects);

    // Events at or after the end start no note, but releases and bends still
    // count, so that no note hangs (a block of 0 samples has only these).
    // Otherwise the voices stay in their lanes until the next block.
    if (event != end)
        voiceLanes.flush();
    for (; event != end; ++event)
    {
        const auto m = *event;
        handleMidi(m.data, m.numBytes, false);
    }
    midiMessages.clear();
    blockMidi.clear();

    publishLiveValues();

    for (int ch = std::min(2, buffer.getNumChannels()); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, n);
    if (!stereo)
        buffer.clear();
}

void VelkProcessor::mergeMidi(const juce::MidiBuffer& hostEvents, int n)
{
    // The host's events and the on-screen keyboard's, in one time-ordered buffer.
    // Past maxEventsPerBlock the host's events are dropped but for those that
    // no note may miss: the first release of each note, the first all notes
    // off and the first all sound off (no host note starts past the cap, so
    // later ones would release nothing) and the last bend, where the wheel
    // came to rest. The cap bounds the work, not what was played. One before
    // the block's start acts at its start.
    blockMidi.clear();
    // The keyboard's queue waits through a block of 0 samples, which has no
    // position to put its events at. Its releases that waited too long go
    // ahead of the host's events, which are newer.
    if (n > 0)
        keyboardQueue.takeWaiting(blockMidi);
    int kept = 0;
    bool released[Velk::numReleaseKeys] = {};
    const juce::uint8* lastBend = nullptr;
    int lastBendPosition = 0;
    for (const auto m : hostEvents)
    {
        if (!actsOnVoices(m))
            continue;
        const int position = std::max(0, m.samplePosition);
        if (kept < maxEventsPerBlock)
        {
            ++kept;
            blockMidi.addEvent(m.data, 3, position);
            continue;
        }
        if (const int key = Velk::releaseKey(m.data, (size_t)m.numBytes); key >= 0)
        {
            if (!released[key])
                blockMidi.addEvent(m.data, 3, position);
            released[key] = true;
        }
        else if ((m.data[0] & 0xF0) == 0xE0)
        {
            lastBend = m.data;
            lastBendPosition = position;
        }
    }
    if (lastBend != nullptr)
        blockMidi.addEvent(lastBend, 3, lastBendPosition);

    keyboardQueue.addWaiting(hostEvents, blockMidi, n);
}

void VelkProcessor::handleMidi(const juce::uint8* data, int numBytes, bool startNotes)
{
    if (numBytes < 3)
        return;
    const int status = data[0] & 0xF0;
    const int d1 = data[1] & 0x7F;
    const int d2 = data[2] & 0x7F;

    const int released = Velk::releaseKey(data, (size_t)numBytes);
    if (const int pressed = Velk::pressKey(data, (size_t)numBytes); pressed >= 0)
    {
        if (startNotes)
            startNote(pressed);
    }
    else if (released >= Velk::releaseAllSound)
    {
        for (auto& v : voices)
            if (v.active)
                v.release();
        releaseGlide(-1);
    }
    else if (released >= 0)
    {
        for (auto& v : voices)
            if (v.active && v.held && v.note == released)
                v.release();
        releaseGlide(released);
    }
    else if (status == 0xE0)
    {
        pitchBend = static_cast<float>((d2 * 128 + d1) - 8192) / 8192.0f;
        buildSettings(settings);
        glide.settings.pitchOffset = pitchBend + glide.octaveOffset;
    }
}

void VelkProcessor::startNote(int note)
{
    int chosen = -1;
    for (int k = 0; k < numVoices && chosen < 0; ++k)
        if (voices[k].active && voices[k].held && voices[k].note == note)
            chosen = k;

    if (chosen < 0)
    {
        // At most six held voices: the others stay free for release tails.
        int heldCount = 0, oldestHeld = -1;
        for (int k = 0; k < numVoices; ++k)
            if (voices[k].active && voices[k].held)
            {
                ++heldCount;
                if (oldestHeld < 0 || ageOf(voices[k], noteCounter) > ageOf(voices[oldestHeld], noteCounter))
                    oldestHeld = k;
            }
        if (heldCount >= maxHeldVoices)
            voices[oldestHeld].release();

        for (int k = 0; k < numVoices && chosen < 0; ++k)
            if (!voices[k].active)
                chosen = k;
        if (chosen < 0)
            for (int k = 0; k < numVoices; ++k)
                if (!voices[k].held &&
                    (chosen < 0 || ageOf(voices[k], noteCounter) > ageOf(voices[chosen], noteCounter)))
                    chosen = k;
        if (chosen < 0)
            for (int k = 0; k < numVoices; ++k)
                if (chosen < 0 || ageOf(voices[k], noteCounter) > ageOf(voices[chosen], noteCounter))
                    chosen = k;
    }

    ++noteCounter; // wraps; ages compare as distances from the counter
    voices[chosen].age = noteCounter;
    voices[chosen].start(note, settings);
}

void VelkProcessor::renderSubBlock(int first, int count, const Modulation& modulation)
{
    settings.vibrato =
        static_cast<float>(std::sin(twoPi * vibratoPhase)) * 5.0f * modulation.vibratoAmount * 0.1f;
    settings.lfo = 5.0f * lfoValue(modulation.lfoWave, lfoPhase, heldSample, random);
    if (glide.active)
    {
        // The old program's voices keep its LFO and vibrato.
        glide.settings.vibrato =
            static_cast<float>(std::sin(twoPi * vibratoPhase)) * 5.0f * glide.modulation.vibratoAmount * 0.1f;
        glide.settings.lfo = 5.0f * lfoValue(glide.modulation.lfoWave, lfoPhase, heldSample, random);
    }

    const double rate = sampleRate;
    const double v = vibratoPhase + modulation.vibratoRate * count / rate;
    vibratoPhase = v - std::floor(v);
    const double l = lfoPhase + modulation.lfoRate * count / rate;
    if (l >= 1.0)
        heldSample = signedDraw(random);
    lfoPhase = l - std::floor(l);

    renderVoices(voices, voiceLanes, mixBuffer.getWritePointer(0), first, count, settings);
    // The old program's voices, while a program step fades from them.
    if (glide.active)
        renderVoices(glide.voices, glide.lanes, glide.mix.getWritePointer(0), first, count, glide.settings);
}

void VelkProcessor::renderVoices(Velk::Voice (&set)[numVoices], Velk::VoiceLanes& lanes, float* mix,
                                 int first, int count, const Velk::Settings& with)
{
    bool literal = false;
    for (const auto& voice : set)
        literal = literal || voice.literal;
    if (literal)
    {
        lanes.flush();
        for (auto& voice : set)
            voice.render(mix, first, count, with);
        return;
    }
    Velk::Voice* all[numVoices];
    for (int k = 0; k < numVoices; ++k)
        all[k] = &set[k];
    lanes.render(all, numVoices, mix, first, count, with);
}

void VelkProcessor::publishLiveValues()
{
    int newest = -1;
    for (int k = 0; k < numVoices; ++k)
        if (voices[k].active &&
            (newest < 0 || ageOf(voices[k], noteCounter) < ageOf(voices[newest], noteCounter)))
            newest = k;

    if (newest >= 0)
    {
        const auto& v = voices[newest];
        liveMorph.store(v.morph > 0.0f ? v.morph : 0.0f);
        anyVoiceSounding.store(true);
        liveCents[0].store(v.cents[0], std::memory_order_relaxed);
        liveCents[1].store(v.cents[1], std::memory_order_relaxed);
    }
    else
    {
        liveMorph.store(0.0f);
        anyVoiceSounding.store(false);
        liveCents[0].store(0.0f, std::memory_order_relaxed);
        liveCents[1].store(0.0f, std::memory_order_relaxed);
    }
}
