// The framework's VST3 wrapper, compiled here under another name so that the
// factory of Vst3Entry.cpp stands in front of it, and the one reach into it
// the entry needs: the processor behind a component, whose state restore
// says nothing of whether it took the state.
// First: the wrapper compiles the SDK's sources with its headers, which ours
// then find included. Its factory function keeps the library's default
// visibility: only ours is the module's.
#include <pluginterfaces/base/fplatform.h>
#undef SMTG_EXPORT_SYMBOL
#define SMTG_EXPORT_SYMBOL
#define GetPluginFactory velkFrameworkGetPluginFactory
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef GetPluginFactory

#include "plugin/Vst3Framework.h"

namespace Velk::Vst3
{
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
