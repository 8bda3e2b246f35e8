// The modern panel's top bar: its labels, the program, file and random menus
// as built and as their results act, and random changes with their undo.
#include "GuiHarness.h"
#include "TempFolder.h"
#include "core/PluginProcessor.h"
#include "modern/Buttons.h"
#include "modern/Panel.h"
#include "modern/TopBar.h"
#include "randomise/Character.h"
#include "randomise/Randomise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
namespace TopBar = Modern::TopBar;
using Velk::Randomise::Result;

// One popup-menu entry copied out of the iterator into a plain value, so tests can compare fields
// and index entries after the menu itself is gone.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked;
    // The three flags default to false. The braced list in itemsOf fills every field by position,
    // so the order here must match that list.
    bool header = false, separator = false, submenu = false;
};

// The items of `menu`, submenus entered, in order.
std::vector<Item> itemsOf(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    // The true argument makes the iterator descend into submenus. A submenu's own entry is yielded
    // first and its children follow it. That is why the random menu's "New part only" sits at
    // index 10 and its nine parts at 11 to 19.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back({i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader, i.isSeparator,
                         i.subMenu != nullptr});
    }
    return items;
}

const Item* find(const std::vector<Item>& items, int id)
{
    // Headers, separators and submenu entries are skipped so that only pickable items match an id.
    // The caller gets the first match or nullptr. Callers dereference the result straight away, so
    // they assume the id exists. The pointer stays valid only while `items` lives.
    for (const auto& i : items)
        if (i.id == id && !i.header && !i.separator && !i.submenu)
            return &i;
    return nullptr;
}

// The top bar's action at `area`.
Modern::Action* actionAt(Modern::Panel& panel, juce::Rectangle<int> area)
{
    // Actions are matched by exact bounds equality in panel coordinates. `area` must be the
    // action's rectangle exactly, not just a point inside it. The first match in child order wins.
    for (auto* child : panel.children)
        if (auto* a = dynamic_cast<Modern::Action*>(child); a != nullptr && a->getBounds() == area)
            return a;
    return nullptr;
}

float live(VelkProcessor& p, int row)
{
    // `row` is a parameter row, not a role. Callers that hold a role map it through Velk::ids()
    // first.
    return p.rawValues[row]->load();
}

// A result with every value at its row's minimum, but the first harmonic at `k`.
Result madeUp(float k, const juce::String& name, float trim)
{
    Result r;
    // One value per parameter row, each at its minimum, so the result spans the whole patch and
    // differs from the built-in programs.
    for (int row = 0; row < Velk::numParams; ++row)
        r.values.push_back(Velk::paramDef(row).minValue);
    // `values` is indexed by row, so role 0 is turned into its row before `k` is written.
    r.values[(size_t)Velk::ids()[0]] = k;
    r.name = name;
    r.trim = trim;
    return r;
}

// Runs `result` through the panel's randomise, as a menu pick would.
void change(Modern::Panel& panel, const Result& result, bool keepName)
{
    // The lambda holds its own copy of `result`, because the panel may run the generator after
    // this call returns. The change starts on a later loop pass, so pump() is needed before the
    // history or the processor show it.
    panel.randomise([result] { return result; }, keepName);
    GuiHarness::pump();
}

// Writes a bank of the first `count` built-in programs.
juce::File smallBank(const TempFolder& temp, int count)
{
    // A fresh processor starts with the built-in bank. Shrinking `patches` keeps the first `count`
    // programs. The lock is taken because the bank is shared with the processor's other users.
    VelkProcessor source;
    {
        const juce::ScopedLock lock(source.bankLock);
        source.bank.patches.resize((size_t)count);
    }
    // The file name matters: a bank loaded from it is labelled "small".
    const auto file = temp.folder.getChildFile("small.fxb");
    source.saveBankFile(file);
    return file;
}
} // namespace

TEST(ModernTopBar, LabelsShowTheProgramNumberWithThreeDigitsAndTheBankName)
{
    // The index is shown plus one and padded to three digits, but never cut. For example, 9 shows
    // "010" and 999 shows "1000".
    const std::pair<int, const char*> numbers[] = {{0, "001"}, {9, "010"}, {127, "128"}, {999, "1000"}};
    for (const auto& [index, text] : numbers)
        EXPECT_EQ(TopBar::programNumber(index), text);

    VelkProcessor processor;
    Modern::Panel panel(processor, nullptr);
    auto* bank = actionAt(panel, TopBar::bank);
    auto* program = actionAt(panel, TopBar::program);
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(bank->label(), "Velk (built in)");
    // The program label is the padded number, four spaces, then the program's name.
    EXPECT_EQ(program->label(), "001    " + processor.getProgramName(0));

    // A program change from the host shows at the next tick.
    processor.setCurrentProgram(9);
    // The test calls timerCallback directly instead of waiting for the timer. setCurrentProgram
    // alone is expected not to change lastProgram or the label.
    panel.timerCallback();
    EXPECT_EQ(panel.lastProgram, 9);
    EXPECT_EQ(program->label(), "010    " + processor.getProgramName(9));

    const struct
    {
        juce::Rectangle<int> area;
        const char* text;
    } fixed[] = {{TopBar::previous, "<"},       {TopBar::next, ">"},    {TopBar::files, "Files..."},
                 {TopBar::random, "Random..."}, {TopBar::vary, "Vary"}, {TopBar::classic, "Original panel"}};
    // Each fixed action must exist at its layout rectangle, carry its label and have a click
    // handler set.
    for (const auto& f : fixed)
    {
        auto* a = actionAt(panel, f.area);
        ASSERT_NE(a, nullptr) << f.text;
        EXPECT_EQ(a->label(), f.text);
        EXPECT_TRUE((bool)a->onClick) << f.text;
    }

    // Back to program 0, with one tick to settle, before the repaint counters are attached. The
    // tick after that has nothing new to show.
    processor.setCurrentProgram(0);
    panel.timerCallback();
    TempFolder temp("velk_topbar");
    juce::String error;
    auto& bankRepaints = GuiHarness::countRepaints(*bank);
    auto& programRepaints = GuiHarness::countRepaints(*program);
    panel.timerCallback();
    EXPECT_EQ(bankRepaints.count, 0) << "nothing changed";
    // smallBank(temp, 2) writes two built-in programs to small.fxb. Loading it swaps the bank
    // while the program index stays at 0.
    ASSERT_TRUE(processor.loadBankFile(smallBank(temp, 2), error)) << error;
    // This is checked before any tick, so the bank label does not wait for timerCallback.
    EXPECT_EQ(bank->label(), "small"); // a loaded bank is named for its file
    // The program's index stayed, but the next tick still shows the new names.
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    panel.timerCallback();
    // lastNames joins the bank name and the program name with a newline. A change in either string
    // triggers repaints even when the index is unchanged.
    EXPECT_EQ(panel.lastNames, "small\n" + processor.getProgramName(0));
    EXPECT_GT(bankRepaints.count, 0);
    EXPECT_GT(programRepaints.count, 0);
}

TEST(ModernTopBar, StepsWrapAndDoNothingInAnEmptyBank)
{
    VelkProcessor processor;
    Modern::Panel panel(processor, nullptr);
    auto* previous = actionAt(panel, TopBar::previous);
    auto* next = actionAt(panel, TopBar::next);
    // From program 0, stepping back wraps to the last of the 128 built-in programs, and stepping
    // on from 127 returns to 0.
    previous->onClick();
    EXPECT_EQ(processor.getCurrentProgram(), 127);
    next->onClick();
    EXPECT_EQ(processor.getCurrentProgram(), 0);

    {
        const juce::ScopedLock lock(processor.bankLock);
        // With zero programs the steps must leave the index at 0. The program menu is then empty,
        // and the label keeps the number with an empty name.
        processor.bank.patches.clear();
    }
    previous->onClick();
    next->onClick();
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_TRUE(itemsOf(panel.programMenu()).empty());
    EXPECT_EQ(actionAt(panel, TopBar::program)->label(), "001    ");
}

TEST(ModernTopBar, BuiltInBankIsTickedOnlyWhileItIsCurrent)
{
    VelkProcessor processor;
    Modern::Panel panel(processor, nullptr);
    const auto items = itemsOf(panel.fileItems());
    // Seven entries: Built-in bank (id 1), a separator, the two bank items, a separator, then the
    // two patch items.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_TRUE(items[1].separator);
    EXPECT_TRUE(items[4].separator);
    EXPECT_TRUE(find(items, 1)->ticked);

    TempFolder temp("velk_filemenu");
    juce::String error;
    ASSERT_TRUE(processor.loadBankFile(smallBank(temp, 2), error)) << error;
    processor.setCurrentProgram(1);
    // Once a file bank is loaded, the built-in entry is no longer ticked.
    EXPECT_FALSE(find(itemsOf(panel.fileItems()), 1)->ticked);

    // Id 0 is a dismissed menu and id 6 names no item, so both must leave the two-program bank in
    // place.
    panel.filePicked(0);
    panel.filePicked(6);
    EXPECT_EQ(processor.getNumPrograms(), 2);
    // RecordedAlerts captures questions instead of showing them. None may be asked here, because
    // nothing in the loaded bank has changed since it was read.
    GuiHarness::RecordedAlerts alerts; // a bank just read from its file holds nothing to lose
    // Id 1 brings back the built-in bank: bankIndex 0, 128 programs, program 0, and no file
    // chooser left behind.
    panel.filePicked(1);
    EXPECT_EQ(alerts.questions.size(), 0u);
    EXPECT_EQ(processor.bankIndex, 0);
    EXPECT_EQ(processor.getNumPrograms(), 128);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_TRUE(find(itemsOf(panel.fileItems()), 1)->ticked);
    EXPECT_EQ(panel.chooser, nullptr);
}

TEST(ModernTopBar, MenusOpenAtTheClickedAction)
{
    VelkProcessor processor;
    juce::Component parent;
    parent.setBounds(0, 0, 1400, 1000);
    Modern::Panel panel(processor, nullptr);
    parent.addAndMakeVisible(panel);
    panel.setTopLeftPosition(40, 30);
    // The editor scales the panel.
    panel.setTransform(juce::AffineTransform::scale(0.5f).translated(10.0f, 0.0f));

    for (const auto area : {TopBar::program, TopBar::bank, TopBar::files, TopBar::random})
    {
        // Each menu must target the panel and anchor on the clicked action's rectangle in screen
        // space, never on the whole panel.
        const auto options = panel.menuOptions(area);
        EXPECT_EQ(options.getTargetComponent(), &panel);
        EXPECT_EQ(options.getTargetScreenArea(), panel.localAreaToGlobal(area));
        EXPECT_NE(options.getTargetScreenArea(), panel.getScreenBounds());
    }
    // Worked anchor for the program action at panel x 414. The panel's own x of 40 is halved to
    // 20, the translation adds 10, and 414 is halved to 207, giving 237.
    EXPECT_EQ(panel.localAreaToGlobal(TopBar::program).getX(), 40 / 2 + 10 + 414 / 2);
}

TEST(ModernRandomMenu, ItemsIdsAndStates)
{
    VelkProcessor processor;
    Modern::Panel panel(processor, nullptr);
    const auto items = itemsOf(panel.randomItems());

    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].header);
    EXPECT_EQ(items[0].text, "New patch");
    // Ids 1 to 7 are the seven characters, in this order.
    const char* characters[] = {"Any", "Pad", "Keys", "Bell", "Bass", "Lead", "Morph"};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(items[(size_t)i + 1].id, i + 1);
        EXPECT_EQ(items[(size_t)i + 1].text, characters[i]);
    }
    // Id 20 crossbreeds. Item 9 is a separator, then the part submenu entry.
    EXPECT_EQ(items[8].id, 20);
    EXPECT_EQ(items[8].text, "Crossbreed two factory patches");
    EXPECT_TRUE(items[9].separator);
    EXPECT_TRUE(items[10].submenu);
    EXPECT_EQ(items[10].text, "New part only");
    const char* parts[] = {"Harmonics A",   "Harmonics B", "Harmonics A and B",
                           "Wave Env",      "Filter",      "Amp",
                           "LFO / Vibrato", "Effects",     "Detune, Drift and line filters"};
    for (size_t k = 0; k < 9; ++k)
    {
        // Part ids run from 30 to 38 and are all enabled while originalOnly is off.
        EXPECT_EQ(items[11 + k].id, 30 + (int)k);
        EXPECT_EQ(items[11 + k].text, parts[k]);
        EXPECT_TRUE(items[11 + k].enabled);
    }
    EXPECT_TRUE(items[20].submenu);
    EXPECT_EQ(items[20].text, "Vary this patch");
    const char* amounts[] = {"Subtle", "Medium", "Strong"};
    for (size_t k = 0; k < 3; ++k)
    {
        // Vary amounts use ids 40 to 42.
        EXPECT_EQ(items[21 + k].id, 40 + (int)k);
        EXPECT_EQ(items[21 + k].text, amounts[k]);
    }
    EXPECT_TRUE(items[24].separator);
    EXPECT_EQ(items[25].id, 50);
    EXPECT_EQ(items[25].text, "Original features only (plays the same in the original Velk)");
    EXPECT_FALSE(items[25].ticked);
    EXPECT_EQ(items[26].id, 51);
    EXPECT_EQ(items[26].text, "Undo random");
    // Undo starts disabled because a new panel has no history.
    EXPECT_FALSE(items[26].enabled);
    EXPECT_EQ(items.size(), 27u);

    // Dismissed or unknown ids do nothing.
    for (int id : {0, 8, 19, 21, 39, 43, 52, -1})
        panel.randomPicked(id);
    GuiHarness::pump();
    EXPECT_TRUE(panel.history.empty());
    EXPECT_FALSE(panel.options.originalOnly);

    // "Original features only" ticks and disables the added parameters' item, and back.
    panel.randomPicked(50);
    EXPECT_TRUE(panel.options.originalOnly);
    EXPECT_TRUE(find(itemsOf(panel.randomItems()), 50)->ticked);
    EXPECT_FALSE(find(itemsOf(panel.randomItems()), 38)->enabled);
    EXPECT_TRUE(find(itemsOf(panel.randomItems()), 37)->enabled);
    panel.randomPicked(50);
    EXPECT_FALSE(panel.options.originalOnly);
    EXPECT_FALSE(find(itemsOf(panel.randomItems()), 50)->ticked);
    EXPECT_TRUE(find(itemsOf(panel.randomItems()), 38)->enabled);
    EXPECT_TRUE(panel.history.empty());
}

// Every item that makes a patch, and what it must ask of the randomiser.
TEST(ModernRandomMenu, EachItemAsksForItsCharacterPartsOrAmount)
{
    namespace R = Velk::Randomise;
    using Call = Modern::Panel::RandomRequest::Call;
    struct Row
    {
        int id;
        Call call;
        R::Character character;
        // `parts` is a bit mask, and 255 sets all eight bits for a whole patch. Part ids map to
        // single bits, except 32, which asks for 3 (bits 1 and 2, harmonics A and B together).
        int parts;
        float amount;
        bool keepName;
    };
    const Row rows[] = {
        // "New patch": a whole patch of the item's character; the program takes the result's name.
        {1, Call::generate, R::Character::Any, 255, 0.0f, false},
        {2, Call::generate, R::Character::Pad, 255, 0.0f, false},
        {3, Call::generate, R::Character::Keys, 255, 0.0f, false},
        {4, Call::generate, R::Character::Bell, 255, 0.0f, false},
        {5, Call::generate, R::Character::Bass, 255, 0.0f, false},
        {6, Call::generate, R::Character::Lead, 255, 0.0f, false},
        {7, Call::generate, R::Character::Morph, 255, 0.0f, false},
        {20, Call::crossbreed, R::Character::Any, 0, 0.0f, false},
        // "New part only": one part, any character, the name kept.
        {30, Call::generate, R::Character::Any, 1, 0.0f, true},
        {31, Call::generate, R::Character::Any, 2, 0.0f, true},
        {32, Call::generate, R::Character::Any, 3, 0.0f, true},
        {33, Call::generate, R::Character::Any, 4, 0.0f, true},
        {34, Call::generate, R::Character::Any, 8, 0.0f, true},
        {35, Call::generate, R::Character::Any, 16, 0.0f, true},
        {36, Call::generate, R::Character::Any, 32, 0.0f, true},
        {37, Call::generate, R::Character::Any, 64, 0.0f, true},
        {38, Call::generate, R::Character::Any, 128, 0.0f, true},
        // "Vary this patch".
        {40, Call::vary, R::Character::Any, 0, 0.15f, true},
        {41, Call::vary, R::Character::Any, 0, 0.35f, true},
        {42, Call::vary, R::Character::Any, 0, 0.65f, true},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.id);
        // requestFor is called on the class, so mapping an id to a request needs no panel.
        const auto asked = Modern::Panel::requestFor(r.id);
        EXPECT_EQ(asked.call, r.call);
        EXPECT_EQ(asked.keepName, r.keepName);
        // Character and parts are compared only for generate, and the amount only for vary. The
        // other fields of a request are left unchecked.
        if (r.call == Call::generate)
        {
            EXPECT_EQ(asked.character, r.character);
            EXPECT_EQ(asked.parts, r.parts);
        }
        if (r.call == Call::vary)
        {
            EXPECT_FLOAT_EQ(asked.amount, r.amount);
        }
    }
    // Ids 50 and 51 act on the panel directly, so like the gap ids they must map to Call::none.
    for (const int id : {0, 8, 19, 21, 29, 39, 43, 50, 51, -1})
        EXPECT_EQ(Modern::Panel::requestFor(id).call, Call::none) << id;
}

TEST(ModernRandomise, HistoryKeepsTheNewest30AndUndoesNewestFirst)
{
    VelkProcessor processor;
    processor.setCurrentProgram(2);
    const auto firstName = processor.getProgramName(2);
    Modern::Panel panel(processor, nullptr);
    const int h1 = Velk::ids()[0];

    for (int k = 1; k <= 31; ++k)
        change(panel, madeUp((float)k / 4.0f, "R" + juce::String(k), 1.0f + (float)k / 32.0f), false);
    // The 31st change pushes out the oldest entry, leaving 30. Each entry holds the state from
    // before its change, so the oldest now holds R1, the state before change 2.
    ASSERT_EQ(panel.history.size(), 30u);
    EXPECT_EQ(processor.getProgramName(2), "R31");
    EXPECT_NEAR(live(processor, h1), 31.0f / 4.0f, 1e-3f);
    EXPECT_NEAR(processor.currentTrim.load(), 1.0f + 31.0f / 32.0f, 1e-6f);
    // The first change's earlier state is gone; the oldest entry is before the second change.
    EXPECT_EQ(panel.history.front().name, "R1");
    // The undo label names the program name that the newest entry would restore.
    EXPECT_EQ(find(itemsOf(panel.randomItems()), 51)->text, "Undo random (back to R30)");
    EXPECT_TRUE(find(itemsOf(panel.randomItems()), 51)->enabled);

    // Undos run newest first. Each one restores the name, first harmonic and trim from before the
    // matching change, down to R1.
    for (int k = 30; k >= 1; --k)
    {
        panel.randomPicked(51);
        EXPECT_EQ(processor.getProgramName(2), "R" + juce::String(k));
        EXPECT_NEAR(live(processor, h1), (float)k / 4.0f, 1e-3f);
        EXPECT_NEAR(processor.currentTrim.load(), 1.0f + (float)k / 32.0f, 1e-6f);
    }
    EXPECT_TRUE(panel.history.empty());
    const auto emptied = itemsOf(panel.randomItems());
    const auto* undo = find(emptied, 51);
    EXPECT_EQ(undo->text, "Undo random");
    EXPECT_FALSE(undo->enabled);
    // Undo on an empty history changes nothing. The built-in name from before change 1 cannot be
    // reached, and the next line confirms it differs from R1.
    panel.undoRandom();
    EXPECT_EQ(processor.getProgramName(2), "R1");
    EXPECT_NE(firstName, "R1");
}

TEST(ModernRandomise, UndoGoesBackIntoTheRecordedProgram)
{
    VelkProcessor processor;
    processor.setCurrentProgram(3);
    const auto name3 = processor.getProgramName(3), name7 = processor.getProgramName(7);
    const float trim3 = processor.currentTrim.load();
    std::vector<float> before(Velk::numParams);
    for (int row = 0; row < Velk::numParams; ++row)
        before[(size_t)row] = live(processor, row);

    Modern::Panel panel(processor, nullptr);
    change(panel, madeUp(9.0f, "Changed", 3.5f), false);
    EXPECT_EQ(processor.getProgramName(3), "Changed");
    // Switching to program 7 after the change tests that undo follows the program recorded in the
    // entry, not the current one.
    processor.setCurrentProgram(7);

    panel.undoRandom();
    // Undo selects program 3 again and restores its name, trim and every parameter, while leaving
    // program 7's name alone.
    EXPECT_EQ(processor.getCurrentProgram(), 3);
    EXPECT_EQ(processor.getProgramName(3), name3);
    EXPECT_EQ(processor.getProgramName(7), name7);
    EXPECT_FLOAT_EQ(processor.currentTrim.load(), trim3);
    for (int row = 0; row < Velk::numParams; ++row)
        EXPECT_NEAR(live(processor, row), before[(size_t)row], 1e-4f * (1.0f + std::abs(before[(size_t)row])))
            << row;
    // Stored, not only played.
    processor.setCurrentProgram(0);
    // Leaving program 3 and selecting it again reloads it from the bank. This shows the undo was
    // written into the stored program as well as the live parameters.
    processor.setCurrentProgram(3);
    EXPECT_NEAR(live(processor, Velk::ids()[0]), before[(size_t)Velk::ids()[0]], 1e-4f);
}

TEST(ModernRandomise, UndoAfterASmallerBankGoesIntoTheCurrentProgram)
{
    VelkProcessor processor;
    processor.setCurrentProgram(5);
    const auto name5 = processor.getProgramName(5);
    Modern::Panel panel(processor, nullptr);
    change(panel, madeUp(4.0f, "Changed", 1.5f), false);

    TempFolder temp("velk_undo_bank");
    juce::String error;
    // The entry records program 5, but the loaded bank has only two programs. Undo must then write
    // into the current program instead.
    ASSERT_TRUE(processor.loadBankFile(smallBank(temp, 2), error)) << error;
    EXPECT_EQ(panel.history.size(), 1u); // bank changes keep the history
    // Program 1 is current when undoing, so the earlier state lands there and program 0 keeps its
    // name.
    processor.setCurrentProgram(1);
    const auto other = processor.getProgramName(0);

    panel.undoRandom();
    EXPECT_EQ(processor.getCurrentProgram(), 1);
    EXPECT_EQ(processor.getProgramName(1), name5);
    EXPECT_EQ(processor.getProgramName(0), other);
    EXPECT_TRUE(panel.history.empty());
}

TEST(ModernRandomise, AChangeAskedForByAGonePanelNeverRuns)
{
    VelkProcessor processor;
    {
        // The panel lives only inside this block. The two requests below are queued while it
        // exists, but would run after it is destroyed.
        Modern::Panel panel(processor, nullptr);
        change(panel, madeUp(2.0f, "Made up", 1.0f), false);
        EXPECT_EQ(panel.history.size(), 1u);
        // Both start on the next loop pass, when the panel is gone.
        panel.randomPicked(4);
        actionAt(panel, TopBar::vary)->onClick();
    }
    GuiHarness::pump();
    // After pumping, the program must still hold exactly the made-up values and name. Neither the
    // character request (id 4) nor vary may have run.
    EXPECT_EQ(processor.getProgramName(0), "Made up");
    const auto made = madeUp(2.0f, "Made up", 1.0f);
    for (int row = 0; row < Velk::numParams; ++row)
        EXPECT_NEAR(live(processor, row), made.values[(size_t)row],
                    1e-4f * (1.0f + std::abs(made.values[(size_t)row])))
            << row;

    // A new panel starts with an empty history.
    Modern::Panel again(processor, nullptr);
    // History belongs to the panel, so a new panel over the same processor starts with none and
    // undo disabled.
    EXPECT_TRUE(again.history.empty());
    EXPECT_FALSE(find(itemsOf(again.randomItems()), 51)->enabled);
}

// The randomiser itself, seeded: a new Bell renames the program, a new filter
// keeps the name and the harmonics, and undo brings back the earlier sound.
TEST(ModernRandomise, EachItemRunsItsOwnRandomiserCall)
{
    namespace R = Velk::Randomise;
    // The item, and the call it must make with the panel's seed and options.
    struct Case
    {
        int id;
        // Reproduces, outside the panel, the call that the item must make. It takes the live
        // values from before the pick and a Random seeded like the panel's.
        std::function<Result(const std::vector<float>&, juce::Random&)> call;
        bool keepsName;
    };
    // The same options go to the panel and to every expected call, so the two results can only
    // match if the panel passes its options through.
    const R::Options original{true};
    const Case cases[] = {
        {20, [&](const auto&, auto& r) { return R::crossbreed(original, r); }, false},
        {30,
         [&](const auto& v, auto& r)
         { return R::generate(v, R::Character::Any, R::Part::harmonicsA, original, r); },
         true},
        {40, [&](const auto& v, auto& r) { return R::vary(v, 0.15f, original, r); }, true},
        {41, [&](const auto& v, auto& r) { return R::vary(v, 0.35f, original, r); }, true},
        {42, [&](const auto& v, auto& r) { return R::vary(v, 0.65f, original, r); }, true},
    };
    for (const auto& c : cases)
    {
        // A fresh processor and panel per case keep each history at exactly one entry.
        VelkProcessor processor;
        processor.setCurrentProgram(7);
        const auto name = processor.getProgramName(7);
        Modern::Panel panel(processor, nullptr);
        panel.options = original;
        const auto before = panel.liveValues();
        // The panel's Random and the local one get the same seed. Their results match only if the
        // panel draws nothing else from its Random before the call.
        panel.random.setSeed(c.id);
        panel.randomPicked(c.id);
        GuiHarness::pump();

        juce::Random random(c.id);
        const auto expected = c.call(before, random);
        ASSERT_EQ(panel.history.size(), 1u) << c.id;
        // Items that keep the name leave program 7's own name. The others take the name from the
        // result.
        EXPECT_EQ(processor.getProgramName(7), c.keepsName ? name : expected.name) << c.id;
        EXPECT_FLOAT_EQ(processor.currentTrim.load(), expected.trim) << c.id;
        for (int row = 0; row < Velk::numParams; ++row)
            EXPECT_NEAR(live(processor, row), expected.values[(size_t)row],
                        1e-4f * (1.0f + std::abs(expected.values[(size_t)row])))
                << c.id << " row " << row;
    }
}

TEST(ModernRandomise, SeededBellAndANewFilterAreUndone)
{
    VelkProcessor processor;
    processor.setCurrentProgram(4);
    const auto name = processor.getProgramName(4);
    const float trim = processor.currentTrim.load();
    std::vector<float> before(Velk::numParams);
    for (int row = 0; row < Velk::numParams; ++row)
        before[(size_t)row] = live(processor, row);

    Modern::Panel panel(processor, nullptr);
    // Seed 18 with id 4 (Bell) fixes the outcome, so the checks below hold on every run.
    panel.random.setSeed(18);
    panel.randomPicked(4);
    GuiHarness::pump();
    ASSERT_EQ(panel.history.size(), 1u);
    // The history entry holds the name and program number from before the change.
    EXPECT_EQ(panel.history.back().name, name);
    EXPECT_EQ(panel.history.back().program, 4);
    EXPECT_NE(processor.getProgramName(4), name);
    EXPECT_FALSE(processor.getProgramName(4).isEmpty());
    int changed = 0;
    for (int row = 0; row < Velk::numParams; ++row)
        changed += std::abs(live(processor, row) - before[(size_t)row]) > 1e-4f;
    // More than ten rows changing shows a whole new patch was made, not one part.
    EXPECT_GT(changed, 10);
    EXPECT_EQ(Velk::Randomise::classify(panel.liveValues()), Velk::Randomise::Character::Bell);

    const auto bellName = processor.getProgramName(4);
    const auto bell = panel.liveValues();
    // Id 34 asks for the Filter part alone (mask 8), so the Bell's name and all 32 harmonic roles
    // must stay as they were.
    panel.randomPicked(34);
    GuiHarness::pump();
    EXPECT_EQ(panel.history.size(), 2u);
    EXPECT_EQ(processor.getProgramName(4), bellName);
    EXPECT_EQ(find(itemsOf(panel.randomItems()), 51)->text, "Undo random (back to " + bellName + ")");
    for (int role = 0; role < 32; ++role)
        EXPECT_NEAR(live(processor, Velk::ids()[role]), bell[(size_t)Velk::ids()[role]], 1e-4f) << role;

    // Two undos pass back through the Bell to the original name, trim and values.
    panel.randomPicked(51);
    panel.randomPicked(51);
    EXPECT_EQ(processor.getProgramName(4), name);
    EXPECT_FLOAT_EQ(processor.currentTrim.load(), trim);
    for (int row = 0; row < Velk::numParams; ++row)
        EXPECT_NEAR(live(processor, row), before[(size_t)row], 1e-4f * (1.0f + std::abs(before[(size_t)row])))
            << row;
}

TEST(ModernRandomise, AChangeTakesTheResultsNameOrKeepsTheProgramsAsAsked)
{
    VelkProcessor processor;
    processor.setCurrentProgram(3);
    const auto name3 = processor.getProgramName(3);
    Modern::Panel panel(processor, nullptr);
    change(panel, madeUp(2.0f, "Fresh", 1.5f), false);
    EXPECT_EQ(processor.getProgramName(3), "Fresh");
    EXPECT_FLOAT_EQ(processor.currentTrim.load(), 1.5f);
    ASSERT_EQ(panel.history.size(), 1u);
    EXPECT_EQ(panel.history.back().name, name3);
    EXPECT_EQ(panel.history.back().program, 3);
    // keepName true keeps "Fresh", though the values and the new history entry still come from the
    // result.
    change(panel, madeUp(3.0f, "Ignored", 1.0f), true);
    EXPECT_EQ(processor.getProgramName(3), "Fresh");
    EXPECT_NEAR(live(processor, Velk::ids()[0]), 3.0f, 1e-4f);
    EXPECT_EQ(panel.history.size(), 2u);
}

TEST(ModernRandomise, VaryKeepsTheNameAndAddsOneUndo)
{
    VelkProcessor processor;
    Modern::Panel panel(processor, nullptr);
    const auto name = processor.getProgramName(0);
    const auto before = panel.liveValues();
    // The vary button calls the same deferred path as the menu: nothing happens until the loop is
    // pumped.
    actionAt(panel, TopBar::vary)->onClick();
    EXPECT_TRUE(panel.history.empty()); // it starts on the next pass, under the wait cursor
    GuiHarness::pump();
    ASSERT_EQ(panel.history.size(), 1u);
    EXPECT_EQ(processor.getProgramName(0), name);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_NE(panel.liveValues(), before);
    EXPECT_EQ(find(itemsOf(panel.randomItems()), 51)->text, "Undo random (back to " + name + ")");
    panel.randomPicked(51);
    // The undo restores the values exactly; the vectors are compared with equality, not within a
    // tolerance.
    EXPECT_EQ(panel.liveValues(), before);
    EXPECT_TRUE(panel.history.empty());
}
