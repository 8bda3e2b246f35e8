// The classic view's table of pictures and controls, in drawing order.
#pragma once

#include <cstdint>

namespace Velk
{
// One picture or control of the classic panel. Positions are in the panel's
// 780 x 375 pixels; the fader fields are 0 for every kind but "fader".
struct ControlDef
{
    const char* kind;  // "image", "scope", "slide", "fader", "list" or "knob"
    const char* image; // resource name in VelkAssets; "" for the scope
    int32_t frames;    // equal frames stacked vertically in the sprite
    int32_t x, y, w, h;
    int32_t param; // row of the parameter table; -1 for a picture, -2 for the scope
    int32_t travel;
    int32_t thumbOffset;
    int32_t thumbLeft, thumbTop, thumbRight, thumbBottom;
    int32_t trackWidth, trackHeight;
};

constexpr int numControlDefs = 79;

extern const ControlDef controlDefs[numControlDefs];
} // namespace Velk
