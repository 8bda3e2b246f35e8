// What the X server shows of the editor under a real window manager (openbox)
// once a chooser, alert or menu over it closes with the pointer outside the
// editor's window: the view, whole again, without the pointer's help; and a
// random change's work starts only once the closed random menu is off the screen.
#include "GuiHarness.h"
#include "RealWm.h"

#include "core/PluginProcessor.h"
#include "editor/Alerts.h"
#include "editor/VelkEditor.h"
#include "editor/VelkPanel.h"
#include "modern/Panel.h"
#include "modern/TopBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait ends on what it waits for, within a bound generous for a busy
// machine, where one look at the screen can take half a second: a right end
// comes well within it, a wrong one (a stale picture) never.
constexpr auto patience = 30s;

// Runs the message loop until `done`, for at most `bound`; true when `done`.
bool loopUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    while (!done())
    {
        if (Clock::now() > end)
            return false;
        GuiHarness::pump();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Waits for `done` without running the message loop.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto end = Clock::now() + bound;
    while (!done())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

RealWm::Handle handleOf(juce::Component& c)
{
    return (RealWm::Handle)(juce::pointer_sized_int)c.getWindowHandle();
}

juce::Button* findButton(juce::Component& in, const juce::String& text)
{
    for (auto* c : in.getChildren())
    {
        if (auto* b = dynamic_cast<juce::Button*>(c); b != nullptr && b->getButtonText() == text)
            return b;
        if (auto* found = findButton(*c, text))
            return found;
    }
    return nullptr;
}

// The standalone program's window: the editor in a framework window at the
// screen's top left, with openbox's frame around it.
struct Screen
{
    VelkProcessor processor;
    VelkEditor* editor = nullptr;
    std::unique_ptr<juce::DocumentWindow> window;

    bool focused = false;

    explicit Screen(bool classic)
    {
        processor.classicView.store(classic);
        editor = new VelkEditor(processor);
        window = std::make_unique<juce::DocumentWindow>("Velk", juce::Colours::black,
                                                        juce::DocumentWindow::closeButton);
        window->setContentOwned(editor, true);
        window->setTopLeftPosition(40, 40);
        window->setVisible(true);
        window->toFront(true);
        // Menus close at once while no window of the program has the focus;
        // when openbox does not give it, a click on the title does.
        const auto hasFocus = [] { return juce::Process::isForegroundProcess(); };
        focused = loopUntil(hasFocus, 2000ms);
        if (!focused)
        {
            const auto title = window->getScreenBounds().removeFromTop(10).getCentre();
            RealWm::movePointer(title.x, title.y);
            RealWm::click();
            focused = loopUntil(hasFocus, patience);
        }
    }
    ~Screen()
    {
        window.reset();
        GuiHarness::pump();
    }

    // The editor's area in its window's pixels.
    juce::Rectangle<int> editorArea() const { return window->getLocalArea(editor, editor->getLocalBounds()); }

    // The share of `area` (the editor's pixels) that the server shows
    // otherwise than `painted` has it; what it shows goes to `seen`.
    double wrongShare(const juce::Image& painted, juce::Rectangle<int> area, juce::Image* seen = nullptr)
    {
        area = area.getIntersection(editor->getLocalBounds());
        const auto shown = RealWm::shownPixels(handleOf(*window), area + editorArea().getPosition());
        if (seen != nullptr)
            *seen = shown;
        if (!shown.isValid() || area.isEmpty())
            return 1.0;
        const juce::Image::BitmapData a(shown, juce::Image::BitmapData::readOnly),
            b(painted, juce::Image::BitmapData::readOnly);
        int wrong = 0;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                wrong += GuiHarness::closeTo(a.getPixelColour(x, y),
                                             b.getPixelColour(x + area.getX(), y + area.getY()), 10)
                             ? 0
                             : 1;
        return (double)wrong / (double)(area.getWidth() * area.getHeight());
    }
    double wrongShare() { return wrongShare(GuiHarness::paint(*editor), editor->getLocalBounds()); }
    // Runs the message loop until the server shows the editor as it paints.
    bool becomesWhole()
    {
        return loopUntil([&] { return wrongShare() < 0.001; }, patience);
    }

    // The modal window that `open` shows, once the screen shows it over the editor.
    juce::Component* show(const std::function<void()>& open)
    {
        open();
        auto* modal = juce::ModalComponentManager::getInstance();
        if (!loopUntil([&] { return modal->getNumModalComponents() > 0; }, patience))
            return nullptr;
        auto* shown = modal->getModalComponent(0);
        const auto over = editor->getLocalArea(nullptr, shown->getScreenBounds());
        return loopUntil([&] { return wrongShare(GuiHarness::paint(*editor), over) > 0.2; }, patience)
                   ? shown
                   : nullptr;
    }
};

// Writes what the server showed and what the editor paints beside the test
// program, for a look at a failure; says where.
juce::String keepPictures(const juce::String& name, const juce::Image& shown, const juce::Image& painted)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("stale-pictures");
    folder.createDirectory();
    for (const auto& [suffix, image] : {std::pair{"-shown.png", shown}, std::pair{"-painted.png", painted}})
    {
        const auto file = folder.getChildFile(name + suffix);
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (image.isValid() && out.openedOk())
            juce::PNGImageFormat().writeImageToStream(image, out);
    }
    return " (the screen and the editor's own picture: " + folder.getChildFile(name).getFullPathName() +
           "-*.png)";
}

struct Closing
{
    const char* what;
    bool classic; // the view it opens over
    std::function<void(juce::Component& view)> open;
    enum
    {
        clickedOutside, // a click on `button`, which lies outside the editor's window
        pressed,        // `button` pressed, the pointer staying outside
        dismissed
    } how;
    const char* button;
};

void savePatch(juce::Component& view)
{
    dynamic_cast<VelkPanel&>(view).savePatch();
}

void warn(juce::Component&)
{
    Velk::Alerts::reporter().warn("The folder does not exist.");
}

void programMenu(juce::Component& view)
{
    dynamic_cast<Modern::Panel&>(view).patchMenu();
}
} // namespace

TEST(StalePictures, TheViewIsWholeAgainOnceAChooserAlertOrMenuCloses)
{
    const Closing cases[] = {
        {"Save Patch's chooser, cancelled", true, savePatch, Closing::clickedOutside, "Cancel"},
        // A click's own events keep the framework reading its connection while
        // the manager answers; a press (as from the keyboard) does not.
        {"Save Patch's chooser, cancelled with a press", true, savePatch, Closing::pressed, "Cancel"},
        {"a warning, read", true, warn, Closing::pressed, "OK"},
        {"the program menu, dismissed", false, programMenu, Closing::dismissed, nullptr},
    };
    // What arrives on the connection later can hide the fault: each case runs
    // three times, until a round fails (a stale picture waits the whole bound).
    for (int round = 0; round < 3 && !HasFailure(); ++round)
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const auto& c = cases[i];
            SCOPED_TRACE(c.what);
            Screen screen(c.classic);
            ASSERT_TRUE(RealWm::managed()) << "no window manager: run under run_xvfb.sh --openbox";
            ASSERT_TRUE(screen.focused) << "the window never had the focus";
            ASSERT_TRUE(screen.becomesWhole()) << "the editor never showed";
            RealWm::movePointer(1590, 1190);
            juce::Component::SafePointer<juce::Component> shown =
                screen.show([&] { c.open(*screen.editor->view); });
            ASSERT_NE(shown.getComponent(), nullptr) << "nothing showed over the editor";
            if (c.how == Closing::clickedOutside)
            {
                // Without zenity or kdialog the framework shows its own chooser.
                ASSERT_NE(dynamic_cast<juce::FileChooserDialogBox*>(shown.getComponent()), nullptr);
            }
            const auto frame = RealWm::topWindow(handleOf(*shown));

            if (c.how == Closing::dismissed)
                shown->exitModalState(0);
            else
            {
                auto* button = findButton(*shown, c.button);
                ASSERT_NE(button, nullptr);
                const auto at = button->getScreenBounds().getCentre();
                if (c.how == Closing::pressed)
                    button->triggerClick();
                else
                {
                    ASSERT_FALSE(screen.window->getScreenBounds().contains(at))
                        << "the pointer would end inside";
                    RealWm::movePointer(at.x, at.y);
                    RealWm::click();
                }
            }
            ASSERT_TRUE(loopUntil([&] { return shown == nullptr; }, patience)) << "it did not close";

            // The manager takes the frame away a little later, and the server
            // then asks the editor's window to paint what that uncovered. A query
            // on the framework's connection meanwhile (the tooltips make one
            // every 123 ms) reads that request into the X library's queue. The
            // first query sends what the framework still holds back (its window
            // raised again), so that the manager's answers to it come before the
            // second.
            (void)juce::Desktop::getMousePosition();
            ASSERT_TRUE(waitUntil([&] { return !RealWm::onScreen(frame); }, patience));
            ASSERT_TRUE(RealWm::managerCaughtUp());
            (void)juce::Desktop::getMousePosition();

            if (!screen.becomesWhole())
            {
                juce::Image seen;
                const auto painted = GuiHarness::paint(*screen.editor);
                ADD_FAILURE() << screen.wrongShare(painted, screen.editor->getLocalBounds(), &seen) * 100.0
                              << "% of the editor shows something else"
                              << keepPictures("round" + juce::String(round + 1) + "-case" +
                                                  juce::String(i + 1),
                                              seen, painted);
            }
        }
}

TEST(StalePictures, ARandomChangeStartsOnceTheMenuIsOffTheScreen)
{
    Screen screen(false);
    ASSERT_TRUE(RealWm::managed()) << "no window manager: run under run_xvfb.sh --openbox";
    ASSERT_TRUE(screen.focused) << "the window never had the focus";
    auto* panel = dynamic_cast<Modern::Panel*>(screen.editor->view.get());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(screen.becomesWhole()) << "the editor never showed";
    const auto before = GuiHarness::paint(*screen.editor);

    RealWm::movePointer(1590, 1190);
    auto* menu = screen.show([&] { panel->randomMenu(); });
    ASSERT_NE(menu, nullptr) << "no menu showed";
    const auto menuArea = screen.editor->getLocalArea(nullptr, menu->getScreenBounds());

    // What the screen shows under the menu when the random values start to arrive.
    struct FirstChange : juce::AudioProcessorListener
    {
        std::function<void()> seen;
        bool called = false;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
        {
            if (!std::exchange(called, true))
                seen();
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    } change;
    std::optional<double> wrong;
    juce::Image shownThen;
    change.seen = [&] { wrong = screen.wrongShare(before, menuArea, &shownThen); };
    screen.processor.addListener(&change);
    menu->exitModalState(5); // a new "Bass" patch

    const bool changed = loopUntil([&] { return wrong.has_value(); }, patience);
    screen.processor.removeListener(&change);
    ASSERT_TRUE(changed) << "no random change";
    EXPECT_LT(*wrong, 0.001) << *wrong * 100.0 << "% of the menu's area still shows the menu"
                             << keepPictures(
                                    "random-menu", shownThen,
                                    before.getClippedImage(menuArea.getIntersection(before.getBounds())));
}
