// The drawing tools' type, DejaVu from Debian's fonts-dejavu-core, read from
// its files so that a picture does not depend on the machine's font set-up.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace VelkTools
{
inline const char* const dejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// The face in `file` of that folder, or null where it cannot be read.
inline juce::Typeface::Ptr dejaVuFace(const char* file)
{
    juce::MemoryBlock data;
    if (!juce::File(juce::String(dejaVuFolder) + file).loadFileAsData(data) || data.getSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}
} // namespace VelkTools
