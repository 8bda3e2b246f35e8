/*
 * Names randomiser output. keyWord takes the longest word of a parent's name for crossbred
 * children. makeName draws an adjective and a noun that suits the character.
 */
#include "randomise/Names.h"

namespace Velk::Randomise
{
juce::String keyWord(const juce::String& name)
{
    juce::StringArray tokens;
    // Split on blanks only, with no quote characters; "Warm_Pad 2" gives Warm, Pad and 2.
    tokens.addTokens(name.replaceCharacter('_', ' '), " ", "");
    juce::String best;
    for (const auto& token : tokens)
        if (token.length() > best.length())
            best = token;
    // Reached only when there are no tokens, so the trimmed name is empty too.
    if (best.isEmpty())
        best = name.trim();
    // Cuts to 13 characters; shorter words pass unchanged.
    return best.substring(0, 13);
}

juce::String makeName(Character c, Dice& dice)
{
    static const juce::StringArray adjectives = {
        "Amber",    "Glass",   "Velvet", "Copper",   "Dusty",  "Neon",    "Hollow", "Silver",
        "Midnight", "Paper",   "Iron",   "Frozen",   "Warm",   "Crystal", "Smoky",  "Bright",
        "Deep",     "Distant", "Liquid", "Prism",    "Static", "Golden",  "Rusty",  "Pale",
        "Electric", "Quiet",   "Astral", "Northern", "Solar",  "Lunar"};
    // Rows follow Character order; row 0 serves Any and out-of-range values.
    static const juce::StringArray nouns[7] = {
        {"Spectrum", "Partial", "Signal", "Harmonic", "Series", "Overtone"},
        {"Haze", "Drift", "Choir", "Cloud", "Tide", "Horizon", "Veil", "Bloom"},
        {"Keys", "Tines", "Organ", "Chords", "Piano", "Stabs", "Comp"},
        {"Bell", "Chime", "Glass", "Gong", "Tines", "Mallet", "Spire"},
        {"Bass", "Floor", "Sub", "Rumble", "Low End", "Foundation"},
        {"Lead", "Solo", "Whistle", "Line", "Hook", "Voice"},
        {"Morph", "Motion", "Swell", "Shift", "Phase", "Orbit", "Tide"}};

    // Thirty adjectives; this draw always comes before the noun draw.
    const auto adjective = adjectives[dice.below(adjectives.size())];
    const auto& list = nouns[(unsigned)c < 7u ? (size_t)c : 0];
    return adjective + " " + list[dice.below(list.size())];
}
} // namespace Velk::Randomise
