/*
 * Checks the editor's program-stepping helpers. stepProgram and steppedProgram move by one with
 * wrap-around, programMenu builds the program pop-up, and programPicked maps a menu result back to
 * a program. useBankOf shrinks the bank or loads an empty bank file so cases can use any program
 * count, and itemTexts flattens a menu for comparison. The last test reads names on one thread
 * while another restores state, checking that each read returns a whole name.
 */
#include "FxbBuilder.h"
#include "TempFolder.h"

#include "core/PluginProcessor.h"
#include "editor/ProgramSteps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A processor whose bank holds `count` programs: the built-in bank cut down,
// or a bank file without programs for 0.
void useBankOf(VelkProcessor& p, int count, const juce::File& folder)
{
    // Zero programs come from loading an empty bank file rather than clearing the vector.
    if (count == 0)
    {
        juce::String error;
        ASSERT_TRUE(p.loadBankFile(FxbBuilder::emptyBank().writeTo(folder.getChildFile("Empty.fxb")), error))
            << error;
        return;
    }
    // Otherwise the built-in bank is cut down; the current program is left as it was.
    p.bank.patches.resize((size_t)count);
}

// The items' texts; the ids of the ticked items and of the items that end a
// column go into the lists given.
std::vector<juce::String> itemTexts(const juce::PopupMenu& menu, std::vector<int>* ticked = nullptr,
                                    std::vector<int>* columnEnds = nullptr)
{
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (columnEnds != nullptr && item.shouldBreakAfter)
            columnEnds->push_back(item.itemID);
        texts.push_back(item.text);
        if (ticked != nullptr && item.isTicked)
            ticked->push_back(item.itemID);
    }
    return texts;
}
} // namespace

TEST(ProgramSteps, StepsWrapAndAnEmptyBankStaysPut)
{
    struct Case
    {
        int programs, current, step, expected;
    } cases[] = {
        {128, 0, -1, 127}, {128, 127, +1, 0}, {128, 5, +1, 6}, {128, 5, -1, 4}, {1, 0, -1, 0},
        {1, 0, +1, 0},     {3, 2, +1, 0},     {3, 0, -1, 2},   {0, 5, +1, 5},   {0, 5, -1, 5},
    };
    TempFolder temp("velk_steps");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.programs) + " programs, at " + juce::String(c.current) + ", step " +
                     juce::String(c.step));
        VelkProcessor p;
        // The program is chosen before the bank shrinks, so the current index can exceed the
        // count, as 5 does with 0 programs.
        p.setCurrentProgram(c.current);
        useBankOf(p, c.programs, temp.folder);
        ASSERT_EQ(p.getNumPrograms(), c.programs);
        ASSERT_EQ(p.getCurrentProgram(), c.current);
        Velk::stepProgram(p, c.step);
        EXPECT_EQ(p.getCurrentProgram(), c.expected);
        EXPECT_EQ(Velk::steppedProgram(c.programs, c.current, c.step), c.programs == 0 ? -1 : c.expected);
    }
}

TEST(ProgramSteps, MenuHasColumnsOf32WithTheCurrentProgramTicked)
{
    VelkProcessor p;
    p.setCurrentProgram(40);
    std::vector<int> ticked, columnEnds;
    // Item ids are the program index plus 1 (program 40 is ticked as 41), and a column ends after
    // every 32nd item.
    const auto texts =
        itemTexts(Velk::programMenu(p, [&p](int i) { return p.getProgramName(i); }), &ticked, &columnEnds);
    ASSERT_EQ(texts.size(), 128u);
    EXPECT_EQ(texts[0], p.getProgramName(0));
    EXPECT_EQ(texts[127], p.getProgramName(127));
    EXPECT_EQ(ticked, std::vector<int>{41});
    EXPECT_EQ(columnEnds, (std::vector<int>{32, 64, 96}));
}

TEST(ProgramSteps, PickingSelectsAndDismissingDoesNothing)
{
    VelkProcessor p;
    p.setCurrentProgram(7);
    // Result 0 is a dismissed menu and changes nothing; 3 selects program 2; 129 lies past the 128
    // programs and is ignored.
    Velk::programPicked(p, 0);
    EXPECT_EQ(p.getCurrentProgram(), 7);
    Velk::programPicked(p, 3);
    EXPECT_EQ(p.getCurrentProgram(), 2);
    Velk::programPicked(p, 129);
    EXPECT_EQ(p.getCurrentProgram(), 2);
}

TEST(ProgramSteps, EmptyBankGivesAnEmptyMenu)
{
    TempFolder temp("velk_steps");
    VelkProcessor p;
    useBankOf(p, 0, temp.folder);
    EXPECT_TRUE(itemTexts(Velk::programMenu(p, [](int) { return juce::String("x"); })).empty());
}

// The editor's timer reads the names while a host restores states on its own
// thread; each read must see a whole name.
TEST(ProgramSteps, NamesReadWhileAnotherThreadRestoresStates)
{
    VelkProcessor source;
    source.changeProgramName(0, "Restored program");
    juce::MemoryBlock blob;
    source.getStateInformation(blob);

    const auto builtInName = Velk::factoryBanks().front().patches[0].name;
    VelkProcessor p;
    std::atomic<bool> stop{false};
    // Each round restores the saved state and then resets to the built-in bank, so program 0's
    // name alternates between the two names accepted below.
    std::thread host(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                p.setStateInformation(blob.getData(), (int)blob.getSize());
                p.selectFactoryBank(0);
            }
            stop = true;
        });
    int reads = 0;
    while (!stop)
    {
        const auto name = p.getProgramName(0);
        EXPECT_TRUE(name == "Restored program" || name == builtInName) << name;
        // The bank name stays the built-in one throughout the restores.
        EXPECT_EQ(p.bankName(), "Velk (built in)");
        ++reads;
    }
    host.join();
    EXPECT_GT(reads, 0);
}
