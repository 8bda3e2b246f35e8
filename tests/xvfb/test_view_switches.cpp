// Switching views in a window like the standalone program's, under a window
// manager that carries out resize requests late: quick switches, switches
// right after a resize, and a resize from the manager itself must each end
// with the window at the shown view's own size, on the screen.
#include "GuiHarness.h"
#include "LaggingWm.h"

#include "core/PluginProcessor.h"
#include "editor/VelkEditor.h"
#include "editor/VelkPanel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

namespace juce
{
// Sizes in failure messages as "w, h".
inline void PrintTo(const Point<int>& p, std::ostream* out)
{
    *out << p.toString();
}
} // namespace juce

namespace
{
using namespace std::chrono_literals;

// The standalone wrapper's arrangement: the holder follows the editor's size
// and hands its own size, when the window changes it, to the editor constrained.
struct Holder : juce::Component, juce::ComponentListener
{
    explicit Holder(VelkEditor* e) : editor(e)
    {
        editor->addComponentListener(this);
        addAndMakeVisible(*editor);
        componentMovedOrResized(*editor, false, true);
    }
    ~Holder() override { editor->removeComponentListener(this); }

    void resized() override
    {
        if (!following)
            editor->setBoundsConstrained(getLocalBounds());
    }
    void componentMovedOrResized(juce::Component&, bool, bool) override
    {
        const juce::ScopedValueSetter<bool> scope(following, true);
        setSize(editor->getWidth(), editor->getHeight());
    }

    std::unique_ptr<VelkEditor> editor;
    bool following = false;
};

struct Window : juce::DocumentWindow
{
    explicit Window(VelkEditor* editor)
        : juce::DocumentWindow("Velk", juce::Colours::black,
                               juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    {
        holder = new Holder(editor);
        setContentOwned(holder, true);
        setResizable(true, false);
        setTopLeftPosition(40, 40);
        setVisible(true);
    }
    Holder* holder;
};

// Runs the message loop for a while.
void run(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
    {
        GuiHarness::pump();
        std::this_thread::sleep_for(1ms);
    }
}

// Runs the message loop until `done` holds, three looks in a row with nothing
// left for the manager to do; false when that has not come within a bound
// generous enough for a busy machine (a wrong end never comes).
bool settleUntil(LaggingWm& wm, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + 30s;
    for (int steady = 0; steady < 3;)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        run(20ms);
        steady = wm.idle() && done() ? steady + 1 : 0;
    }
    return true;
}

struct Fixture
{
    LaggingWm wm{40ms};
    VelkProcessor processor;
    std::unique_ptr<Window> window;
    VelkEditor* editor = nullptr;
    LaggingWm::Handle handle = 0;
    juce::Point<int> frame; // what the window adds to the editor's size

    Fixture()
    {
        processor.classicView.store(false);
        editor = new VelkEditor(processor);
        editor->keepOnScreen = true;
        window = std::make_unique<Window>(editor);
        handle = (LaggingWm::Handle)(juce::pointer_sized_int)window->getWindowHandle();
        settle();
        frame = {window->getWidth() - editor->getWidth(), window->getHeight() - editor->getHeight()};
    }
    ~Fixture()
    {
        settle();
        window.reset();
        run(100ms);
    }

    // The window's size on the screen, as the server has it.
    std::optional<juce::Point<int>> shownSize()
    {
        const auto shown = wm.geometry(handle);
        if (!shown.has_value())
            return std::nullopt;
        return juce::Point<int>(shown->width, shown->height);
    }

    // Runs the message loop until the manager has carried out what the
    // program asked and the program agrees with the window's size.
    bool settle()
    {
        return settleUntil(
            wm, [&] { return shownSize() == juce::Point<int>(window->getWidth(), window->getHeight()); });
    }

    void expectDefaultSize(const char* when)
    {
        SCOPED_TRACE(when);
        const bool classic = processor.classicView.load();
        const juce::Point<int> size = classic ? juce::Point<int>(780, 375) : juce::Point<int>(1120, 777);
        settleUntil(wm,
                    [&] {
                        return juce::Point<int>(editor->getWidth(), editor->getHeight()) == size &&
                               shownSize() == size + frame;
                    });
        EXPECT_EQ(dynamic_cast<VelkPanel*>(editor->view.get()) != nullptr, classic);
        EXPECT_EQ(juce::Point<int>(editor->getWidth(), editor->getHeight()), size);
        const auto shown = shownSize();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(*shown, size + frame);
    }
};
} // namespace

TEST(ViewSwitches, QuickSwitchesEndAtTheViewsOwnSize)
{
    Fixture f;
    ASSERT_TRUE(f.wm.started());
    f.expectDefaultSize("opened");
    const auto place = f.wm.geometry(f.handle);
    const std::chrono::milliseconds gaps[] = {0ms, 5ms, 15ms, 30ms, 60ms};
    for (int round = 0; round < 6; ++round)
    {
        for (int i = 0; i < 5; ++i)
        {
            f.editor->showView(!f.processor.classicView.load());
            run(gaps[(round + i) % 5]);
        }
        f.expectDefaultSize("after a burst of switches");
        const auto now = f.wm.geometry(f.handle);
        ASSERT_TRUE(now.has_value() && place.has_value());
        EXPECT_EQ(juce::Point<int>(now->x, now->y), juce::Point<int>(place->x, place->y))
            << "the window moved";
    }
}

TEST(ViewSwitches, ASwitchRightAfterAResizeEndsAtTheViewsOwnSize)
{
    Fixture f;
    ASSERT_TRUE(f.wm.started());
    for (int round = 0; round < 6; ++round)
    {
        // A drag of the editor's corner, then a switch before the manager caught up.
        auto* corner = f.editor->getConstrainer();
        corner->resizeStart();
        corner->setBoundsForComponent(f.editor, f.editor->getLocalBounds() * (1.1f + 0.1f * (float)round),
                                      false, false, true, true);
        corner->resizeEnd();
        run(std::chrono::milliseconds(10 * round));
        f.editor->showView(!f.processor.classicView.load());
        f.expectDefaultSize("after a resize and a switch");

        // The manager resizes the window, and the view switches while it catches up.
        f.wm.resize(f.handle, 900 + 60 * round, 500 + 40 * round);
        run(std::chrono::milliseconds(20 * round));
        f.editor->showView(!f.processor.classicView.load());
        f.expectDefaultSize("after the manager's resize and a switch");
    }
}

// The manager asks for more than the screen has (the server's screen is
// 1600 x 1200): the window stays inside it, and the view fits the editor.
TEST(ViewSwitches, TheWindowStaysOnTheScreen)
{
    Fixture f;
    ASSERT_TRUE(f.wm.started());
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    for (const auto asked :
         {juce::Point<int>(1700, 1300), juce::Point<int>(1590, 1190), juce::Point<int>(2400, 700)})
    {
        SCOPED_TRACE(asked.toString());
        f.wm.resize(f.handle, asked.x, asked.y);
        // The manager's resize, and the program's answer to it.
        settleUntil(f.wm,
                    [&]
                    {
                        return f.shownSize() ==
                                   juce::Point<int>(f.editor->getWidth(), f.editor->getHeight()) + f.frame &&
                               f.shownSize() == juce::Point<int>(f.window->getWidth(), f.window->getHeight());
                    });
        const auto shown = f.wm.geometry(f.handle);
        ASSERT_TRUE(shown.has_value());
        EXPECT_LE((int)shown->width, screen.getWidth());
        EXPECT_LE((int)shown->height, screen.getHeight());
        EXPECT_EQ(juce::Point<int>(shown->width, shown->height),
                  juce::Point<int>(f.editor->getWidth(), f.editor->getHeight()) + f.frame);
        const auto r =
            f.editor->getLocalArea(f.editor->view.get(), f.editor->view->getLocalBounds().toFloat());
        EXPECT_TRUE(f.editor->getLocalBounds().toFloat().expanded(0.01f).contains(r)) << r.toString();
        f.editor->showView(!f.processor.classicView.load());
        f.expectDefaultSize("after a switch");
    }
}
