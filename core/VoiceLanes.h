#pragma once

#include "core/Voice.h"

namespace Velk
{
// Renders voices side by side, one voice per vector lane: the per-sample work of
// all of them runs at once, and each voice's control step comes when its own
// counter comes round. Every lane runs the per-sample step's float operations in
// their written order. Adds the voices' outputs into out[first, first + count) in
// the order given; voices that end their release turn idle, as Voice::render.
void renderVoices(Voice* const* voices, int num, float* out, int first, int count, const Settings& settings);
} // namespace Velk
