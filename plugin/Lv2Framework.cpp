// The framework's LV2 wrapper, compiled here under another name so that the
// descriptor of Lv2Entry.cpp stands in front of it, with the two reaches into
// it that keep its run from allocating, and what keeps its message thread
// from meeting an instance that goes. Its run sets its audio buffer's
// length to each cycle's while keeping the content, and that reallocates
// whenever a cycle is longer than the one before, however much room the
// buffer has; and its MIDI buffer holds only 8 KiB without growing.
#include "plugin/Lv2Framework.h"

// The renamed entry point is the framework's code, expanded from our macro
// where the header's extern "C" declaration does not count as its own.
#pragma GCC diagnostic push
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-prototypes"
#else
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#endif
#define lv2_descriptor velkFrameworkLv2Descriptor
#include <juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp>
#undef lv2_descriptor
#pragma GCC diagnostic pop

#include "plugin/MessagesWait.h"

// The members reached below are those of this version's wrapper: another
// version must be read again before it builds.
static_assert(JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
              "plugin/Lv2Framework.cpp reaches the private buffers of JUCE 7.0.5's LV2 wrapper");

namespace
{
using Wrapper = juce::lv2_client::LV2PluginInstance;

// The wrapper's buffers are private; naming them in an explicit
// instantiation is the one way in that the language allows.
juce::AudioBuffer<float>& audioOf(Wrapper&);
juce::MidiBuffer& midiOf(Wrapper&);

template <juce::AudioBuffer<float> Wrapper::*audio, juce::MidiBuffer Wrapper::*midi> struct Buffers
{
    friend juce::AudioBuffer<float>& audioOf(Wrapper& w) { return w.*audio; }
    friend juce::MidiBuffer& midiOf(Wrapper& w) { return w.*midi; }
};
template struct Buffers<&Wrapper::audio, &Wrapper::midi>;
} // namespace

namespace Velk::Lv2
{
void reserveMidi(LV2_Handle handle, size_t bytes)
{
    midiOf(*static_cast<Wrapper*>(handle)).ensureSize(bytes);
}

LV2_Handle instantiate(const LV2_Descriptor& wrapper, const LV2_Descriptor* descriptor, double rate,
                       const char* bundle, const LV2_Feature* const* features)
{
    LV2_Handle handle =
        whileMessagesWait([&] { return wrapper.instantiate(descriptor, rate, bundle, features); });
    if (handle == nullptr)
        return nullptr;
    // Made only now and kept until the library goes, so that the last
    // instance's clean-up neither shuts the framework down nor stops its
    // message thread, which the others' start-up would race. Not earlier:
    // statics end in the reverse order they were made, and the framework's
    // list of what it deletes at shutdown (made with its first object) must
    // still be there when these end.
    static const juce::ScopedJuceInitialiser_GUI framework;
    static const juce::SharedResourcePointer<juce::MessageThread> kept;
    return handle;
}

void cleanup(const LV2_Descriptor& wrapper, LV2_Handle handle)
{
    // The message thread's timers call into the instance's parameter tree;
    // held between two messages, it calls none while the instance goes.
    const juce::MessageManagerLock pause;
    wrapper.cleanup(handle);
}

void setLength(LV2_Handle handle, uint32_t frames)
{
    auto& audio = audioOf(*static_cast<Wrapper*>(handle));
    if (audio.getNumSamples() != (int)frames)
        audio.setSize(audio.getNumChannels(), (int)frames, false, false, true);
}
} // namespace Velk::Lv2
