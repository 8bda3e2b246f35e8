/*
 * Replaces the framework's default LookAndFeel with one that maps every font to one of four DejaVu
 * faces loaded when it is built. A font named with the default monospaced face gets a mono face,
 * and any other font gets a sans face, bold or regular by the font's bold flag. The constructor
 * installs the look and the destructor removes it. Each clears the typeface cache so no face
 * chosen under the other look stays in use, and ready reports the first face that failed to load.
 */
#include "tools/snap/Fonts.h"

#include "tools/fonts/DejaVu.h"

namespace Snap
{
struct FixedFonts::Look : juce::LookAndFeel_V4
{
    juce::Typeface::Ptr sans = VelkTools::dejaVuFace("DejaVuSans.ttf"),
                        sansBold = VelkTools::dejaVuFace("DejaVuSans-Bold.ttf"),
                        mono = VelkTools::dejaVuFace("DejaVuSansMono.ttf"),
                        monoBold = VelkTools::dejaVuFace("DejaVuSansMono-Bold.ttf");

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& f) override
    {
        const bool bold = f.isBold();
        auto chosen = f.getTypefaceName() == juce::Font::getDefaultMonospacedFontName()
                          ? (bold ? monoBold : mono)
                          : (bold ? sansBold : sans);
        // A face that did not load falls back to the framework's own choice, so text still draws.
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
    // Checked in a fixed order, so only the first missing file is named.
    missing = look->sans == nullptr       ? "DejaVuSans.ttf"
              : look->sansBold == nullptr ? "DejaVuSans-Bold.ttf"
              : look->mono == nullptr     ? "DejaVuSansMono.ttf"
              : look->monoBold == nullptr ? "DejaVuSansMono-Bold.ttf"
                                          : "";
    if (missing.isNotEmpty())
        missing = juce::String(VelkTools::dejaVuFolder) + missing + " (install fonts-dejavu-core)";
    return missing.isEmpty();
}
} // namespace Snap
