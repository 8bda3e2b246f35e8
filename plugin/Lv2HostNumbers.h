// The numbers a host hands over at instantiation, brought within what the
// instrument supports before the framework's wrapper sees them: it sizes its
// buffers from the block length and prepares the processor at the rate.
// Outside the supported range an instance is prepared as at its nearest end
// (the processor's supportedRate, the one clamp of a rate).
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velk::Lv2
{
// The input copy's size where the host declares none, and its bounds.
constexpr size_t defaultSequenceSize = 65536, smallestSequenceSize = 16384, largestSequenceSize = 1 << 20;

// The smallest sequence buffer a host may declare: the sequence's header and
// one MIDI event as the atom utilities append it (its header, and its body
// padded to 8 bytes). In a smaller one no note could ever arrive.
constexpr uint64_t smallestHostSequenceSize = 16 + 16 + 8;

class HostNumbers
{
public:
    // False where nothing can be prepared: no URID map, no options, no block
    // length the framework can read, a rate that is no number, or sequence
    // buffers declared too small to hold one event. A declared sequence size
    // of no bytes or fewer is no size, and counts as none declared.
    bool read(double hostRate, const LV2_Feature* const* hostFeatures);

    double rate = 0.0;
    int32_t maxBlock = 0;
    // The input copy's size, and the host's sequence buffers' as it declared
    // them (no bound where it declared none), which the input's walk keeps to.
    size_t sequenceSize = 0;
    uint64_t declaredSequenceSize = UINT64_MAX;
    const LV2_URID_Map* map = nullptr;

    // The host's features with the options holding the clamped block length;
    // valid while this object lives and is not read again.
    const LV2_Feature* const* features() const { return list.data(); }

private:
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature{};
    std::vector<const LV2_Feature*> list;
};
} // namespace Velk::Lv2
