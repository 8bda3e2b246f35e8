// The modern panel's top bar: its eight actions, the program menu and the
// file menu with its choosers.
#include "modern/Panel.h"

#include "core/PluginProcessor.h"
#include "editor/FileActions.h"
#include "editor/ProgramSteps.h"

namespace Modern
{
namespace
{
// Program index i as the number i + 1 with at least three digits.
juce::String programNumber(int i)
{
    return juce::String(i + 1).paddedLeft('0', 3);
}
} // namespace

juce::String Panel::programLabel() const
{
    const int c = processor.getCurrentProgram();
    return programNumber(c) + "    " + processor.getProgramName(c);
}

void Panel::buildTopBar()
{
    auto action =
        [this](juce::Rectangle<int> b, std::function<juce::String()> label, std::function<void()> click)
    { make<Action>(b, std::move(label), std::move(click)); };
    auto constant = [](const char* s) { return [s] { return juce::String(s); }; };

    action(
        {196, 16, 168, 28}, [this] { return processor.bankName(); }, [this] { fileMenu(); });
    action({376, 16, 32, 28}, constant("<"), [this] { Velk::stepProgram(processor, -1); });
    action(
        {414, 16, 340, 28}, [this] { return programLabel(); }, [this] { patchMenu(); });
    action({760, 16, 32, 28}, constant(">"), [this] { Velk::stepProgram(processor, 1); });
    action({804, 16, 96, 28}, constant("Files..."), [this] { fileMenu(); });
    action({932, 16, 104, 28}, constant("Random..."), [this] { randomMenu(); });
    action({1042, 16, 70, 28}, constant("Vary"), [this] { vary(); });
    action({1124, 16, 140, 28}, constant("Original panel"),
           [this]
           {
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
    Velk::showMenuFor(*this, programMenu(),
                      juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(180),
                      [this](int result) { Velk::programPicked(processor, result); });
}

juce::PopupMenu Panel::fileItems() const
{
    juce::PopupMenu menu;
    menu.addItem(1, "Built-in bank", true, processor.bankIndex == 0);
    menu.addSeparator();
    menu.addItem(2, "Load bank (.fxb)...");
    menu.addItem(3, "Save bank (.fxb)...");
    menu.addSeparator();
    menu.addItem(4, "Load patch...");
    menu.addItem(5, "Save patch...");
    return menu;
}

void Panel::fileMenu()
{
    Velk::showMenuFor(*this, fileItems(), juce::PopupMenu::Options().withTargetComponent(this),
                      [this](int result) { filePicked(result); });
}

void Panel::filePicked(int result)
{
    using Kind = Velk::FileActions::Kind;
    switch (result)
    {
    case 1:
        processor.selectFactoryBank(0);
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
