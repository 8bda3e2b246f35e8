// The modern view: a vector-drawn 1280 x 888 panel that edits all 82
// parameters. The editor scales it, so every child keeps the place it was
// given when it was made.
#pragma once

#include "editor/WindowEvents.h"
#include "modern/Buttons.h"
#include "modern/Display.h"
#include "modern/Keys.h"
#include "randomise/Character.h"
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
    static constexpr juce::uint32 backgroundArgb = 0xFF0B0D10u;
    // The free corner right of the keyboard, where the editor's resize grip
    // goes: no control lies there.
    inline static const juce::Rectangle<int> gripArea{1264, 872, 16, 16};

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
    // The top bar's label of the current program: its number and name.
    juce::String programLabel() const;
    // The program menu and the file menu: built, shown, and their results.
    juce::PopupMenu programMenu() const;
    void patchMenu();
    juce::PopupMenu fileItems() const;
    // Opens at `clicked`, the area of the action that asked for it; without
    // one, at the "Files..." action.
    void fileMenu(juce::Rectangle<int> clicked);
    void fileMenu();
    void filePicked(int result);
    // Where a menu opens: at `clicked`, in the panel's pixels.
    juce::PopupMenu::Options menuOptions(juce::Rectangle<int> clicked);

    // The random menu, what its results do, and the one road every random
    // change takes: the earlier sound onto the history, the result into the
    // current program. The generator runs the randomiser.
    using Generator = std::function<Velk::Randomise::Result()>;
    // What a random menu item asks of the randomiser.
    struct RandomRequest
    {
        enum class Call
        {
            none, // the item makes no patch
            generate,
            crossbreed,
            vary
        };
        Call call = Call::none;
        Velk::Randomise::Character character = Velk::Randomise::Character::Any; // generate
        int parts = 0;                                                          // generate: the parts mask
        float amount = 0.0f;                                                    // vary
        bool keepName = true;
    };
    static RandomRequest requestFor(int id);
    juce::PopupMenu randomItems() const;
    void randomMenu();
    void randomPicked(int result);
    // The "Vary" action: a medium variation that keeps the program's name.
    void vary();
    void randomise(const Generator& generator, bool keepName);
    void undoRandom();
    // Makes the random changes repeat from here on, from a user's seed mixed
    // as the tools mix theirs; `random` is otherwise seeded at random.
    void seedRandom(juce::int64 seed);
    // The 82 live plain values in table order.
    std::vector<float> liveValues() const;

    // The three copy actions of the Harmonics card.
    void copyAToB();
    void copyBToA();
    void swapAB();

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
    // The screen under a closed chooser, alert or menu is painted again at once.
    Velk::WindowEvents::Watch windowEvents;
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

    // The randomiser call behind a random menu item, from a snapshot taken
    // now; empty for an item that makes no patch.
    Generator generatorFor(int id, bool& keepName);
    // Shows the wait cursor and randomises on the next message-loop pass.
    void randomiseSoon(Generator generator, bool keepName);

    // A display drawn by `draw`, repainted on every tick.
    Display* display(juce::Rectangle<int> bounds, Display::Draw draw);
    // A knob on the parameter of `role`, in `colour`.
    juce::Component* knob(int x, int y, int role, const char* caption, juce::Colour colour);
    // The plain value of a role's parameter; 0 for a role without a row.
    float value(int role) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Panel)
};
} // namespace Modern
