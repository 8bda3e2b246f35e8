/*
 * Tests the classic editor panel built over a VelkProcessor. The tests cover button layout with
 * and without a switch callback, placement of pictures and controls from Velk::controlDefs,
 * painted pixels, the scope trace, the program label, the empty-bank case, which timer ticks
 * repaint what, and the program and bank menus. Each test gets a fresh fixture and so a fresh
 * processor. Tests usually change processor state, then call timerCallback directly so the panel
 * picks up the change before anything is checked. The items helper flattens a PopupMenu into pairs
 * of text and tick state for direct comparison.
 */
#include "AudioChecks.h"
#include "FxbBuilder.h"
#include "GuiHarness.h"
#include "TempFolder.h"

#include "core/Params.h"
#include "core/PluginProcessor.h"
#include "editor/VelkPanel.h"

#include <gtest/gtest.h>

namespace
{
struct ClassicPanel : ::testing::Test
{
    VelkProcessor processor;

    // The iterator is built without recursive search, so only top-level items are listed, in menu
    // order.
    static std::vector<std::pair<juce::String, bool>> items(const juce::PopupMenu& menu)
    {
        std::vector<std::pair<juce::String, bool>> all;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            all.emplace_back(it.getItem().text, it.getItem().isTicked);
        return all;
    }
};
} // namespace

TEST_F(ClassicPanel, ButtonBoundsWithAndWithoutASwitch)
{
    // The second constructor argument is the switch callback. With nullptr the modern button is
    // hidden and the patch label widens from 286 to 390 pixels, which shifts each bank and patch
    // button right by 104.
    VelkPanel with(processor, [] {});
    VelkPanel without(processor, nullptr);
    struct Row
    {
        // A pointer to member lets one table row run the same checks on both panels.
        juce::TextButton VelkPanel::*button;
        const char* text;
        juce::Rectangle<int> withSwitch, withoutSwitch;
    } rows[] = {
        {&VelkPanel::prevButton, "<", {4, 353, 24, 20}, {4, 353, 24, 20}},
        {&VelkPanel::nextButton, ">", {30, 353, 24, 20}, {30, 353, 24, 20}},
        {&VelkPanel::patchButton, nullptr, {58, 353, 286, 20}, {58, 353, 390, 20}},
        {&VelkPanel::loadBankButton, "Load Bank", {350, 353, 78, 20}, {454, 353, 78, 20}},
        {&VelkPanel::saveBankButton, "Save Bank", {430, 353, 78, 20}, {534, 353, 78, 20}},
        {&VelkPanel::loadPatchButton, "Load Patch", {514, 353, 78, 20}, {618, 353, 78, 20}},
        {&VelkPanel::savePatchButton, "Save Patch", {594, 353, 78, 20}, {698, 353, 78, 20}},
        {&VelkPanel::modernButton, "Modern panel", {680, 353, 96, 20}, {}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.text != nullptr ? r.text : "patch label");
        EXPECT_EQ((with.*r.button).getBounds(), r.withSwitch);
        EXPECT_EQ((without.*r.button).getBounds(), r.withoutSwitch);
        if (r.text != nullptr)
        {
            EXPECT_EQ((with.*r.button).getButtonText(), r.text);
        }
        EXPECT_TRUE((with.*r.button).isVisible());
        // Every button is visible on both panels except the modern button, which is hidden when no
        // callback was given.
        EXPECT_EQ((without.*r.button).isVisible(), r.button != &VelkPanel::modernButton);
        EXPECT_EQ((with.*r.button).findColour(juce::TextButton::buttonColourId), juce::Colour(0xff26282b));
        EXPECT_EQ((with.*r.button).findColour(juce::TextButton::textColourOffId), juce::Colour(0xffd0c890));
    }

    int switched = 0;
    VelkPanel counting(processor, [&switched] { ++switched; });
    // Clicking the modern button calls the constructor's callback once.
    counting.modernButton.onClick();
    EXPECT_EQ(switched, 1);
}

TEST_F(ClassicPanel, PicturesAndControlsFollowTheTable)
{
    VelkPanel panel(processor, nullptr);
    EXPECT_EQ(panel.getWidth(), 780);
    EXPECT_EQ(panel.getHeight(), 375);
    ASSERT_EQ(panel.controls.size(), 75);
    EXPECT_EQ(panel.underImages.size(), 2u);
    EXPECT_EQ(panel.overImages.size(), 2u);

    // Rows of kind "image" become pictures, with the first two drawn under the controls and the
    // rest over them. Every other row becomes the next control, in table order.
    int control = 0, picture = 0;
    for (const auto& row : Velk::controlDefs)
    {
        const juce::Rectangle<int> bounds(row.x, row.y, row.w, row.h);
        if (juce::String(row.kind) == "image")
        {
            // The split at index 2 matches the two under-images and two over-images asserted
            // above.
            const auto& p =
                picture < 2 ? panel.underImages[(size_t)picture] : panel.overImages[(size_t)picture - 2];
            EXPECT_EQ(p.second, bounds) << row.image;
            EXPECT_TRUE(p.first.isValid()) << row.image;
            ++picture;
            continue;
        }
        auto* c = panel.controls[control++];
        EXPECT_EQ(c->getBounds(), bounds);
        EXPECT_EQ(c->getParentComponent(), &panel);
        EXPECT_EQ(c->kind, juce::String(row.kind));
    }

    // Controls in table order, a later one above an earlier one, then the buttons.
    const int first = panel.getIndexOfChildComponent(panel.controls[0]);
    for (int i = 1; i < panel.controls.size(); ++i)
        EXPECT_EQ(panel.getIndexOfChildComponent(panel.controls[i]), first + i);
    EXPECT_GT(panel.getIndexOfChildComponent(&panel.prevButton), first + 74);
    EXPECT_LT(panel.getIndexOfChildComponent(&panel.prevButton),
              panel.getIndexOfChildComponent(&panel.modernButton));
}

TEST_F(ClassicPanel, PaintShowsTheArtworkAndTheStrip)
{
    VelkPanel panel(processor, nullptr);
    const auto image = GuiHarness::paint(panel);
    ASSERT_EQ(image.getWidth(), 780);

    // The strip's ground left of the first button.
    EXPECT_EQ(image.getPixelAt(1, 362).getARGB(), 0xff111213u);

    // The background picture, unscaled, wherever no control and no picture over them lies.
    const auto& [background, area] = panel.underImages.front();
    int compared = 0;
    // The test samples every 23 rows and 37 columns. It skips points covered by a control, an
    // over-image or a later under-image, points outside the background, and points where the
    // background is not opaque, because another layer or blending changes the pixel there.
    for (int y = 5; y < 350; y += 23)
        for (int x = 5; x < 780; x += 37)
        {
            bool covered = false;
            for (auto* c : panel.controls)
                covered = covered || c->getBounds().contains(x, y);
            for (const auto& over : panel.overImages)
                covered = covered || over.second.contains(x, y);
            for (size_t i = 1; i < panel.underImages.size(); ++i)
                covered = covered || panel.underImages[i].second.contains(x, y);
            if (covered || !area.contains(x, y))
                continue;
            const auto want = background.getPixelAt(x - area.getX(), y - area.getY());
            if (want.getAlpha() != 255)
                continue;
            EXPECT_EQ(image.getPixelAt(x, y).getARGB(), want.getARGB()) << x << ", " << y;
            ++compared;
        }
    // Requiring more than 20 comparisons keeps the test from passing by skipping every sample.
    EXPECT_GT(compared, 20);
}

TEST_F(ClassicPanel, ScopeShowsItsTraceInFullGreenThroughTheBezel)
{
    // The composed scope: the backdrop, the trace, the grid and the bezel over it.
    // With a note held the trace's core is the opaque green the control draws,
    // and its glow lights the glass around it.
    struct Case
    {
        const char* what;
        float morph;
        float a1, b1; // harmonic 1 of each set; the others are 0
    };
    const Case cases[] = {{"set B alone at rest", 0.0f, 0.0f, 6.0f},
                          {"halfway", 5.0f, 10.0f, 2.0f},
                          {"set A at full morph", 10.0f, 4.0f, 0.0f}};
    // This rectangle, in panel coordinates, is searched for the trace's core and glow.
    const juce::Rectangle<int> trace(658, 87, 56, 40);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int h = 0; h < 16; ++h)
        {
            // Only harmonic 1 of each set is non-zero, so each case draws a single harmonic
            // blended by the morph.
            AudioChecks::setRole(processor, Velk::Role::harmonicA + h, h == 0 ? c.a1 : 0.0f);
            AudioChecks::setRole(processor, Velk::Role::harmonicB + h, h == 0 ? c.b1 : 0.0f);
        }
        processor.liveMorph.store(c.morph);
        VelkPanel panel(processor, nullptr);
        // Pending messages run first. Then a direct timer tick brings the panel up to date with
        // the new harmonics and morph before it is painted.
        GuiHarness::pump();
        panel.timerCallback();
        const auto image = GuiHarness::paint(panel);
        juce::Colour brightest;
        int glow = 0;
        for (int y = trace.getY(); y < trace.getBottom(); ++y)
            for (int x = trace.getX(); x < trace.getRight(); ++x)
            {
                const auto px = image.getPixelAt(x, y);
                // The brightest pixel is picked by its green channel alone. Red and blue are then
                // checked on that same pixel.
                if (px.getGreen() > brightest.getGreen())
                    brightest = px;
                // Glow counts pixels whose green lies strictly between 90 and 200, i.e. lit but
                // short of the core.
                glow += px.getGreen() > 90 && px.getGreen() < 200 ? 1 : 0;
            }
        EXPECT_GE((int)brightest.getGreen(), 235) << brightest.toString();
        EXPECT_LE((int)brightest.getRed(), 60) << brightest.toString();
        EXPECT_LE((int)brightest.getBlue(), 70) << brightest.toString();
        EXPECT_GT(glow, 60);
    }
}

TEST_F(ClassicPanel, LabelNamesTheProgramAndTheBank)
{
    // The label shows a one-based number, two spaces, the name, three spaces, then the bank name
    // in parentheses. Program index 4 shows as "5".
    processor.setCurrentProgram(4);
    VelkPanel panel(processor, nullptr);
    const auto name = processor.getProgramName(4);
    EXPECT_EQ(panel.patchButton.getButtonText(), "5  " + name + "   (Velk (built in))");

    // A change to the bank name appears after a single tick.
    processor.bank.name = "B";
    panel.timerCallback();
    EXPECT_EQ(panel.patchButton.getButtonText(), "5  " + name + "   (B)");

    // A rename shows within one tick.
    processor.changeProgramName(4, "Renamed");
    panel.timerCallback();
    EXPECT_EQ(panel.patchButton.getButtonText(), "5  Renamed   (B)");
}

TEST_F(ClassicPanel, EmptyBankShowsNoProgramAndStepsNowhere)
{
    TempFolder temp("velk_panel");
    juce::String error;
    // The current program is 3 before the empty bank loads, and it is still 3 after stepping in
    // both directions.
    processor.setCurrentProgram(3);
    ASSERT_TRUE(processor.loadBankFile(
        FxbBuilder::emptyBank().writeTo(temp.folder.getChildFile("Nothing.fxb")), error))
        << error;

    VelkPanel panel(processor, nullptr);
    EXPECT_EQ(panel.patchButton.getButtonText(), "(Nothing)");
    panel.prevButton.onClick();
    panel.nextButton.onClick();
    EXPECT_EQ(processor.getCurrentProgram(), 3);
    EXPECT_TRUE(items(panel.programMenu()).empty());
}

TEST_F(ClassicPanel, TimerRepaintsOnlyWhatChanged)
{
    VelkPanel panel(processor, nullptr);
    ArtControl* scope = nullptr;
    for (auto* c : panel.controls)
        if (c->kind == "scope")
            scope = c;
    ASSERT_NE(scope, nullptr);
    // lastWaveLevel starts at 0, so the unchanged ticks below have nothing to repaint.
    EXPECT_EQ(panel.lastWaveLevel, 0.0f);

    auto& scopeRepaints = GuiHarness::countRepaints(*scope);
    auto& labelRepaints = GuiHarness::countRepaints(panel.patchButton);
    for (int i = 0; i < 5; ++i)
        panel.timerCallback();
    EXPECT_EQ(scopeRepaints.count, 0);
    EXPECT_EQ(labelRepaints.count, 0);

    processor.liveMorph.store(0.005f); // within 0.01 of the last repaint
    panel.timerCallback();
    EXPECT_EQ(scopeRepaints.count, 0);
    // The jump to 4.0 repaints the scope once over two ticks; the second tick sees no further
    // change.
    processor.liveMorph.store(4.0f);
    panel.timerCallback();
    panel.timerCallback();
    EXPECT_EQ(scopeRepaints.count, 1);
    EXPECT_EQ(labelRepaints.count, 0);

    // Another program draws another wave: the scope follows it once.
    processor.setCurrentProgram(9);
    panel.timerCallback();
    panel.timerCallback();
    // A program change repaints the label once and the scope once more.
    EXPECT_EQ(labelRepaints.count, 1);
    EXPECT_EQ(scopeRepaints.count, 2);

    // So does a harmonic moved from anywhere, while no note sounds.
    const int h = Velk::ids()[Velk::Role::harmonicB + 3];
    auto* param = processor.getParameters()[h];
    param->setValueNotifyingHost(param->getValue() < 0.5f ? 0.9f : 0.1f);
    panel.timerCallback();
    panel.timerCallback();
    EXPECT_EQ(scopeRepaints.count, 3);
    EXPECT_EQ(labelRepaints.count, 1);
}

// With no note, the scope on screen shows the program just chosen, not the
// one before: the panel as shown (the scope kept in its own image between
// repaints) matches a panel opened on the new program.
TEST_F(ClassicPanel, TheScopeFollowsTheProgramWithNoNote)
{
    // Returns the first program with that name, or -1 when none matches.
    auto indexOf = [this](const juce::String& name)
    {
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            if (processor.getProgramName(i) == name)
                return i;
        return -1;
    };
    const int from = indexOf("Blade Runner"), to = indexOf("StartingPoint");
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);

    processor.setCurrentProgram(from);
    VelkPanel panel(processor, nullptr);
    // The scope is cached to an image, so it shows a stale trace unless the panel asks it to
    // repaint.
    auto buffer = [](VelkPanel& p)
    {
        ArtControl* scope = nullptr;
        for (auto* c : p.controls)
            if (c->kind == "scope")
                scope = c;
        if (scope != nullptr)
            scope->setBufferedToImage(true);
        return scope;
    };
    auto* scope = buffer(panel);
    ASSERT_NE(scope, nullptr);
    const auto area = scope->getBoundsInParent();
    auto shown = [&] { return GuiHarness::paint(panel).getClippedImage(area).createCopy(); };
    const auto before = shown();

    processor.setCurrentProgram(to);
    panel.timerCallback();
    const auto after = shown();
    // A difference above 64 shows that the two programs draw visibly different scopes, so the
    // check against a fresh panel below is meaningful.
    EXPECT_GT(GuiHarness::largestDifference(before, after), 64);

    VelkPanel fresh(processor, nullptr);
    buffer(fresh);
    const auto expected = GuiHarness::paint(fresh).getClippedImage(area).createCopy();
    // Zero difference from a panel opened on the new program means the single tick fully redrew
    // the cached scope.
    EXPECT_EQ(GuiHarness::largestDifference(after, expected), 0);
}

TEST_F(ClassicPanel, ButtonsStepAndMenusPick)
{
    VelkPanel panel(processor, nullptr);
    // From program 0, the previous button wraps to 127 and the next button wraps back to 0.
    panel.prevButton.onClick();
    EXPECT_EQ(processor.getCurrentProgram(), 127);
    panel.nextButton.onClick();
    EXPECT_EQ(processor.getCurrentProgram(), 0);

    processor.setCurrentProgram(33);
    const auto programs = items(panel.programMenu());
    ASSERT_EQ(programs.size(), 128u);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ(programs[(size_t)i].first, processor.getProgramName(i));
        // Only the current program is ticked.
        EXPECT_EQ(programs[(size_t)i].second, i == 33);
    }
    // programPicked takes one-based menu IDs. ID 0 leaves program 33 current, and ID 128 selects
    // index 127.
    panel.programPicked(0);
    EXPECT_EQ(processor.getCurrentProgram(), 33);
    panel.programPicked(128);
    EXPECT_EQ(processor.getCurrentProgram(), 127);
}

TEST_F(ClassicPanel, BuiltInBankItemTicksAndAlwaysReselects)
{
    TempFolder temp("velk_panel");
    VelkPanel panel(processor, nullptr);
    using Items = std::vector<std::pair<juce::String, bool>>;
    // There are two items, and the built-in entry is ticked while the built-in bank is current.
    EXPECT_EQ(items(panel.bankMenu()), (Items{{"Built-in bank", true}, {"Load bank file (.fxb)...", false}}));

    // Chosen while already current, it still undoes a rename, once the user
    // agreed to discard it.
    GuiHarness::RecordedAlerts alerts;
    processor.setCurrentProgram(6);
    processor.changeProgramName(6, "Renamed");
    // ID 1 is the built-in bank. Because a program was renamed, one question is asked; after that,
    // program 0 is current, the names are restored, and the bank is no longer marked modified.
    panel.bankPicked(1);
    EXPECT_EQ(alerts.questions.size(), 1u);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(6), Velk::factoryBanks().front().patches[6].name);
    EXPECT_FALSE(processor.bankModified);

    // A one-program bank in which every value is the parameter's default.
    const auto bank =
        FxbBuilder::bank({u"One"}, [](int row, int) { return Velk::paramDefs[row].defaultValue; });
    juce::String error;
    ASSERT_TRUE(processor.loadBankFile(bank.writeTo(temp.folder.getChildFile("One.fxb")), error));
    EXPECT_EQ(items(panel.bankMenu()),
              (Items{{"Built-in bank", false}, {"Load bank file (.fxb)...", false}}));
    // ID 0 changes nothing: the loaded bank stays.
    panel.bankPicked(0);
    EXPECT_EQ(processor.bankName(), "One");
    // A bank just read from its file holds nothing to lose: no question.
    panel.bankPicked(1);
    EXPECT_EQ(alerts.questions.size(), 1u);
    EXPECT_EQ(processor.bankName(), "Velk (built in)");
    // bankIndex 0 goes with the built-in bank.
    EXPECT_EQ(processor.bankIndex, 0);
}
