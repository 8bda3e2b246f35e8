/*
 * Builds the classic panel from Velk::controlDefs. Image rows become pictures, and every other row
 * becomes an ArtControl child. A strip of buttons at y 353 steps through programs, opens the
 * program and bank menus, and starts file actions, which all share the one chooser member. A 50 ms
 * timer keeps the program label current and repaints the scope controls when the morph, the
 * program or any harmonic value moves. The modern-view button shows only when a switch callback
 * was given, and the strip narrows to leave room for it.
 */
#include "editor/VelkPanel.h"

#include "core/Params.h"
#include "core/PluginProcessor.h"
#include "editor/FileActions.h"
#include "editor/ProgramSteps.h"

#include <VelkAssets.h>

#include <cmath>

namespace
{
const juce::Colour background(VelkPanel::backgroundArgb), buttonColour(0xff26282b), buttonText(0xffd0c890);

// An unknown resource name gives an empty image rather than a failure.
juce::Image skinImage(const char* name)
{
    int size = 0;
    const auto* data = VelkAssets::getNamedResource(name, size);
    return data != nullptr ? juce::ImageCache::getFromMemory(data, size) : juce::Image();
}

void drawPictures(juce::Graphics& g, const std::vector<VelkPanel::Picture>& pictures)
{
    // The source rectangle is the image's own top-left w by h, so each picture is drawn at
    // one-to-one scale, cropped to its table rectangle rather than stretched.
    for (const auto& [image, r] : pictures)
        g.drawImage(image, r.getX(), r.getY(), r.getWidth(), r.getHeight(), 0, 0, r.getWidth(),
                    r.getHeight());
}
} // namespace

VelkPanel::VelkPanel(VelkProcessor& p, std::function<void()> modern)
    : processor(p), onModern(std::move(modern))
{
    // The panel's own size, the same width as the editor's classicWidth; the button strip at y 353
    // with height 20 ends just inside it.
    setSize(780, 375);

    // Image rows after the scope row go to overImages, which paintOverChildren draws on top of the
    // controls; earlier ones are painted beneath them.
    bool scopePassed = false;
    for (const auto& row : Velk::controlDefs)
    {
        const juce::String kind(row.kind);
        if (kind == "image")
        {
            (scopePassed ? overImages : underImages)
                .emplace_back(skinImage(row.image), juce::Rectangle<int>(row.x, row.y, row.w, row.h));
            continue;
        }
        addAndMakeVisible(controls.add(new ArtControl(processor, row)));
        // The flag is set only after the scope's own control is added, so only images listed after
        // the scope count as over it.
        if (kind == "scope")
            scopePassed = true;
    }

    for (auto* b : {&prevButton, &nextButton, &patchButton, &loadBankButton, &saveBankButton,
                    &loadPatchButton, &savePatchButton, &modernButton})
    {
        b->setColour(juce::TextButton::buttonColourId, buttonColour);
        b->setColour(juce::TextButton::textColourOffId, buttonText);
        addAndMakeVisible(b);
    }

    prevButton.onClick = [this] { Velk::stepProgram(processor, -1); };
    nextButton.onClick = [this] { Velk::stepProgram(processor, +1); };
    patchButton.onClick = [this] { patchMenu(); };
    loadBankButton.onClick = [this] { loadBank(); };
    saveBankButton.onClick = [this] { saveBank(); };
    loadPatchButton.onClick = [this] { loadPatch(); };
    savePatchButton.onClick = [this] { savePatch(); };
    modernButton.onClick = [this]
    {
        if (onModern)
            onModern();
    };
    // With no callback the button stays hidden, and resized never places it.
    modernButton.setVisible(onModern != nullptr);

    // Runs once now so the patch button has its label before the first paint instead of 50 ms
    // later.
    timerCallback();
    startTimer(50);
}

VelkPanel::~VelkPanel()
{
    stopTimer();
}

void VelkPanel::paint(juce::Graphics& g)
{
    g.fillAll(background);
    drawPictures(g, underImages);
}

void VelkPanel::paintOverChildren(juce::Graphics& g)
{
    drawPictures(g, overImages);
}

void VelkPanel::resized()
{
    // r anchors the right half of the strip. With the modern button, r is 614: Save Patch spans
    // 594 to 672, and Modern panel takes 680 to 776. Without it, r is 718: Save Patch ends at 776,
    // and the patch button widens from 286 to 390.
    const int r = onModern ? 614 : 718;
    prevButton.setBounds(4, 353, 24, 20);
    nextButton.setBounds(30, 353, 24, 20);
    patchButton.setBounds(58, 353, r - 328, 20);
    loadBankButton.setBounds(r - 264, 353, 78, 20);
    saveBankButton.setBounds(r - 184, 353, 78, 20);
    loadPatchButton.setBounds(r - 100, 353, 78, 20);
    savePatchButton.setBounds(r - 20, 353, 78, 20);
    if (onModern)
        modernButton.setBounds(680, 353, 96, 20);
}

juce::String VelkPanel::programLabel() const
{
    const auto bank = "(" + processor.bankName() + ")";
    const int c = processor.getCurrentProgram();
    // The unsigned cast rejects a negative index and one past the end in a single compare; -1
    // becomes a huge value, so only the bank name is shown.
    if ((unsigned)c >= (unsigned)processor.getNumPrograms())
        return bank;
    return juce::String(c + 1) + "  " + processor.getProgramName(c) + "   " + bank;
}

void VelkPanel::timerCallback()
{
    const auto label = programLabel();
    // Text is set only on a change, so the button is not repainted every 50 ms.
    if (label != lastLabel)
    {
        lastLabel = label;
        patchButton.setButtonText(label);
    }

    const float m = processor.liveMorph.load();
    const int program = processor.getCurrentProgram();
    bool harmonicsMoved = false;
    for (size_t k = 0; k < lastHarmonics.size(); ++k)
    {
        // A role with no row (index below zero) reads as 0.
        const int row = Velk::ids()[Velk::Role::harmonicA + (int)k];
        const float v = row >= 0 ? processor.rawValues[row]->load() : 0.0f;
        harmonicsMoved = harmonicsMoved || v != lastHarmonics[k];
        lastHarmonics[k] = v;
    }
    // The -1 starting values make the first pass repaint for any valid program. After that, a
    // morph change of 0.01 or less is ignored.
    if (std::abs(m - lastWaveLevel) > 0.01f || program != lastScopeProgram || harmonicsMoved)
    {
        lastWaveLevel = m;
        lastScopeProgram = program;
        // Only the scope controls are repainted; the other controls repaint through their own
        // parameter links.
        for (auto* c : controls)
            if (c->kind == "scope")
                c->repaint();
    }
}

juce::PopupMenu VelkPanel::programMenu() const
{
    return Velk::programMenu(processor, [this](int i) { return processor.getProgramName(i); });
}

void VelkPanel::programPicked(int result)
{
    Velk::programPicked(processor, result);
}

juce::PopupMenu VelkPanel::bankMenu() const
{
    juce::PopupMenu menu;
    // Item ids 1 and 2 are the results bankPicked tests; the built-in bank is ticked while
    // bankIndex is 0.
    menu.addItem(1, "Built-in bank", true, processor.bankIndex == 0);
    menu.addItem(2, "Load bank file (.fxb)...");
    return menu;
}

void VelkPanel::bankPicked(int result)
{
    // Result 0, a dismissed menu, matches neither id and does nothing.
    if (result == 1)
        Velk::FileActions::chooseBuiltInBank(*this, processor);
    else if (result == 2)
        Velk::FileActions::open(Velk::FileActions::Kind::loadBank, *this, processor, chooser);
}

void VelkPanel::patchMenu()
{
    // The menu drops from the patch button, and the chosen item id goes to programPicked.
    Velk::showMenuFor(*this, programMenu(), juce::PopupMenu::Options().withTargetComponent(&patchButton),
                      [this](int result) { programPicked(result); });
}

void VelkPanel::loadBank()
{
    Velk::showMenuFor(*this, bankMenu(), juce::PopupMenu::Options().withTargetComponent(&loadBankButton),
                      [this](int result) { bankPicked(result); });
}

void VelkPanel::saveBank()
{
    Velk::FileActions::open(Velk::FileActions::Kind::saveBank, *this, processor, chooser);
}

void VelkPanel::loadPatch()
{
    Velk::FileActions::open(Velk::FileActions::Kind::loadPatch, *this, processor, chooser);
}

void VelkPanel::savePatch()
{
    Velk::FileActions::open(Velk::FileActions::Kind::savePatch, *this, processor, chooser);
}
