#include "plugin/Lv2HostNumbers.h"
#include "plugin/Lv2Number.h"

#include "core/PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace Velk::Lv2
{
static_assert(smallestHostSequenceSize ==
              sizeof(LV2_Atom_Sequence) + sizeof(LV2_Atom_Event) + sizeof(uint64_t));

namespace
{
const void* featureData(const LV2_Feature* const* features, const char* uri)
{
    for (auto f = features; *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// An option's number, read as the framework reads it.
std::optional<double> numberOf(const LV2_Options_Option& o, const LV2_URID_Map& map)
{
    NumberTypes types;
    types.mapNumbers(map);
    return readNumber(o.type, o.size, o.value, types);
}
} // namespace

bool HostNumbers::read(double hostRate, const LV2_Feature* const* hostFeatures)
{
    // A rate that is no number gives no clock to prepare for: the host is
    // told so, rather than getting an instance that plays at a guessed rate.
    if (hostFeatures == nullptr || std::isnan(hostRate))
        return false;
    map = static_cast<const LV2_URID_Map*>(featureData(hostFeatures, LV2_URID__map));
    const auto* hostOptions =
        static_cast<const LV2_Options_Option*>(featureData(hostFeatures, LV2_OPTIONS__options));
    if (map == nullptr || hostOptions == nullptr)
        return false;
    rate = VelkProcessor::supportedRate(hostRate);

    const LV2_URID blockKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID sequenceKey = map->map(map->handle, LV2_BUF_SIZE__sequenceSize);
    std::optional<double> block, sequence;
    options.clear();
    // The options end where the framework's reading of them ends.
    for (auto o = hostOptions; o->value != nullptr; ++o)
    {
        if (o->key == blockKey && !block)
            block = numberOf(*o, *map);
        if (o->key == sequenceKey && !sequence)
            sequence = numberOf(*o, *map);
        if (o->key != blockKey)
            options.push_back(*o);
    }
    if (!block || std::isnan(*block))
        return false;
    maxBlock = (int32_t)std::clamp(*block, 1.0, (double)VelkProcessor::largestBlock);
    // Hosts that know no size write 0 or -1; NaN is no size either.
    const bool declared = sequence && *sequence > 0.0;
    if (declared && *sequence < (double)smallestHostSequenceSize)
        return false;
    sequenceSize =
        declared ? (size_t)std::clamp(*sequence, (double)smallestSequenceSize, (double)largestSequenceSize)
                 : defaultSequenceSize;
    declaredSequenceSize =
        declared ? (uint64_t)std::clamp(*sequence, 0.0, (double)(uint64_t{1} << 40)) : UINT64_MAX;

    options.push_back({LV2_OPTIONS_INSTANCE, 0, blockKey, sizeof(int32_t),
                       map->map(map->handle, LV2_ATOM__Int), &maxBlock});
    options.push_back({});
    optionsFeature = {LV2_OPTIONS__options, options.data()};
    list.clear();
    // The framework compares every feature's URI: one without is left out.
    for (auto f = hostFeatures; *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, LV2_OPTIONS__options) != 0)
            list.push_back(*f);
    list.push_back(&optionsFeature);
    list.push_back(nullptr);
    return true;
}
} // namespace Velk::Lv2
