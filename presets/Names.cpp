#include "presets/Names.h"

#include "presets/Untrusted.h"

namespace Velk
{
juce::String heldName(const juce::String& name)
{
    // Decoded as the framework's writers decode it, so that what is checked is
    // what they would write, even for a string built from damaged bytes.
    juce::juce_wchar chars[maxNameLength + 1];
    int length = 0;
    for (auto p = name.getCharPointer(); length < maxNameLength && !p.isEmpty();)
    {
        const auto c = (juce::uint32)p.getAndAdvance();
        chars[length++] = isUnicodeCharacter(c) ? (juce::juce_wchar)c : (juce::juce_wchar)0xFFFD;
    }
    chars[length] = 0;
    return juce::String(juce::CharPointer_UTF32(chars));
}

void holdNames(Bank& bank)
{
    bank.name = heldName(bank.name);
    for (auto& patch : bank.patches)
        patch.name = heldName(patch.name);
}
} // namespace Velk
