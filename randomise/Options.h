#pragma once

namespace Velk::Randomise
{
// The switches of one randomiser call; the caller owns and keeps them.
struct Options
{
    // Keep results playable by the older instrument: the added parameters at
    // their defaults, and no Sample & Hold LFO.
    bool originalOnly = false;
};
} // namespace Velk::Randomise
