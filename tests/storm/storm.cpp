// The storm: an audio thread renders blocks of random sizes with random MIDI
// (system exclusive, floods, events before the start and past the end) while
// this thread edits the way hosts and users do: programs, names, parameters
// (hostile values too), patch files, bank files and states. Every sample must be
// finite and within full scale, every written file must read back to the values
// it holds, and an instance handed NaN must sound once its values are restored.
// Both threads keep quiet stretches by the clock (the first 20 ms of every
// 100): the audio thread waits there, as between two callbacks, and this one
// works on an instance of its own, so that neither touches anything the other
// does. Built with VELK_STORM_PLANTED_RACE (a CMake option, off by default),
// the storm plants a race in them, to show that such a build reports one.
// Usage: velk_storm [seconds]. Prints "N passed, N failed".

#include "core/OfflineRender.h"
#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The longest history ThreadSanitizer keeps (with clang 14's runtime, ten
// parts of 32 thousand events a thread, against three): a race is reported
// only while the earlier access is still in it. And a race found too late for
// that would keep its address from ever being reported; here the next race
// found there is reported instead.
extern "C" const char* __tsan_default_options();
extern "C" const char* __tsan_default_options()
{
    return "history_size=7:suppress_equal_addresses=0";
}
#endif
#endif

namespace
{
constexpr int preparedBlock = 512;
constexpr double quietEvery = 100.0, quietFor = 20.0; // milliseconds

// The clock alone says when: nothing that orders the two threads.
bool inQuietStretch()
{
    return std::fmod(juce::Time::getMillisecondCounterHiRes(), quietEvery) < quietFor;
}
constexpr double rate = 44100.0;
const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};

#if VELK_STORM_PLANTED_RACE
// The planted race: a plain variable for each quiet stretch, written by the
// audio thread while it waits in that stretch and read by this thread in its
// own, with nothing ordering the two. ThreadSanitizer reports a race only
// while the earlier access is in its history, which a few milliseconds of
// rendering push out, so the read must come while the audio thread still
// waits after its write: each stretch has a variable of its own (one written
// in an earlier stretch is long gone from the history), read only once the
// audio thread has written it in this one (a relaxed atomic says so, which
// orders nothing).
constexpr long plantedStretches = 8192; // more than the longest storm has
long plantedRace[plantedStretches];
std::atomic<long> plantedIn{-1};

long stretchNumber()
{
    return (long)(juce::Time::getMillisecondCounterHiRes() / quietEvery);
}

void plant(long value)
{
    const long stretch = stretchNumber();
    plantedRace[stretch % plantedStretches] = value;
    plantedIn.store(stretch, std::memory_order_relaxed);
}

long readPlanted()
{
    const long stretch = stretchNumber();
    return plantedIn.load(std::memory_order_relaxed) == stretch ? plantedRace[stretch % plantedStretches] : 0;
}
#endif

struct Checks
{
    int passed = 0, failed = 0;
    void expect(bool ok, const char* what)
    {
        if (ok)
            ++passed;
        else if (++failed <= 20)
            std::printf("storm: FAILED %s\n", what);
    }
};

void addRandomMidi(juce::Random& r, juce::MidiBuffer& m, int n)
{
    const int count = r.nextInt(8) == 0 ? 1500 : r.nextInt(12);
    for (int i = 0; i < count; ++i)
    {
        const int note = 36 + r.nextInt(48);
        int position = r.nextInt(juce::jmax(1, n + 8));
        if (r.nextInt(20) == 0)
            position = r.nextBool() ? -1 - r.nextInt(1000) : std::numeric_limits<int>::min();
        switch (r.nextInt(7))
        {
        case 0:
        case 1:
            m.addEvent(juce::MidiMessage::noteOn(1 + r.nextInt(16), note, (juce::uint8)(1 + r.nextInt(127))),
                       position);
            break;
        case 2:
        case 3:
            m.addEvent(juce::MidiMessage::noteOff(1, note), position);
            break;
        case 4:
            m.addEvent(juce::MidiMessage::pitchWheel(1, r.nextInt(16384)), position);
            break;
        case 5:
            m.addEvent(juce::MidiMessage::controllerEvent(1, r.nextBool() ? 123 : 120, 0), position);
            break;
        default:
        {
            juce::uint8 body[600];
            const int length = 1 + r.nextInt((int)sizeof(body));
            for (int k = 0; k < length; ++k)
                body[k] = (juce::uint8)r.nextInt(128);
            m.addEvent(juce::MidiMessage::createSysExMessage(body, length), position);
        }
        }
    }
}

// The audio thread: blocks of 0 to four times the prepared size.
void render(VelkProcessor& p, std::atomic<bool>& stop, std::atomic<long>& bad, std::atomic<long>& blocks)
{
    juce::Random r(12345);
    juce::AudioBuffer<float> audio(2, preparedBlock * 4);
    juce::MidiBuffer midi;
    midi.ensureSize(64 * 1024);
    while (!stop.load())
    {
        const int n = r.nextInt(8) == 0 ? r.nextInt(preparedBlock * 4 + 1) : r.nextInt(preparedBlock + 1);
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, n);
        midi.clear();
        addRandomMidi(r, midi, n);
        p.processBlock(block, midi);
        while (inQuietStretch() && !stop.load(std::memory_order_relaxed))
        {
#if VELK_STORM_PLANTED_RACE
            plant(blocks.load(std::memory_order_relaxed));
#endif
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                if (const float x = block.getSample(ch, i); !(std::abs(x) <= 1.0f))
                    bad.fetch_add(1);
        blocks.fetch_add(1);
    }
}

float valueIn(const juce::XmlElement& root, int row)
{
    if (auto* child = root.getChildByAttribute("id", Velk::paramDef(row).id))
        return (float)child->getDoubleAttribute("value", std::numeric_limits<double>::quiet_NaN());
    return std::numeric_limits<float>::quiet_NaN();
}

bool near(float a, float b, int row)
{
    const auto& def = Velk::paramDef(row);
    return std::abs(a - juce::jlimit(def.minValue, def.maxValue, b)) <= 1e-5f * (def.maxValue - def.minValue);
}

// A written patch file read back into another instance gives the values it holds.
void checkPatch(VelkProcessor& p, VelkProcessor& reader, const juce::File& file, Checks& checks)
{
    p.savePatchFile(file);
    const auto xml = juce::parseXML(file);
    checks.expect(xml != nullptr && xml->getNumChildElements() == Velk::numParams, "patch has 82 rows");
    if (xml == nullptr)
        return;
    reader.loadPatchFile(file);
    bool same = true;
    for (int row = 0; row < Velk::numParams; ++row)
        same = same && near(reader.rawValues[row]->load(), valueIn(*xml, row), row);
    checks.expect(same, "patch reads back to its values");
}

void checkBank(VelkProcessor& p, VelkProcessor& reader, const juce::File& file, Checks& checks)
{
    p.saveBankFile(file);
    juce::String error;
    const bool loaded = reader.loadBankFile(file, error);
    checks.expect(loaded && reader.bank.patches.size() == p.bank.patches.size(), "bank reads back");
    if (!loaded)
        return;
    bool same = true;
    for (size_t i = 0; i < p.bank.patches.size() && same; ++i)
        for (int row = 0; row < Velk::numParams; ++row)
            same = same && std::abs(reader.bank.patches[i].values[(size_t)row] -
                                    p.bank.patches[i].values[(size_t)row]) <=
                               1e-6f * (1.0f + std::abs(p.bank.patches[i].values[(size_t)row]));
    checks.expect(same, "bank reads back to its values");
}

// This thread's quiet stretches: the rest of one, when it is in one, on an
// instance that only this thread uses, in short blocks; the planted race is
// read between them. Asked after every edit and between the steps of the
// state edits, which take most of this thread's time and would otherwise let
// most stretches pass.
struct QuietStretches
{
    static constexpr int shortBlock = 64;
    VelkProcessor own;
    juce::Random r{24680};
    juce::AudioBuffer<float> block{2, shortBlock};
    juce::MidiBuffer midi;
    long seen = 0;

    void ifIn()
    {
        while (inQuietStretch())
        {
#if VELK_STORM_PLANTED_RACE
            seen = std::max(seen, readPlanted());
#endif
            midi.clear();
            addRandomMidi(r, midi, shortBlock);
            own.processBlock(block, midi);
        }
    }
};

void checkState(VelkProcessor& p, VelkProcessor& reader, Checks& checks, QuietStretches& quiet)
{
    juce::MemoryBlock blob, again;
    p.getStateInformation(blob);
    quiet.ifIn();
    reader.setStateInformation(blob.getData(), (int)blob.getSize());
    quiet.ifIn();
    reader.getStateInformation(again);
    quiet.ifIn();
    const auto first = juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int)blob.getSize());
    quiet.ifIn();
    const auto second = juce::AudioProcessor::getXmlFromBinary(again.getData(), (int)again.getSize());
    quiet.ifIn();
    checks.expect(first != nullptr && second != nullptr, "states parse");
    if (first == nullptr || second == nullptr)
        return;
    bool same = first->getStringAttribute("bankData") == second->getStringAttribute("bankData") &&
                first->getStringAttribute("bankTrims") == second->getStringAttribute("bankTrims") &&
                first->getIntAttribute("program") == second->getIntAttribute("program");
    for (int row = 0; row < Velk::numParams; ++row)
        same = same && near(valueIn(*second, row), valueIn(*first, row), row);
    checks.expect(same, "state reads back to its values");
}

void editOnce(VelkProcessor& p, VelkProcessor& reader, juce::Random& r, const juce::File& folder,
              Checks& checks, QuietStretches& quiet)
{
    auto* parameter = p.getParameters()[r.nextInt(Velk::numParams)];
    switch (r.nextInt(13))
    {
    case 12:
    {
        // The on-screen keyboard, mostly single keys, now and then all let go.
        const int note = 36 + r.nextInt(48);
        if (r.nextInt(30) == 0)
            p.keyboardState.allNotesOff(0);
        else if (r.nextBool())
            p.keyboardState.noteOn(1, note, 0.1f + 0.9f * r.nextFloat());
        else
            p.keyboardState.noteOff(1, note, 0.0f);
        break;
    }
    case 0:
        p.setCurrentProgram(r.nextInt(p.getNumPrograms() + 2) - 1);
        break;
    case 1:
    {
        juce::String name;
        for (int k = r.nextInt(40); --k >= 0;)
            name << juce::String::charToString(
                (juce::juce_wchar)(r.nextBool() ? 0x20 + r.nextInt(95) : 0x400 + r.nextInt(0x3000)));
        p.changeProgramName(r.nextInt(p.getNumPrograms() + 1), name);
        break;
    }
    case 2:
    case 3:
        parameter->setValueNotifyingHost(r.nextFloat());
        break;
    case 4:
        parameter->setValueNotifyingHost(hostile[r.nextInt(5)]);
        break;
    case 5:
        p.storeCurrent("Stored", r.nextBool() ? hostile[r.nextInt(5)] : r.nextFloat() * 5.0f);
        break;
    case 6:
        checkPatch(p, reader, folder.getChildFile("storm.velkpatch"), checks);
        break;
    case 7:
        p.loadPatchFile(folder.getChildFile("storm.velkpatch"));
        break;
    case 8:
        checkBank(p, reader, folder.getChildFile("storm.fxb"), checks);
        break;
    case 9:
    {
        juce::String error;
        p.loadBankFile(folder.getChildFile("storm.fxb"), error);
        break;
    }
    case 10:
        checkState(p, reader, checks, quiet);
        break;
    default:
    {
        juce::MemoryBlock blob;
        reader.getStateInformation(blob);
        quiet.ifIn();
        p.setStateInformation(blob.getData(), (int)blob.getSize());
        break;
    }
    }
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double seconds = argc > 1 ? juce::jlimit(1.0, 600.0, juce::String(argv[1]).getDoubleValue()) : 20.0;
    const auto folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getNonexistentChildFile("velk_storm_" + juce::String::toHexString(juce::Random().nextInt64()),
                                     "", false);
    folder.createDirectory();

    Checks checks;
    VelkProcessor p, reader;
    QuietStretches quiet;
    Velk::prepareOffline(p, rate, preparedBlock);
    Velk::prepareOffline(quiet.own, rate, preparedBlock);
    std::atomic<bool> stop{false};
    std::atomic<long> bad{0}, blocks{0};
    std::thread audio(render, std::ref(p), std::ref(stop), std::ref(bad), std::ref(blocks));

    juce::Random r(54321);
    long edits = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        editOnce(p, reader, r, folder, checks, quiet);
        ++edits;
        quiet.ifIn();
    }
    stop.store(true);
    audio.join();
    // The keyboard's keys let go, and its queue merged.
    p.keyboardState.allNotesOff(0);
    {
        juce::AudioBuffer<float> block(2, preparedBlock);
        juce::MidiBuffer none;
        p.processBlock(block, none);
    }
    checks.expect(bad.load() == 0, "every sample finite and within full scale");
    checks.expect(blocks.load() > 0, "the audio thread rendered");

    // Handed NaN on every parameter, then a program: the instance sounds. The
    // storm may have stored any values in any program, quiet ones too (about
    // one final state in a hundred), so the factory bank comes back first.
    {
        VelkProcessor factory;
        juce::MemoryBlock blob;
        factory.getStateInformation(blob);
        p.setStateInformation(blob.getData(), (int)blob.getSize());
    }
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost(hostile[0]);
    p.setCurrentProgram(0);
    p.prepareToPlay(rate, preparedBlock);
    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    juce::AudioBuffer<float> out(2, 22050);
    Velk::renderOffline(p, note, preparedBlock, out);
    checks.expect(out.getRMSLevel(0, 11025, 11025) > 1e-3f, "an instance handed NaN sounds again");

    folder.deleteRecursively();
    std::printf("storm: %.0f s, %ld blocks, %ld edits\n", seconds, blocks.load(), edits);
    if (quiet.seen > 0)
        std::printf("storm: the planted race saw block %ld\n", quiet.seen);
    std::printf("%d passed, %d failed\n", checks.passed, checks.failed);
    return checks.failed == 0 ? 0 : 1;
}
