// The sheets' fonts, the same on every machine: the framework's default sans
// and monospaced faces taken from fonts-dejavu-core's files, not from
// whatever fonts the machine has installed.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Snap
{
class FixedFonts
{
public:
    // Every text drawn with a default face uses DejaVu while this lives.
    FixedFonts();
    ~FixedFonts();
    // False when a font file is missing; `missing` names it.
    bool ready(juce::String& missing) const;

private:
    struct Look;
    std::unique_ptr<Look> look;
};
} // namespace Snap
