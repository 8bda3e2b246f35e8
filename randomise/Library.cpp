/*
 * Turns the factory banks into one Library on first call. add fits each patch and files its index
 * under Any, under its basic character and, when modulated, under Morph.
 */
#include "randomise/Library.h"

#include "presets/Banks.h"
#include "randomise/Values.h"

namespace Velk::Randomise
{
void Library::add(const juce::String& name, const std::vector<float>& patchValues)
{
    auto v = fitted(patchValues);
    // The index that push_back below will give this patch.
    const int index = (int)values.size();
    byCharacter[(size_t)Character::Any].push_back(index);
    byCharacter[(size_t)basicCharacter(v)].push_back(index);
    if (isModulated(v))
        byCharacter[(size_t)Character::Morph].push_back(index);
    values.push_back(std::move(v));
    names.push_back(name);
}

const Library& library()
{
    // A function-local static runs the lambda once, even with concurrent first calls.
    static const Library built = []
    {
        Library l;
        for (const auto& bank : factoryBanks())
            for (const auto& patch : bank.patches)
                l.add(patch.name, patch.values);
        return l;
    }();
    return built;
}
} // namespace Velk::Randomise
