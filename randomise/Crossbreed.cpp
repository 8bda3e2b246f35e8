/*
 * Crosses two library patches into a child and auditions it. Each attempt copies the first parent,
 * takes a random set of the seven parameter groups from the second, and classifies the result. It
 * may then reshape the child, and names it after both parents. trial levels and judges each child
 * and keeps the latest playable one in result, with the first parent's values as fallback. Up to
 * eight attempts draw fresh parents; the short overload crosses the factory library.
 */
#include "randomise/Crossbreed.h"

#include "randomise/Dice.h"
#include "randomise/Generate.h"
#include "randomise/Names.h"
#include "randomise/Shaping.h"
#include "randomise/Values.h"

namespace Velk::Randomise
{
Result crossbreed(const Options& options, juce::Random& random, const AttemptLog& log)
{
    return crossbreed(library(), options, random, log);
}

Result crossbreed(const Library& lib, const Options& options, juce::Random& random, const AttemptLog& log)
{
    Dice dice(random);
    Result result;
    // The Any list holds every library index once, so its size is the patch count.
    const auto& pool = lib.byCharacter[(size_t)Character::Any];
    // The result comes back with accepted false and attempts 0, because no candidate is judged.
    if (pool.size() < 2)
    {
        // Drawing a second parent unlike the first would never end.
        result.values = fitted(pool.empty() ? std::vector<float>{} : lib.values[(size_t)pool[0]]);
        if (!pool.empty())
            result.name = lib.names[(size_t)pool[0]];
        return result;
    }

    for (int attempt = 1; attempt <= 8; ++attempt)
    {
        const int first = pool[(size_t)dice.below((int)pool.size())];
        int second = pool[(size_t)dice.below((int)pool.size())];
        // Ends because the pool holds at least two distinct indices.
        while (second == first)
            second = pool[(size_t)dice.below((int)pool.size())];

        auto v = lib.values[(size_t)first];
        bool taken[groupCount];
        int count = 0;
        for (bool& t : taken)
        {
            t = dice.next() < 0.5f;
            count += t ? 1 : 0;
        }
        // A coin flip per group can take none or all seven; one random group is then flipped, so
        // one to six groups come from the second parent (count 7 becomes 6).
        if (count == 0)
            taken[dice.below(groupCount)] = true;
        else if (count == groupCount)
            taken[dice.below(groupCount)] = false;
        for (int g = 0; g < groupCount; ++g)
            if (taken[g])
                copyRoles(v, lib.values[(size_t)second], groupRoles(g));

        // Classified after crossing, so shaping and levelling suit the child rather than either
        // parent.
        const Character c = classify(v);
        // With originalOnly, modulation shaped as Any applies no character rule but still replaces
        // a Sample & Hold LFO wave.
        if (options.originalOnly)
            shapeModulation(v, Character::Any, options, dice);
        else if (dice.chance(0.3f))
            buildCharacter(v, c, options, dice);

        const auto name = keyWord(lib.names[(size_t)first]) + " x " + keyWord(lib.names[(size_t)second]);
        if (trial(result, std::move(v), name, c, attempt, lib.values[(size_t)first], log))
            return result;
    }
    // After eight refusals the result holds the last playable candidate (or the fallback) with
    // accepted false.
    return result;
}
} // namespace Velk::Randomise
