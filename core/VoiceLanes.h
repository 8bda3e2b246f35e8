#pragma once

#include "core/Voice.h"

#include <memory>

namespace Velk
{
// Renders voices side by side, one voice per vector lane: the per-sample work of
// all of them runs at once, and each voice's control step comes when its own
// counter comes round. Every lane runs the same float operations in the same
// order, so a voice gives the same bits in any lane beside any others; the AVX2
// and AVX-512 sets fuse the harmonic sums' multiply-adds, so their bits differ
// from the plain set's, within the fast form's bound. Adds the voices' outputs
// into out[first, first + count) in the order given; voices that end their
// release turn idle, as Voice::render.
void renderVoices(Voice* const* voices, int num, float* out, int first, int count, const Settings& settings);

// The same, keeping the voices' running state in the lanes from one call to the
// next while the set of sounding voices stays the same. Whatever else reads or
// changes a voice (a note starting or ending, a test) must call flush() first,
// which hands the state back.
class VoiceLanes
{
public:
    static constexpr int maxVoices = 64;
    static constexpr int maxGroups = 16;
    struct Group;

    VoiceLanes();
    ~VoiceLanes();
    VoiceLanes(const VoiceLanes&) = delete;
    VoiceLanes& operator=(const VoiceLanes&) = delete;

    void render(Voice* const* voices, int num, float* out, int first, int count, const Settings& settings);
    void flush();

private:
    std::unique_ptr<Group[]> groups; // made once, so that rendering never allocates
};
} // namespace Velk
