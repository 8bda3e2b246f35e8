// The pictures velk_snap can paint. Each view or widget family registers its
// sheets from a file of its own in this folder.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace Snap
{
// name=value words from the command line, such as program=5 or scale=2.
using Args = juce::StringPairArray;
using Paint = std::function<juce::Image(const Args&)>;

struct Sheet
{
    const char* name;
    const char* help;
    Paint paint;
};

std::vector<Sheet>& sheets();

struct Register
{
    Register(const char* name, const char* help, Paint paint)
    {
        sheets().push_back({name, help, std::move(paint)});
    }
};

// Runs the message loop until nothing is queued, so that attachments and
// posted calls have done their work before a paint.
void pump();
} // namespace Snap
