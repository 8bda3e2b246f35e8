// Drags of the editor's corner and of the standalone window's edges: from any
// starting size the dragged corner follows the pointer, the size keeps the
// shape it started with and the view stays within half and twice its own size.
// A size the host or window gives meanwhile is taken as it is.
#include "GuiHarness.h"
#include "core/PluginProcessor.h"
#include "editor/VelkEditor.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
struct Zone
{
    const char* name;
    bool top, left, bottom, right;
};

const Zone zones[] = {{"bottom right", false, false, true, true}, {"top left", true, true, false, false},
                      {"top right", true, false, false, true},    {"bottom left", false, true, true, false},
                      {"right", false, false, false, true},       {"bottom", false, false, true, false},
                      {"left", false, true, false, false},        {"top", true, false, false, false}};

struct Start
{
    bool classic;
    juce::Point<int> size;
};

// The views' default sizes, sizes a window manager or host left, and sizes
// outside the view's limits on one axis.
const Start starts[] = {{true, {780, 375}},    {true, {1000, 1000}}, {true, {1560, 750}},
                        {true, {400, 900}},    {true, {1500, 300}},  {false, {1120, 777}},
                        {false, {1000, 1000}}, {false, {2400, 700}}, {false, {700, 1400}}};

const juce::Point<int> drags[] = {{100, 100}, {-100, -100}, {100, -40},
                                  {-60, 30},  {3000, 3000}, {-3000, -3000}};

juce::Point<int> viewSize(bool classic)
{
    return classic ? juce::Point<int>(780, 375) : juce::Point<int>(1280, 888);
}

double scaleOf(juce::Point<int> view, juce::Rectangle<int> r)
{
    return juce::jmin((double)r.getWidth() / view.x, (double)r.getHeight() / view.y);
}

// The rectangle the pointer asks for: the held edges moved by `by`.
juce::Rectangle<int> pulled(juce::Rectangle<int> r, const Zone& z, juce::Point<int> by)
{
    if (z.left)
        r.setLeft(r.getX() + by.x);
    if (z.right)
        r.setRight(r.getRight() + by.x);
    if (z.top)
        r.setTop(r.getY() + by.y);
    if (z.bottom)
        r.setBottom(r.getBottom() + by.y);
    return r;
}

// What a drag of `z` by `by` from `start` must give: `got`.
void expectFollows(const Start& s, juce::Rectangle<int> start, const Zone& z, juce::Point<int> by,
                   juce::Rectangle<int> got)
{
    const auto view = viewSize(s.classic);
    const auto target = pulled(start, z, by);

    // The shape it started with, to the pixel.
    EXPECT_LE(std::abs((juce::int64)got.getHeight() * start.getWidth() -
                       (juce::int64)got.getWidth() * start.getHeight()),
              (juce::int64)juce::jmax(start.getWidth(), start.getHeight()))
        << got.toString();

    // The view within its limits, or, from outside them, no further out.
    const double s0 = scaleOf(view, start), s1 = scaleOf(view, got);
    const double lowest = juce::jmin(0.5, s0), highest = juce::jmax(2.0, s0);
    EXPECT_GE(s1, lowest - 0.005) << got.toString();
    EXPECT_LE(s1, highest + 0.005) << got.toString();
    const bool atLimit = std::abs(s1 - lowest) < 0.005 || std::abs(s1 - highest) < 0.005;

    // The edges the pointer does not hold stay where they were.
    EXPECT_TRUE(!z.left || got.getRight() == start.getRight()) << got.toString();
    EXPECT_TRUE(!z.right || got.getX() == start.getX()) << got.toString();
    EXPECT_TRUE(!z.top || got.getBottom() == start.getBottom()) << got.toString();
    EXPECT_TRUE(!z.bottom || got.getY() == start.getY()) << got.toString();

    // The held edge under the pointer: at a corner on the axis the pointer
    // moved further on. Only a limit stops it short.
    const int dx = z.left ? got.getX() - target.getX() : got.getRight() - target.getRight();
    const int dy = z.top ? got.getY() - target.getY() : got.getBottom() - target.getBottom();
    const bool across = z.left || z.right, along = z.top || z.bottom;
    if (atLimit)
        return;
    if (across && along)
    {
        const double kx = (double)target.getWidth() / start.getWidth();
        const double ky = (double)target.getHeight() / start.getHeight();
        EXPECT_LE(std::abs(std::abs(kx - 1.0) >= std::abs(ky - 1.0) ? dx : dy), 1)
            << got.toString() << " for " << target.toString();
    }
    else if (across)
        EXPECT_LE(std::abs(dx), 1) << got.toString() << " for " << target.toString();
    else
        EXPECT_LE(std::abs(dy), 1) << got.toString() << " for " << target.toString();
}

// A host that answers each new size of the editor at once with that size,
// through the constrainer, as the framework's LV2 wrapper does.
struct EchoingHost : juce::ComponentListener
{
    explicit EchoingHost(juce::AudioProcessorEditor& e) : editor(e) { editor.addComponentListener(this); }
    ~EchoingHost() override { editor.removeComponentListener(this); }
    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
    {
        if (!wasResized || answering)
            return;
        const juce::ScopedValueSetter<bool> scope(answering, true);
        editor.setBoundsConstrained(editor.getBounds());
    }
    juce::AudioProcessorEditor& editor;
    bool answering = false;
};

// The editor's resize corner, as the mouse reaches it.
juce::Component* cornerOf(VelkEditor& editor)
{
    for (auto* c : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*>(c) != nullptr)
            return c;
    return nullptr;
}
} // namespace

// The standalone window's constrainer asks the editor's on each step of a
// drag of the window's border, with the window's own bounds.
TEST(EditorDrags, AWindowBorderDragFollowsThePointerFromAnySize)
{
    for (const auto& s : starts)
        for (const auto& z : zones)
            for (const auto by : drags)
            {
                SCOPED_TRACE(juce::String(s.classic ? "classic " : "modern ") + s.size.toString() + " " +
                             z.name + " by " + by.toString());
                VelkProcessor p;
                p.classicView.store(s.classic);
                VelkEditor editor(p);
                editor.setBounds(0, 0, s.size.x, s.size.y);
                auto* c = editor.getConstrainer();
                const juce::Rectangle<int> start(300, 200, s.size.x, s.size.y);
                auto now = start;
                for (int step = 1; step <= 4; ++step)
                {
                    auto next = pulled(start, z, by * step / 4);
                    c->checkBounds(next, now, {0, 0, 8000, 8000}, z.top, z.left, z.bottom, z.right);
                    now = next;
                }
                expectFollows(s, start, z, by, now);
            }
}

TEST(EditorDrags, TheEditorsCornerFollowsThePointerFromAnySize)
{
    for (const auto& s : starts)
        for (const auto by : drags)
            for (const bool echo : {false, true})
            {
                SCOPED_TRACE(juce::String(s.classic ? "classic " : "modern ") + s.size.toString() + " by " +
                             by.toString() + (echo ? " answered" : ""));
                VelkProcessor p;
                p.classicView.store(s.classic);
                VelkEditor editor(p);
                std::optional<EchoingHost> host;
                if (echo)
                    host.emplace(editor);
                editor.setBounds(0, 0, s.size.x, s.size.y); // as a host leaves it
                ASSERT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, s.size.x, s.size.y));
                auto* corner = cornerOf(editor);
                ASSERT_NE(corner, nullptr);
                const juce::Point<float> down(8.0f, 8.0f);
                corner->mouseDown(GuiHarness::mouseAt(*corner, down, down));
                for (int step = 1; step <= 4; ++step)
                    corner->mouseDrag(GuiHarness::mouseAt(*corner, down + (by * step / 4).toFloat(), down,
                                                          juce::ModifierKeys::leftButtonModifier, 1, true));
                corner->mouseUp(GuiHarness::mouseAt(*corner, down + by.toFloat(), down,
                                                    juce::ModifierKeys::noModifiers, 1, true));
                expectFollows(s, {0, 0, s.size.x, s.size.y}, zones[0], by, editor.getBounds());
            }
}

// The drags the user tried, and what they give: no jump to a limit.
TEST(EditorDrags, DragsFromOddSizesEndNearThePointer)
{
    struct Case
    {
        bool classic;
        juce::Point<int> start;
        int zone; // in zones[]
        juce::Point<int> by;
        juce::Point<int> size;
    };
    const Case cases[] = {
        {true, {1000, 1000}, 1, {-100, -100}, {1100, 1100}},  // top left, out
        {true, {992, 966}, 1, {-100, -100}, {1095, 1066}},    // a 1000 x 1000 window less its frame
        {true, {1000, 1000}, 0, {-100, -100}, {900, 900}},    // bottom right, in
        {true, {1000, 1000}, 0, {-100, 0}, {900, 900}},       // sideways only
        {true, {780, 375}, 0, {100, 0}, {880, 423}},          // from the view's own ratio
        {true, {780, 375}, 0, {100, 100}, {988, 475}},        // the axis moved further leads
        {true, {780, 375}, 1, {-2000, -2000}, {1560, 750}},   // up to twice the view
        {false, {1120, 777}, 0, {-2000, -2000}, {640, 444}},  // down to half the view
        {false, {3000, 3000}, 0, {500, 500}, {3000, 3000}},   // beyond the limits: no further
        {false, {3000, 3000}, 0, {-500, -500}, {2500, 2500}}, // but back towards them
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.start.toString() + " " + zones[k.zone].name + " by " + k.by.toString());
        VelkProcessor p;
        p.classicView.store(k.classic);
        VelkEditor editor(p);
        editor.setBounds(0, 0, k.start.x, k.start.y);
        const juce::Rectangle<int> start(200, 100, k.start.x, k.start.y);
        auto got = pulled(start, zones[k.zone], k.by);
        const auto& z = zones[k.zone];
        editor.getConstrainer()->checkBounds(got, start, {0, 0, 8000, 8000}, z.top, z.left, z.bottom,
                                             z.right);
        EXPECT_EQ(got.getWidth(), k.size.x);
        EXPECT_EQ(got.getHeight(), k.size.y);
    }
}

// The framework's LV2 wrapper gives the editor its window's size through the
// constrainer, also while the user drags the corner: that size is the host's.
TEST(EditorDrags, AHostsSizeDuringADragIsTakenAsItIs)
{
    VelkProcessor p;
    p.classicView.store(true);
    VelkEditor editor(p);
    auto* c = editor.getConstrainer();
    c->resizeStart();
    for (const auto size :
         {juce::Point<int>(1130, 777), juce::Point<int>(800, 800), juce::Point<int>(300, 100)})
    {
        const juce::Rectangle<int> given(0, 0, size.x, size.y);
        editor.setBoundsConstrained(given);
        EXPECT_EQ(editor.getBounds(), given);
    }
    c->resizeEnd();
}
