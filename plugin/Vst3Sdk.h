// The VST3 SDK's interfaces, as the framework's wrapper sees them (its
// sources are compiled once, with the wrapper), and what every entry of ours
// does around a call into the framework.
#pragma once

#include <juce_core/system/juce_CompilerWarnings.h>
#include <juce_core/system/juce_TargetPlatform.h>

#ifndef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#endif
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

// The SDK's interfaces are released, never deleted through: they have no
// virtual destructor, by design, and every class of ours implements them.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#include <exception>
#include <utility>

namespace Velk::Vst3
{
using namespace Steinberg;

inline bool same(const TUID a, const FUID& b)
{
    return FUnknownPrivate::iidEqual(a, b.toTUID());
}

// Runs a call into the framework; what it throws ends here, as `fallback`:
// nothing may cross into the host.
template <typename Call> auto guard(decltype(std::declval<Call&>()()) fallback, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (const std::exception&)
    {
        return fallback;
    }
}
} // namespace Velk::Vst3
