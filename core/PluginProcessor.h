#pragma once

#include "core/Effects.h"
#include "core/KeyboardQueue.h"
#include "core/Params.h"
#include "core/ProgramGlide.h"
#include "core/Reverb.h"
#include "core/Settings.h"
#include "core/Voice.h"
#include "core/VoiceLanes.h"
#include "presets/Banks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <cstdint>

class VelkProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 9;
    static_assert(numVoices == Velk::ProgramGlide::numVoices);

    // A block's host events past this many are dropped (notes, controllers and
    // pitch bend; other messages do not count), all but the first release of
    // each note, the first all-notes-off, the first all-sound-off and the last
    // bend (core/Releases.h says what releases).
    static constexpr int maxEventsPerBlock = 1024;

    // The rates and block sizes that are prepared as they are; a host's number
    // outside (zero, negative, infinite, far beyond audio) is prepared as the
    // nearest end, a rate that is not a number as defaultSampleRate.
    static constexpr double lowestSampleRate = 1.0;
    static constexpr double highestSampleRate = 768000.0;
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr int largestBlock = 65536;
    // The rate that is prepared for a rate a host names: the one clamp of a
    // rate. A caller that refuses a rate that is no number checks first.
    static double supportedRate(double rate);

    VelkProcessor();
    ~VelkProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // Programs
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    // True when selecting the program of this index now is a host's repeat of
    // the restored one (bankLock held).
    bool keepsRestoredValues(int index) const;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void storeCurrent(const juce::String& name, float trim);
    void selectFactoryBank(int);
    // The current bank's name, read under bankLock.
    juce::String bankName() const;

    // Host state
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    // The same, false when the state was refused and nothing changed.
    bool restoreState(const void* data, int sizeInBytes);

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Files. The savers and the patch loader return why they failed, in a
    // message that names the file; the bank loader gives the reader's reason.
    bool loadBankFile(const juce::File& file, juce::String& error);
    juce::Result saveBankFile(const juce::File& file);
    juce::Result savePatchFile(const juce::File& file);
    juce::Result loadPatchFile(const juce::File& file);
    // A copy of the parameter tree that files and the state carry: all 82 rows,
    // each with its live value.
    juce::ValueTree savedParameterTree();

    // The snapshot of the live values in the voices' units.
    void buildSettings(Velk::Settings& s) const;

    // Starts the LFO's Noise and Sample & Hold source over from `seed`, so that
    // an offline render can repeat itself; message thread, before playing.
    void seedModulation(juce::int64 seed)
    {
        random.setSeed(seed);
        heldSample = 0.0f;
    }

    // True while any voice sounds; lock-free, for the editors.
    bool anyVoiceActive() const { return anyVoiceSounding.load(); }

    // Tells the framework's listeners a row's current value again (every row
    // for -1), for hosts that learn values only from them (LV2). Any thread:
    // the editor's controls only mark themselves from the audio thread
    // (editor/ParameterLink.h), so that nothing allocates there.
    void announceParameters(int row = -1);
    // The processor constructed last on the calling thread, or null, and
    // forgets it: the LV2 entry point finds the instance the framework's
    // wrapper has just made.
    static VelkProcessor* takeNewestOnThisThread();

    // Members, in declaration order.
    bool outputDcBlock = true;
    juce::MidiKeyboardState keyboardState;
    Velk::KeyboardQueue keyboardQueue{keyboardState}; // its notes, waiting for the next block
    std::atomic<bool> classicView{false};
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float>* rawValues[Velk::numParams] = {};
    juce::RangedAudioParameter* rowParameters[Velk::numParams] = {};
    Velk::Bank bank;
    // Held while the bank is replaced or its names change, and while they are
    // read: a host may restore a state on its own thread while the editor's
    // timer reads the names.
    mutable juce::CriticalSection bankLock;
    int bankIndex = 0;
    bool bankModified = false;
    // Set while the bank holds renames or stored sounds that no bank file
    // holds (a bank just read or saved holds none): the views ask before
    // replacing such a bank.
    bool bankEdited = false;
    std::atomic<int> currentProgram{0};
    std::atomic<float> currentTrim{1.0f};
    // Counts program steps twice: once before the step's values go in, once
    // after, so that it is odd while they go in (presets/Programs.cpp).
    std::atomic<uint32_t> programSteps{0};
    // From a state restore to the next block: that block tells the host every
    // value again, and until then a selection of the restored program keeps
    // the restored values while they stand (presets/Programs.cpp). Replacing
    // the bank ends the hold.
    std::atomic<bool> restoreUnplayed{false};
    bool holdRestored = false;                  // under bankLock
    float restoredValues[Velk::numParams] = {}; // under bankLock
    std::atomic<float> liveMorph{0.0f};
    std::atomic<float> liveCents[2] = {{0.0f}, {0.0f}};
    std::atomic<bool> anyVoiceSounding{false}; // published after every block; the editors read only this

private:
    // Block processing
    using Modulation = Velk::Modulation;
    void mergeMidi(const juce::MidiBuffer& hostEvents, int numSamples);
    void handleMidi(const juce::uint8* data, int numBytes, bool startNotes);
    void startNote(int note);
    void renderSubBlock(int first, int count, const Modulation& modulation);
    // One set of voices into mix, through the lanes unless a voice plays the
    // literal path.
    static void renderVoices(Velk::Voice (&set)[numVoices], Velk::VoiceLanes& lanes, float* mix, int first,
                             int count, const Velk::Settings& with);
    void publishLiveValues();
    // Program steps while playing (core/ProgramGlide.cpp).
    void followProgramSteps(const Modulation& modulation, const Velk::EffectValues& effects);
    void startGlide();
    void releaseGlide(int note);
    void fadeGlide(int length, const Velk::EffectValues& now);
    void advanceGlide(int length);
    float glideTrim(int i, const Velk::EffectValues& now) const;
    void processEffectsGliding(int length, juce::AudioBuffer<float>& piece, const Velk::EffectValues& now);
    float liveValue(int role) const;
    juce::MidiBuffer blockMidi; // the block's events with the keyboard's merged in; reserved ahead

public:
    // Effect chain: sizes the lines for a rate; runs the chain on the first
    // numSamples of mixBuffer into the two output channels.
    void prepareEffects(double sr);
    void processEffects(int numSamples, juce::AudioBuffer<float>& output);
    void processEffects(int numSamples, juce::AudioBuffer<float>& output, const Velk::EffectValues& values);
    Velk::EffectValues readEffectValues() const;
    // The chain over n samples of mix into left and right; with trims, a
    // trim for each sample in place of the values' one.
    void runEffectChain(float* mix, float* left, float* right, int n, const Velk::EffectValues& values,
                        const float* trims = nullptr);

    Velk::Voice voices[numVoices];
    // The sounding voices' running state while a block renders; handed back to
    // voices before a note event and at the end of every block.
    Velk::VoiceLanes voiceLanes;
    uint32_t noteCounter = 0;
    Velk::Settings settings;
    Velk::FazorStage fazorStages[4];
    double sampleRate = 44100.0;
    double fazorPhase = 0.0;
    int fazorCounter = 0;
    Velk::Korus korus;
    std::vector<float> ekoLine;
    int ekoWrite = 0;
    double ekoRate = 44100.0;
    float ekoDelay = 0.0f;
    Velk::DcBlocker dcBlockers[3];
    Velk::Reverb reverb;
    juce::AudioBuffer<float> mixBuffer;
    float pitchBend = 0.0f;
    double vibratoPhase = 0.0;
    double lfoPhase = 0.0;
    float heldSample = 0.0f;
    juce::Random random;
    bool prepared = false;
    Velk::ProgramGlide glide;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelkProcessor)
};
