#include "tools/snap/Fonts.h"

namespace Snap
{
namespace
{
const char* const folder = "/usr/share/fonts/truetype/dejavu/";

juce::Typeface::Ptr face(const char* file)
{
    juce::MemoryBlock data;
    if (!juce::File(juce::String(folder) + file).loadFileAsData(data) || data.getSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}
} // namespace

struct FixedFonts::Look : juce::LookAndFeel_V4
{
    juce::Typeface::Ptr sans = face("DejaVuSans.ttf"), sansBold = face("DejaVuSans-Bold.ttf"),
                        mono = face("DejaVuSansMono.ttf"), monoBold = face("DejaVuSansMono-Bold.ttf");

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& f) override
    {
        const bool bold = f.isBold();
        auto chosen = f.getTypefaceName() == juce::Font::getDefaultMonospacedFontName()
                          ? (bold ? monoBold : mono)
                          : (bold ? sansBold : sans);
        return chosen != nullptr ? chosen : juce::LookAndFeel_V4::getTypefaceForFont(f);
    }
};

FixedFonts::FixedFonts() : look(std::make_unique<Look>())
{
    juce::LookAndFeel::setDefaultLookAndFeel(look.get());
    juce::Typeface::clearTypefaceCache();
}

FixedFonts::~FixedFonts()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    juce::Typeface::clearTypefaceCache();
}

bool FixedFonts::ready(juce::String& missing) const
{
    missing = look->sans == nullptr       ? "DejaVuSans.ttf"
              : look->sansBold == nullptr ? "DejaVuSans-Bold.ttf"
              : look->mono == nullptr     ? "DejaVuSansMono.ttf"
              : look->monoBold == nullptr ? "DejaVuSansMono-Bold.ttf"
                                          : "";
    if (missing.isNotEmpty())
        missing = juce::String(folder) + missing + " (install fonts-dejavu-core)";
    return missing.isEmpty();
}
} // namespace Snap
