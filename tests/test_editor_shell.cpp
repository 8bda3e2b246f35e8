// The editor shell: one view at a time at its default size, limits and ratio,
// the uniform scale, and switches that never leave a view behind the editor
// or the processor.
#include "GuiHarness.h"
#include "core/PluginProcessor.h"
#include "editor/VelkEditor.h"
#include "editor/VelkPanel.h"
#include "modern/Buttons.h"
#include "modern/Panel.h"

#include <gtest/gtest.h>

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

TEST(EditorShell, ResizingKeepsTheRatioWithinHalfAndDouble)
{
    for (const auto& s : views)
    {
        SCOPED_TRACE(s.classic);
        VelkProcessor p;
        p.classicView.store(s.classic);
        VelkEditor editor(p);
        const double ratio = (double)s.viewW / s.viewH;
        for (const auto wanted : {juce::Rectangle<int>(0, 0, 5000, 5000), juce::Rectangle<int>(0, 0, 10, 10),
                                  juce::Rectangle<int>(0, 0, s.viewW, s.viewH / 2)})
        {
            editor.setBoundsConstrained(wanted);
            EXPECT_GE(editor.getWidth(), s.viewW / 2);
            EXPECT_LE(editor.getWidth(), s.viewW * 2);
            EXPECT_GE(editor.getHeight(), s.viewH / 2);
            EXPECT_LE(editor.getHeight(), s.viewH * 2);
            EXPECT_NEAR((double)editor.getWidth() / editor.getHeight(), ratio, 0.01);
            // The view keeps its own size and mouse positions reach it unscaled.
            const float scale = (float)editor.getWidth() / (float)s.viewW;
            EXPECT_EQ(editor.view->getWidth(), s.viewW);
            const auto inView =
                editor.view->getLocalPoint(&editor, juce::Point<float>(100.0f, 50.0f) * scale);
            EXPECT_NEAR(inView.x, 100.0f, 0.01f);
            EXPECT_NEAR(inView.y, 50.0f, 0.01f);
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
