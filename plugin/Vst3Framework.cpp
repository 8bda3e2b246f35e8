// The framework's VST3 wrapper, compiled here under another name so that the
// factory of Vst3Entry.cpp stands in front of it, and the two reaches into it
// the entry needs: the processor behind a component, whose state restore
// says nothing of whether it took the state, and room in the component's
// MIDI buffer, which holds only 2 KiB and otherwise grows on the audio
// thread.
// First: the wrapper compiles the SDK's sources with its headers, which ours
// then find included. Its factory function keeps the library's default
// visibility: only ours is the module's.
#include <pluginterfaces/base/fplatform.h>
#undef SMTG_EXPORT_SYMBOL
#define SMTG_EXPORT_SYMBOL
#define GetPluginFactory velkFrameworkGetPluginFactory
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef GetPluginFactory

#include "plugin/MessagesWait.h"
#include "plugin/Vst3Framework.h"

// The member reached below is that of this version's wrapper: another
// version must be read again before it builds.
static_assert(JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
              "plugin/Vst3Framework.cpp reaches the private MIDI buffer of JUCE 7.0.5's VST3 wrapper");

namespace
{
using FrameworkComponent = juce::JuceVST3Component;

// The component's MIDI buffer is private; naming it in an explicit
// instantiation is the one way in that the language allows.
juce::MidiBuffer& componentMidi(FrameworkComponent&);

template <juce::MidiBuffer FrameworkComponent::*midi> struct ComponentMidi
{
    friend juce::MidiBuffer& componentMidi(FrameworkComponent& c) { return c.*midi; }
};
template struct ComponentMidi<&FrameworkComponent::midiBuffer>;
} // namespace

namespace Velk::Vst3
{
Steinberg::tresult createInstance(Steinberg::IPluginFactory& factory, Steinberg::FIDString cid, void** made)
{
    return whileMessagesWait([&] { return factory.createInstance(cid, Steinberg::FUnknown::iid, made); });
}

void reserveMidi(Steinberg::FUnknown* component, size_t bytes)
{
    void* found = nullptr;
    if (component == nullptr ||
        component->queryInterface(FrameworkComponent::iid, &found) != Steinberg::kResultOk ||
        found == nullptr)
        return;
    auto* framework = static_cast<FrameworkComponent*>(found);
    componentMidi(*framework).ensureSize(bytes);
    framework->release();
}

Steinberg::FUnknown* holdProcessor(Steinberg::FUnknown* framework)
{
    void* found = nullptr;
    if (framework == nullptr ||
        framework->queryInterface(juce::JuceAudioProcessor::iid, &found) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<juce::JuceAudioProcessor*>(found);
}

juce::AudioProcessor* processorOf(Steinberg::FUnknown* component)
{
    void* found = nullptr;
    if (component == nullptr ||
        component->queryInterface(juce::JuceAudioProcessor::iid, &found) != Steinberg::kResultOk ||
        found == nullptr)
        return nullptr;
    auto* wrapped = static_cast<juce::JuceAudioProcessor*>(found);
    auto* processor = wrapped->get();
    wrapped->release();
    return processor;
}
} // namespace Velk::Vst3
