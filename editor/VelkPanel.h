// The classic view: the image-skinned panel built from the control table, with
// a strip of program and file buttons below the artwork.
#pragma once

#include "editor/ArtControl.h"
#include "editor/WindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class VelkProcessor;

class VelkPanel : public juce::Component, private juce::Timer
{
public:
    // `onModern` switches to the modern view; when empty, its button is hidden.
    VelkPanel(VelkProcessor& processor, std::function<void()> onModern);
    static constexpr juce::uint32 backgroundArgb = 0xff111213;
    // Where the editor's resize grip goes: the artwork's free bottom right
    // corner, just above "Modern panel", since the button strip reaches the
    // panel's own corner.
    inline static const juce::Rectangle<int> gripArea{762, 333, 18, 18};
    ~VelkPanel() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The label of the current program: number, name and bank.
    juce::String programLabel() const;

    // The program menu and the "Load Bank" menu, and what their results do.
    juce::PopupMenu programMenu() const;
    void programPicked(int result);
    juce::PopupMenu bankMenu() const;
    void bankPicked(int result);

    // The button actions.
    void patchMenu();
    void loadBank();
    void saveBank();
    void loadPatch();
    void savePatch();

    using Picture = std::pair<juce::Image, juce::Rectangle<int>>;

    juce::OwnedArray<ArtControl> controls;
    VelkProcessor& processor;
    std::vector<Picture> underImages;
    std::vector<Picture> overImages;
    juce::TextButton prevButton{"<"};
    juce::TextButton nextButton{">"};
    juce::TextButton patchButton;
    juce::TextButton loadBankButton{"Load Bank"};
    juce::TextButton saveBankButton{"Save Bank"};
    juce::TextButton loadPatchButton{"Load Patch"};
    juce::TextButton savePatchButton{"Save Patch"};
    juce::TextButton modernButton{"Modern panel"};
    std::function<void()> onModern;
    juce::String lastLabel;
    float lastWaveLevel = -1.0f;
    // What the scope showed at its last repaint besides the morph: the
    // program and the 32 harmonic values, so it follows them with no note.
    int lastScopeProgram = -1;
    std::array<float, 32> lastHarmonics{};
    std::unique_ptr<juce::FileChooser> chooser;
    juce::TooltipWindow tooltips{this, 600};
    // The screen under a closed chooser, alert or menu is painted again at once.
    Velk::WindowEvents::Watch windowEvents;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelkPanel)
};
