// The random menu: new patches by character, a crossbreed, a new part only,
// variations, the original-features switch and undo; and the "Vary" action.
#include "modern/RandomMenu.h"

#include "core/PluginProcessor.h"
#include "editor/ProgramSteps.h"
#include "modern/Panel.h"
#include "modern/TopBar.h"
#include "randomise/Randomise.h"

namespace Modern
{
const RandomMenu::PartItem RandomMenu::parts[9] = {
    {30, "Harmonics A", 1},    {31, "Harmonics B", 2}, {32, "Harmonics A and B", 3},
    {33, "Wave Env", 4},       {34, "Filter", 8},      {35, "Amp", 16},
    {36, "LFO / Vibrato", 32}, {37, "Effects", 64},    {38, "Detune, Drift and line filters", 128}};

namespace
{
using Velk::Randomise::Character;
using Velk::Randomise::Result;

constexpr int crossbreedItem = 20, varyItems = 40;
const char* const characterNames[] = {"Any", "Pad", "Keys", "Bell", "Bass", "Lead", "Morph"};
const float varyAmounts[] = {0.15f, 0.35f, 0.65f};
const char* const varyNames[] = {"Subtle", "Medium", "Strong"};
constexpr int addedPartsMask = 128;
} // namespace

juce::PopupMenu Panel::randomItems() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("New patch");
    for (int c = 0; c < 7; ++c)
        menu.addItem(c + 1, characterNames[c]);
    menu.addItem(crossbreedItem, "Crossbreed two factory patches");
    menu.addSeparator();

    juce::PopupMenu partMenu;
    for (const auto& part : RandomMenu::parts)
        partMenu.addItem(part.id, part.text, part.mask != addedPartsMask || !options.originalOnly);
    menu.addSubMenu("New part only", partMenu);

    juce::PopupMenu varyMenu;
    for (int i = 0; i < 3; ++i)
        varyMenu.addItem(varyItems + i, varyNames[i]);
    menu.addSubMenu("Vary this patch", varyMenu);
    menu.addSeparator();

    menu.addItem(RandomMenu::originalOnlyItem, "Original features only (plays the same in the original Velk)",
                 true, options.originalOnly);
    menu.addItem(RandomMenu::undoItem,
                 history.empty() ? juce::String("Undo random")
                                 : "Undo random (back to " + history.back().name + ")",
                 !history.empty());
    return menu;
}

void Panel::randomPicked(int result)
{
    if (result == RandomMenu::originalOnlyItem)
    {
        options.originalOnly = !options.originalOnly;
        return;
    }
    if (result == RandomMenu::undoItem)
    {
        undo();
        return;
    }

    // Each generator keeps the values as they were when the item was picked.
    auto* self = this;
    if (result >= 1 && result <= 7)
    {
        randomise([self, base = liveValues(), c = (Character)(result - 1)]
                  { return Velk::Randomise::generate(base, c, 255, self->options, self->random); },
                  false);
        return;
    }
    if (result == crossbreedItem)
    {
        randomise([self] { return Velk::Randomise::crossbreed(self->options, self->random); }, false);
        return;
    }
    for (const auto& part : RandomMenu::parts)
        if (result == part.id)
        {
            randomise(
                [self, base = liveValues(), mask = part.mask] {
                    return Velk::Randomise::generate(base, Character::Any, mask, self->options, self->random);
                },
                true);
            return;
        }
    if (result >= varyItems && result < varyItems + 3)
    {
        randomise([self, base = liveValues(), amount = varyAmounts[result - varyItems]]
                  { return Velk::Randomise::vary(base, amount, self->options, self->random); },
                  true);
    }
}

void Panel::randomMenu()
{
    Velk::showMenuFor(*this, randomItems(), menuOptions(TopBar::random),
                      [this](int result) { randomPicked(result); });
}

void Panel::vary()
{
    randomise([self = this, base = liveValues()]
              { return Velk::Randomise::vary(base, varyAmounts[1], self->options, self->random); },
              true);
}
} // namespace Modern
