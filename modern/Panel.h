// The modern view: a vector-drawn 1280 x 888 panel that edits all 82
// parameters. The editor scales it, so every child keeps the place it was
// given when it was made.
#pragma once

#include "modern/Buttons.h"
#include "modern/Display.h"
#include "modern/Keys.h"
#include "randomise/Options.h"
#include "randomise/Result.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class VelkProcessor;

namespace Modern
{
class Harmonics;
class Knob;
class WavePad;

class Panel : public juce::Component, private juce::Timer
{
public:
    static constexpr int width = 1280, height = 888;

    Panel(VelkProcessor& processor, std::function<void()> onClassic);
    ~Panel() override;

    void paint(juce::Graphics&) override;

    struct Card
    {
        juce::Rectangle<float> bounds;
        juce::String title;
        juce::String subtitle;
        juce::Colour accent;
    };

    // How the current program was just before a random change.
    struct Earlier
    {
        std::vector<float> values;
        juce::String name;
        float trim = 1.0f;
        int program = 0;
    };

    void card(juce::Rectangle<int> bounds, const juce::String& title, juce::Colour accent,
              const juce::String& subtitle = {});

    // Makes a child that the panel owns, places it and shows it above the
    // children made before it. Knobs and wave pads have fixed sizes.
    template <typename T, typename... Args> T* make(juce::Rectangle<int> bounds, Args&&... args)
    {
        auto* child = new T(std::forward<Args>(args)...);
        children.add(child);
        child->setBounds(placed<T>(bounds));
        addAndMakeVisible(child);
        return child;
    }

    // The Filter card's page: 0 Main, 1 Line A, 2 Line B.
    void showFilterPage(int page);
    // The three copy actions of the Harmonics card.
    void copyAToB();
    void copyBToA();
    void swapAB();

    // The top bar's menus, each opened at the action clicked. Every menu is
    // built by a function of its own and its result handled by another, which
    // the menu calls later and only while the panel exists.
    void patchMenu();
    void fileMenu(juce::Rectangle<int> clicked);
    void randomMenu();
    juce::PopupMenu::Options menuOptions(juce::Rectangle<int> clicked);
    juce::PopupMenu programItems() const;
    juce::PopupMenu fileItems() const;
    juce::PopupMenu randomItems() const;
    void programPicked(int result);
    void filePicked(int result);
    void randomPicked(int result);

    // Random changes. randomise shows the wait cursor and runs `generator` one
    // message-loop pass later, so the cursor is on screen while it works; the
    // result then goes into the current program with an undo entry.
    using Generator = std::function<Velk::Randomise::Result()>;
    static constexpr size_t historyLimit = 30;
    void randomise(Generator generator, bool keepName);
    void takeRandom(const Velk::Randomise::Result& result, bool keepName);
    void vary();
    void undo();
    // The 82 live plain values, in table order.
    std::vector<float> liveValues() const;

    Harmonics* harmonics = nullptr;
    WavePad* padA = nullptr;
    WavePad* padB = nullptr;
    std::vector<Earlier> history;
    juce::Random random;
    Velk::Randomise::Options options;
    VelkProcessor& processor;
    std::function<void()> onClassic;
    std::vector<Card> cards;
    juce::OwnedArray<juce::Component> children;
    std::vector<Display*> live;
    std::unique_ptr<Keys> keys;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::TooltipWindow tooltips{this, 600};
    float lastLevel = -1.0f;
    int lastProgram = -1;
    juce::String lastNames; // the bank's and the current program's names at the last tick
    int filterPage = 0;
    std::array<std::vector<juce::Component*>, 3> filterPages;

    void timerCallback() override;

private:
    template <typename T> static juce::Rectangle<int> placed(juce::Rectangle<int> bounds)
    {
        if constexpr (std::is_same_v<T, Knob>)
            return bounds.withSize(52, 66);
        else if constexpr (std::is_same_v<T, WavePad>)
            return bounds.withSize(276, 110);
        else
            return bounds;
    }

    // The build steps, in the order the constructor runs them.
    void buildTopBar();
    void buildHarmonics();
    void buildWave();
    void buildEnvelopes();
    void buildModulationAndEffects();

    // A display drawn by `draw`, repainted on every tick.
    Display* display(juce::Rectangle<int> bounds, Display::Draw draw);
    // A knob on the parameter of `role`, in `colour`.
    juce::Component* knob(int x, int y, int role, const char* caption, juce::Colour colour);
    // The plain value of a role's parameter; 0 for a role without a row.
    float value(int role) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Panel)
};
} // namespace Modern
