// The modern view around a random change: before a seeded "New patch" >
// "Bell", after it, and after its undo.
//   velk_snap modern-bell out.png [seed=N] [program=N]
#include "Sheets.h"

#include "core/PluginProcessor.h"
#include "modern/Panel.h"

namespace
{
// How far each sheet takes the change: nowhere, through the pick, or through the pick and its
// undo.
enum class Stage
{
    before,
    bell,
    undone
};

juce::Image shoot(const Snap::Args& args, Stage stage)
{
    VelkProcessor processor;
    // Here the program is counted from 1: the value is clamped to 1..N and then lowered by one, so
    // program=0 and program=1 both give the first program.
    processor.setCurrentProgram(
        juce::jlimit(1, processor.getNumPrograms(), args.getValue("program", "1").getIntValue()) - 1);
    Modern::Panel panel(processor, [] {});
    // All three sheets start from the same program and seed (18 unless given), so together they
    // show one change.
    panel.seedRandom(args.getValue("seed", "18").getLargeIntValue());
    if (stage != Stage::before)
    {
        panel.randomPicked(4); // "Bell"
        Snap::pump();
    }
    // The undo comes after the pump that followed the pick, so it undoes a settled change.
    if (stage == Stage::undone)
        panel.undoRandom();
    Snap::pump();
    // One timer tick by hand, as a shown panel would have had, before the snapshot.
    panel.timerCallback();
    return panel.createComponentSnapshot(panel.getLocalBounds());
}

const Snap::Register before("modern-bell-before",
                            "the modern view before a seeded new Bell; seed=N program=N",
                            [](const Snap::Args& a) { return shoot(a, Stage::before); });
const Snap::Register bell("modern-bell",
                          "the modern view after a seeded \"New patch\" > \"Bell\"; seed=N program=N",
                          [](const Snap::Args& a) { return shoot(a, Stage::bell); });
const Snap::Register undone("modern-bell-undone",
                            "the modern view after the new Bell's undo; seed=N program=N",
                            [](const Snap::Args& a) { return shoot(a, Stage::undone); });
} // namespace
