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

// Keeps the framework and its message thread running from the first instance
// on; called under the lock of instantiation.
void keepFramework();

// Ends an instance while the message thread waits between two messages.
void cleanup(const LV2_Descriptor& wrapper, LV2_Handle handle);

// Sets the wrapper's audio buffer to `frames` (at most the block length it
// was prepared for) within the room it has, before its run asks for that.
void setLength(LV2_Handle handle, uint32_t frames);
} // namespace Velk::Lv2
