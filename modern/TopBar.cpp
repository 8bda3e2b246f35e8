// The modern panel's top bar: its eight actions, the program menu and the
// file menu with its choosers.
#include "modern/Panel.h"

#include "core/PluginProcessor.h"
#include "editor/FileActions.h"
#include "editor/ProgramSteps.h"
#include "modern/TopBar.h"

// The cast to int64 keeps index + 1 from overflowing. paddedLeft only pads up to three characters,
// so 9 gives 010 and 999 gives 1000.
juce::String Modern::TopBar::programNumber(int index)
{
    return juce::String((juce::int64)index + 1).paddedLeft('0', 3);
}

namespace Modern
{
using TopBar::programNumber;

juce::String Panel::programLabel() const
{
    const int c = processor.getCurrentProgram();
    // For example, index 0 shows as 001, then four spaces, then its name.
    return programNumber(c) + "    " + processor.getProgramName(c);
}

void Panel::buildTopBar()
{
    // Labels are passed as functions rather than strings, so an action can read the bank name or
    // program label afresh.
    auto action =
        [this](juce::Rectangle<int> b, std::function<juce::String()> label, std::function<void()> click)
    { make<Action>(b, std::move(label), std::move(click)); };
    // Wraps a fixed literal as such a label function; the lambda captures the pointer to the
    // literal.
    auto constant = [](const char* s) { return [s] { return juce::String(s); }; };

    action(
        TopBar::bank, [this] { return processor.bankName(); }, [this] { fileMenu(TopBar::bank); });
    action(TopBar::previous, constant("<"), [this] { Velk::stepProgram(processor, -1); });
    action(
        TopBar::program, [this] { return programLabel(); }, [this] { patchMenu(); });
    action(TopBar::next, constant(">"), [this] { Velk::stepProgram(processor, 1); });
    action(TopBar::files, constant("Files..."), [this] { fileMenu(TopBar::files); });
    action(TopBar::random, constant("Random..."), [this] { randomMenu(); });
    action(TopBar::vary, constant("Vary"), [this] { vary(); });
    action(TopBar::classic, constant("Original panel"),
           [this]
           {
               // onClassic may be unset, in which case the click does nothing.
               if (onClassic)
                   onClassic();
           });
}

juce::PopupMenu Panel::programMenu() const
{
    return Velk::programMenu(processor,
                             [this](int i) { return programNumber(i) + "  " + processor.getProgramName(i); });
}

void Panel::patchMenu()
{
    // Opens under the program action, at least 180 pixels wide.
    Velk::showMenuFor(*this, programMenu(), menuOptions(TopBar::program).withMinimumWidth(180),
                      [this](int result) { Velk::programPicked(processor, result); });
}

juce::PopupMenu Panel::fileItems() const
{
    juce::PopupMenu menu;
    // The built-in bank is ticked while bankIndex is 0. Ids 1 to 5 must match the cases in
    // filePicked.
    menu.addItem(1, "Built-in bank", true, processor.bankIndex == 0);
    menu.addSeparator();
    menu.addItem(2, "Load bank (.fxb)...");
    menu.addItem(3, "Save bank (.fxb)...");
    menu.addSeparator();
    menu.addItem(4, "Load patch...");
    menu.addItem(5, "Save patch...");
    return menu;
}

void Panel::fileMenu(juce::Rectangle<int> clicked)
{
    Velk::showMenuFor(*this, fileItems(), menuOptions(clicked), [this](int result) { filePicked(result); });
}

// Opens the menu under the Files action, for callers that have no clicked area.
void Panel::fileMenu()
{
    fileMenu(TopBar::files);
}

juce::PopupMenu::Options Panel::menuOptions(juce::Rectangle<int> clicked)
{
    // The target component sets the target area to its own bounds, so the
    // action's area has to come after it.
    return juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
        localAreaToGlobal(clicked));
}

void Panel::filePicked(int result)
{
    using Kind = Velk::FileActions::Kind;
    // Id 0, which JUCE returns when the menu is dismissed, and any unknown id fall to default and
    // do nothing. Every file kind is handed the panel's chooser member.
    switch (result)
    {
    case 1:
        Velk::FileActions::chooseBuiltInBank(*this, processor);
        break;
    case 2:
        Velk::FileActions::open(Kind::loadBank, *this, processor, chooser);
        break;
    case 3:
        Velk::FileActions::open(Kind::saveBank, *this, processor, chooser);
        break;
    case 4:
        Velk::FileActions::open(Kind::loadPatch, *this, processor, chooser);
        break;
    case 5:
        Velk::FileActions::open(Kind::savePatch, *this, processor, chooser);
        break;
    default:
        break;
    }
}
} // namespace Modern
