// Reaches into the framework's VST3 wrapper (compiled in Vst3Framework.cpp).
#pragma once

#include "plugin/Vst3Sdk.h"

namespace juce
{
class AudioProcessor;
}

extern "C" Steinberg::IPluginFactory* PLUGIN_API velkFrameworkGetPluginFactory();

namespace Velk::Vst3
{
// The processor of one of the framework's components, or null.
juce::AudioProcessor* processorOf(Steinberg::FUnknown* component);
} // namespace Velk::Vst3
