// Reaches into the framework's VST3 wrapper (compiled in Vst3Framework.cpp).
#pragma once

#include "plugin/Vst3Sdk.h"

#include <cstddef>

namespace juce
{
class AudioProcessor;
}

namespace Velk::Vst3
{
// The processor of one of the framework's components, or null.
juce::AudioProcessor* processorOf(Steinberg::FUnknown* component);

// The framework's holder of the processor behind one of its components or
// controllers, with a reference that the caller releases: the processor
// lives while it is held. Null when there is none.
Steinberg::FUnknown* holdProcessor(Steinberg::FUnknown* framework);

// The factory's createInstance of `cid` (as FUnknown), made while the
// framework's message thread waits between two messages.
Steinberg::tresult createInstance(Steinberg::IPluginFactory& factory, Steinberg::FIDString cid, void** made);

// Room for `bytes` in the MIDI buffer of one of the framework's components
// (which only grows; 6 bytes a message besides its data).
void reserveMidi(Steinberg::FUnknown* component, size_t bytes);
} // namespace Velk::Vst3
