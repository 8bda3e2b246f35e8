// The editor shell: one view at a time at its default size, limits and ratio,
// the view fitted into any size the editor is given, and switches that never
// leave a view behind the editor or the processor.
#include "GuiHarness.h"
#include "core/PluginProcessor.h"
#include "editor/SizeRequests.h"
#include "editor/VelkEditor.h"
#include "editor/VelkPanel.h"
#include "modern/Buttons.h"
#include "modern/Panel.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace
{
struct Shown
{
    bool classic;
    int width, height; // the editor's default size
    int viewW, viewH;  // the view's own size
};

const Shown views[] = {{true, 780, 375, 780, 375}, {false, 1120, 777, 1280, 888}};

int viewsIn(const VelkEditor& editor)
{
    int n = 0;
    for (auto* c : editor.getChildren())
        if (dynamic_cast<VelkPanel*>(c) != nullptr || dynamic_cast<Modern::Panel*>(c) != nullptr)
            ++n;
    return n;
}

void expectShows(VelkEditor& editor, const Shown& s)
{
    ASSERT_NE(editor.view, nullptr);
    EXPECT_EQ(viewsIn(editor), 1);
    EXPECT_EQ(editor.view->getParentComponent(), &editor);
    EXPECT_EQ(dynamic_cast<VelkPanel*>(editor.view.get()) != nullptr, s.classic);
    EXPECT_EQ(editor.velk.classicView.load(), s.classic);
    EXPECT_EQ(editor.getWidth(), s.width);
    EXPECT_EQ(editor.getHeight(), s.height);
    EXPECT_EQ(editor.view->getBounds(), juce::Rectangle<int>(0, 0, s.viewW, s.viewH));

    auto* c = editor.getConstrainer();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getMinimumWidth(), s.viewW / 2);
    EXPECT_EQ(c->getMinimumHeight(), s.viewH / 2);
    EXPECT_EQ(c->getMaximumWidth(), s.viewW * 2);
    EXPECT_EQ(c->getMaximumHeight(), s.viewH * 2);
    EXPECT_DOUBLE_EQ(c->getFixedAspectRatio(), (double)s.viewW / (double)s.viewH);

    // Drawn at editor width / view width on both axes.
    const float scale = (float)s.width / (float)s.viewW;
    const auto t = editor.view->getTransform();
    EXPECT_FLOAT_EQ(t.mat00, scale);
    EXPECT_FLOAT_EQ(t.mat11, scale);
    EXPECT_FLOAT_EQ(t.mat01 + t.mat02 + t.mat10 + t.mat12, 0.0f);
}
} // namespace

TEST(EditorShell, OpensAndSwitchesAsTheViewFlagSays)
{
    for (const auto& s : views)
    {
        SCOPED_TRACE(s.classic);
        VelkProcessor p;
        p.classicView.store(s.classic);
        {
            std::unique_ptr<juce::AudioProcessorEditor> made(p.createEditor());
            auto* editor = dynamic_cast<VelkEditor*>(made.get());
            ASSERT_NE(editor, nullptr);
            expectShows(*editor, s);
        }

        VelkEditor editor(p);
        expectShows(editor, s);
        const auto& other = views[s.classic ? 1 : 0];
        for (int i = 0; i < 3; ++i)
        {
            editor.setSize(editor.getWidth() * 3 / 2, editor.getHeight() * 3 / 2);
            juce::Component::SafePointer<juce::Component> old(editor.view.get());
            editor.showView(i % 2 == 0 ? other.classic : s.classic);
            // The replaced view is detached at once and deleted on a later pass.
            ASSERT_NE(old.getComponent(), nullptr);
            EXPECT_EQ(old->getParentComponent(), nullptr);
            expectShows(editor, i % 2 == 0 ? other : s);
            GuiHarness::pump();
            EXPECT_EQ(old.getComponent(), nullptr);
        }
    }
}

// A drag of the editor's corner keeps the view's ratio and limits.
TEST(EditorShell, ResizingKeepsTheRatioWithinHalfAndDouble)
{
    for (const auto& s : views)
    {
        SCOPED_TRACE(s.classic);
        VelkProcessor p;
        p.classicView.store(s.classic);
        VelkEditor editor(p);
        const double ratio = (double)s.viewW / s.viewH;
        juce::Component* corner = nullptr;
        for (auto* c : editor.getChildren())
            if (dynamic_cast<juce::ResizableCornerComponent*>(c) != nullptr)
                corner = c;
        ASSERT_NE(corner, nullptr);
        for (const auto wanted : {juce::Rectangle<int>(0, 0, 5000, 5000), juce::Rectangle<int>(0, 0, 10, 10),
                                  juce::Rectangle<int>(0, 0, s.viewW, s.viewH / 2)})
        {
            // The corner dragged to where the editor's corner would be at `wanted`.
            const juce::Point<float> down(8.0f, 8.0f);
            const auto by = (wanted.getBottomRight() - editor.getBounds().getBottomRight()).toFloat();
            corner->mouseDown(GuiHarness::mouseAt(*corner, down, down));
            corner->mouseDrag(GuiHarness::mouseAt(*corner, down + by, down,
                                                  juce::ModifierKeys::leftButtonModifier, 1, true));
            corner->mouseUp(
                GuiHarness::mouseAt(*corner, down + by, down, juce::ModifierKeys::noModifiers, 1, true));
            EXPECT_GE(editor.getWidth(), s.viewW / 2);
            EXPECT_LE(editor.getWidth(), s.viewW * 2);
            EXPECT_GE(editor.getHeight(), s.viewH / 2);
            EXPECT_LE(editor.getHeight(), s.viewH * 2);
            EXPECT_NEAR((double)editor.getWidth() / editor.getHeight(), ratio, 0.01);
            // The view keeps its own size and mouse positions reach it unscaled.
            const float scale = (float)editor.getWidth() / (float)s.viewW;
            EXPECT_EQ(editor.view->getWidth(), s.viewW);
            EXPECT_NEAR(editor.view->getTransform().mat00, scale, 0.01f);
            const auto inView = editor.view->getLocalPoint(
                &editor, juce::Point<float>(100.0f, 50.0f).transformedBy(editor.view->getTransform()));
            EXPECT_NEAR(inView.x, 100.0f, 0.01f);
            EXPECT_NEAR(inView.y, 50.0f, 0.01f);
        }
    }
}

// The standalone window's constrainer asks the editor's on a drag of the
// window's border, with the window's own bounds: that keeps the ratio too; the
// editor's own bounds from outside are taken as they are.
TEST(EditorShell, AWindowBorderDragKeepsTheRatioAHostsSizeDoesNot)
{
    VelkProcessor p;
    p.classicView.store(true);
    VelkEditor editor(p);
    auto* c = editor.getConstrainer();
    const juce::Rectangle<int> wanted(0, 0, 1000, 700);

    auto fromWindow = wanted.withPosition(104, 130);
    c->checkBounds(fromWindow, editor.getBounds().withPosition(104, 130), {0, 0, 4000, 4000}, false, false,
                   true, true);
    EXPECT_NEAR((double)fromWindow.getWidth() / fromWindow.getHeight(), 780.0 / 375.0, 0.01);
    EXPECT_LE(fromWindow.getHeight(), 750);

    auto fromHost = wanted;
    c->checkBounds(fromHost, editor.getBounds(), {0, 0, 4000, 4000}, false, false, true, true);
    EXPECT_EQ(fromHost, wanted);
}

// A host (or a window manager) may keep any size: the editor takes it and the
// view is drawn as large as fits, centred, on its own background.
TEST(EditorShell, TheViewFitsAnySizeItIsGiven)
{
    for (const auto& s : views)
    {
        const auto& other = views[s.classic ? 1 : 0];
        const juce::Point<int> sizes[] = {{other.width, other.height},
                                          {3000, 300},
                                          {300, 3000},
                                          {s.viewW / 2, s.viewH / 2},
                                          {other.viewW / 2, other.viewH / 2}};
        for (const auto size : sizes)
            for (const bool constrained : {true, false}) // as the LV2 wrapper sets it, or the VST3 one
            {
                SCOPED_TRACE(juce::String(s.classic ? "classic " : "modern ") + size.toString() +
                             (constrained ? " constrained" : " set"));
                VelkProcessor p;
                p.classicView.store(s.classic);
                VelkEditor editor(p);
                const juce::Rectangle<int> given(0, 0, size.x, size.y);
                if (constrained)
                    editor.setBoundsConstrained(given);
                else
                    editor.setBounds(given);
                ASSERT_EQ(editor.getBounds(), given);

                const auto area = editor.getLocalBounds().toFloat();
                for (auto* c : editor.getChildren())
                {
                    const auto r = editor.getLocalArea(c, c->getLocalBounds().toFloat());
                    EXPECT_TRUE(area.expanded(0.01f).contains(r)) << r.toString();
                }
                EXPECT_EQ(editor.view->getBounds(), juce::Rectangle<int>(0, 0, s.viewW, s.viewH));
                const auto t = editor.view->getTransform();
                EXPECT_FLOAT_EQ(t.mat00, t.mat11);
                EXPECT_FLOAT_EQ(t.mat01 + t.mat10, 0.0f);
                // As large as fits, and centred: equal gaps on the axis that is left over.
                const auto shown =
                    editor.getLocalArea(editor.view.get(), editor.view->getLocalBounds().toFloat());
                EXPECT_TRUE(std::abs(shown.getWidth() - area.getWidth()) < 1.0f ||
                            std::abs(shown.getHeight() - area.getHeight()) < 1.0f);
                EXPECT_NEAR(shown.getX(), area.getRight() - shown.getRight(), 2.0f);
                EXPECT_NEAR(shown.getY(), area.getBottom() - shown.getBottom(), 2.0f);

                // Around the view lies the view's own background, not black.
                const auto surround = s.classic ? VelkPanel::backgroundArgb : Modern::Panel::backgroundArgb;
                const auto image = GuiHarness::paint(editor);
                const auto gap = shown.getX() >= 2.0f ? juce::Point<int>(0, image.getHeight() / 2)
                                                      : juce::Point<int>(image.getWidth() / 2, 0);
                if (shown.getX() >= 2.0f || shown.getY() >= 2.0f)
                {
                    EXPECT_EQ(image.getPixelAt(gap.x, gap.y).getARGB(), surround);
                }
            }
    }
}

TEST(EditorShell, TheModernViewsButtonSwitchesAfterItsClick)
{
    VelkProcessor p;
    VelkEditor editor(p);
    auto* panel = dynamic_cast<Modern::Panel*>(editor.view.get());
    ASSERT_NE(panel, nullptr);
    Modern::Action* original = nullptr;
    for (auto* c : panel->children)
        if (auto* a = dynamic_cast<Modern::Action*>(c); a != nullptr && a->label() == "Original panel")
            original = a;
    ASSERT_NE(original, nullptr);
    juce::Component::SafePointer<juce::Component> old(panel);
    original->mouseDown(GuiHarness::mouseAt(*original, {5, 5}, {5, 5}));
    expectShows(editor, views[0]);
    EXPECT_NE(old.getComponent(), nullptr);
    GuiHarness::pump();
    EXPECT_EQ(old.getComponent(), nullptr);
}

TEST(EditorShell, TheClassicViewsButtonSwitchesAfterItsClick)
{
    VelkProcessor p;
    p.classicView.store(true);
    VelkEditor editor(p);
    auto* panel = dynamic_cast<VelkPanel*>(editor.view.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->modernButton.isVisible());
    juce::Component::SafePointer<juce::Component> old(panel);
    panel->modernButton.onClick();
    expectShows(editor, views[1]);
    EXPECT_NE(old.getComponent(), nullptr);
    EXPECT_EQ(old->getParentComponent(), nullptr);
    GuiHarness::pump();
    EXPECT_EQ(old.getComponent(), nullptr);
}

// The host may close the editor and delete the processor before the posted
// deletion runs; under the sanitizer build a view reading a dead processor shows.
TEST(EditorShell, CloseAfterASwitchLeavesNothingBehind)
{
    for (const bool startClassic : {false, true})
    {
        auto p = std::make_unique<VelkProcessor>();
        p->classicView.store(startClassic);
        auto editor = std::make_unique<VelkEditor>(*p);
        juce::Component::SafePointer<juce::Component> first(editor->view.get());
        editor->showView(!startClassic);
        editor->showView(startClassic);
        editor.reset();
        EXPECT_EQ(first.getComponent(), nullptr);
        p.reset();
        GuiHarness::pump();
    }
}

// A late answer to an earlier request is told from a size chosen outside: the
// window manager answers requests in order, and an answer long after its
// request is no longer taken for one.
TEST(EditorShell, LateAnswersToEarlierRequestsAreToldApart)
{
    using P = juce::Point<int>;
    const P m{1120, 777}, c{780, 375}, other{900, 500};
    struct Step
    {
        bool ask;
        P size;
        juce::uint32 at;
        bool late; // for an answer: ask for the latest again
    };
    const std::vector<std::vector<Step>> cases = {
        // Modern, classic: the modern size coming back is late; once only.
        {{true, m, 0, false}, {true, c, 10, false}, {false, m, 20, true}, {false, m, 30, false}},
        // The latest size itself, and a size nobody asked for, are taken.
        {{true, m, 0, false}, {true, c, 10, false}, {false, c, 20, false}, {false, other, 30, false}},
        // Quick switches: answers in order; the answer to the second ask
        // equals the latest and asks nothing, the third's does.
        {{true, m, 0, false},
         {true, c, 10, false},
         {true, m, 20, false},
         {true, c, 30, false},
         {false, c, 40, false},
         {false, m, 50, true},
         {false, c, 60, false}},
        // Answering a later request skips the earlier ones.
        {{true, c, 0, false},
         {true, other, 5, false},
         {true, m, 10, false},
         {false, other, 20, true},
         {false, c, 30, false}},
        // Past the answer time an old size is one chosen outside.
        {{true, m, 0, false}, {true, c, 10, false}, {false, m, Velk::SizeRequests::answerTime + 1, false}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        Velk::SizeRequests requests;
        for (const auto& step : cases[i])
            if (step.ask)
                requests.asked(step.size, step.at);
            else
                EXPECT_EQ(requests.lateAnswer(step.size, step.at), step.late) << step.size.toString();
    }
}

// The resize grip at every size between half and double the view's, and at
// sizes of another shape that a host may give: it lies inside the editor, in
// the view's own pixels, and covers no part of any control.
TEST(EditorShell, TheResizeGripCoversNoControlAtAnySize)
{
    for (const auto& s : views)
    {
        VelkProcessor p;
        p.classicView.store(s.classic);
        VelkEditor editor(p);
        juce::Component* grip = nullptr;
        for (auto* c : editor.getChildren())
            if (dynamic_cast<juce::ResizableCornerComponent*>(c) != nullptr)
                grip = c;
        ASSERT_NE(grip, nullptr);

        std::vector<juce::Point<int>> sizes;
        for (int w = s.viewW / 2; w <= s.viewW * 2; ++w)
            sizes.push_back({w, w * s.viewH / s.viewW});
        for (const auto odd : {juce::Point<int>(1000, 1000), {2000, 300}, {s.viewW / 2, s.viewH * 2}})
            sizes.push_back(odd);
        int covered = 0, outside = 0;
        for (const auto size : sizes)
        {
            editor.setSize(size.x, size.y);
            const auto gripArea = grip->getBoundsInParent().toFloat();
            const auto where = juce::String(s.classic ? "classic " : "modern ") + size.toString();
            ASSERT_FALSE(gripArea.isEmpty()) << where;
            const auto viewArea =
                editor.getLocalArea(editor.view.get(), editor.view->getLocalBounds().toFloat());
            if (!(editor.getLocalBounds().toFloat().contains(gripArea) && viewArea.contains(gripArea)) &&
                ++outside <= 3)
                ADD_FAILURE() << where << ": the grip " << gripArea.toString() << " reaches past the view "
                              << viewArea.toString();
            for (auto* control : editor.view->getChildren())
            {
                if (!control->isVisible())
                    continue;
                const auto area = editor.getLocalArea(control, control->getLocalBounds().toFloat());
                if (area.intersects(gripArea) && ++covered <= 5)
                    ADD_FAILURE() << where << ": the grip " << gripArea.toString() << " covers "
                                  << control->getName() << " " << typeid(*control).name() << " at "
                                  << area.toString();
            }
        }
        EXPECT_EQ(covered, 0) << (s.classic ? "classic" : "modern");
        EXPECT_EQ(outside, 0) << (s.classic ? "classic" : "modern");
    }
}
