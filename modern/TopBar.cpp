// The top bar's labels, and the program and file menus behind its actions.
#include "modern/TopBar.h"

#include "core/PluginProcessor.h"
#include "editor/FileActions.h"
#include "editor/ProgramSteps.h"
#include "modern/Panel.h"

juce::String Modern::TopBar::programNumber(int index)
{
    return juce::String((juce::int64)index + 1).paddedLeft('0', 3);
}

juce::String Modern::TopBar::programLabel(VelkProcessor& processor)
{
    const int c = processor.getCurrentProgram();
    return programNumber(c) + "    " + processor.getProgramName(c);
}

juce::String Modern::TopBar::programItem(VelkProcessor& processor, int index)
{
    return programNumber(index) + "  " + processor.getProgramName(index);
}

namespace Modern
{
namespace
{
enum FileItem
{
    builtInBank = 1,
    loadBank,
    saveBank,
    loadPatch,
    savePatch
};
} // namespace

juce::PopupMenu::Options Panel::menuOptions(juce::Rectangle<int> clicked)
{
    // The target component sets its own bounds as the target area, so the
    // action's area has to come after it.
    return juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
        localAreaToGlobal(clicked));
}

juce::PopupMenu Panel::programItems() const
{
    return Velk::programMenu(processor, [this](int i) { return TopBar::programItem(processor, i); });
}

void Panel::programPicked(int result)
{
    Velk::programPicked(processor, result);
}

void Panel::patchMenu()
{
    Velk::showMenuFor(*this, programItems(), menuOptions(TopBar::program).withMinimumWidth(180),
                      [this](int result) { programPicked(result); });
}

juce::PopupMenu Panel::fileItems() const
{
    juce::PopupMenu menu;
    menu.addItem(builtInBank, "Built-in bank", true, processor.bankIndex == 0);
    menu.addSeparator();
    menu.addItem(loadBank, "Load bank (.fxb)...");
    menu.addItem(saveBank, "Save bank (.fxb)...");
    menu.addSeparator();
    menu.addItem(loadPatch, "Load patch...");
    menu.addItem(savePatch, "Save patch...");
    return menu;
}

void Panel::filePicked(int result)
{
    using Kind = Velk::FileActions::Kind;
    switch (result)
    {
    case builtInBank:
        processor.selectFactoryBank(0);
        return;
    case loadBank:
        Velk::FileActions::open(Kind::loadBank, *this, processor, chooser);
        return;
    case saveBank:
        Velk::FileActions::open(Kind::saveBank, *this, processor, chooser);
        return;
    case loadPatch:
        Velk::FileActions::open(Kind::loadPatch, *this, processor, chooser);
        return;
    case savePatch:
        Velk::FileActions::open(Kind::savePatch, *this, processor, chooser);
        return;
    default:
        return;
    }
}

void Panel::fileMenu(juce::Rectangle<int> clicked)
{
    Velk::showMenuFor(*this, fileItems(), menuOptions(clicked), [this](int result) { filePicked(result); });
}
} // namespace Modern
