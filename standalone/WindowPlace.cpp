/*
 * Brings the saved window position onto the screens before the framework's window reads it. Each
 * coordinate is clamped to the screens' combined bounds, and a value is written back only when its
 * text changes.
 */
#include "standalone/WindowPlace.h"

#include "presets/Untrusted.h"

namespace Velk::Standalone
{
void keepWindowOnScreens(juce::PropertySet& settings, juce::Rectangle<int> screens)
{
    const auto keep = [&settings](const char* key, int lowest, int highest)
    {
        const auto text = settings.getValue(key);
        if (text.isEmpty())
            return;
        // The framework's own reading of it overflows on long numbers.
        const auto held = juce::jlimit(lowest, highest, Velk::readInteger(text));
        // The comparison is on text, so a number such as 99999999999 with screens spanning 0 to
        // 1920 is stored as 1920, and text that reads back to the same number in another form is
        // rewritten too.
        if (text != juce::String(held))
            settings.setValue(key, held);
    };
    keep(windowXKey, screens.getX(), screens.getRight());
    keep(windowYKey, screens.getY(), screens.getBottom());
}
} // namespace Velk::Standalone
