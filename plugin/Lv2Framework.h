// Reaches into the framework's LV2 wrapper (compiled in Lv2Framework.cpp) for
// what its own run would otherwise allocate on the audio thread.
#pragma once

#include <lv2/core/lv2.h>

#include <cstddef>
#include <cstdint>

extern "C" const LV2_Descriptor* velkFrameworkLv2Descriptor(uint32_t index);

namespace Velk::Lv2
{
// Room in the wrapper's MIDI buffer for `bytes` (6 a message besides its
// data); not for the audio thread.
void reserveMidi(LV2_Handle handle, size_t bytes);

// Makes an instance while the message thread waits between two messages,
// starting the framework and that thread first and, once an instance is
// made, keeping both until the library goes; called under the lock of
// instantiation.
LV2_Handle instantiate(const LV2_Descriptor& wrapper, const LV2_Descriptor* descriptor, double rate,
                       const char* bundle, const LV2_Feature* const* features);

// Ends an instance while the message thread waits between two messages.
void cleanup(const LV2_Descriptor& wrapper, LV2_Handle handle);

// Sets the wrapper's audio buffer to `frames` (at most the block length it
// was prepared for) within the room it has, before its run asks for that.
void setLength(LV2_Handle handle, uint32_t frames);
} // namespace Velk::Lv2
