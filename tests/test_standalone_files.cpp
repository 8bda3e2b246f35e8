/*
 * Tests the standalone app's helpers for window placement and state files. A saved window
 * position, stored as strings in a property set, is pulled into the screens' area. The start of
 * the file choosers is worked out from the last state file used, falling back to a default folder.
 * Loading or saving a state file reports failures with the quoted file name and a reason, and a
 * failed load leaves the processor's state as it was. The options menu's items and the handler for
 * a chosen file are checked together: the handler remembers the path and raises a warning when a
 * load fails.
 */
#include "AudioChecks.h"
#include "GuiHarness.h"
#include "TempFolder.h"

#include "core/PluginProcessor.h"
#include "editor/FileActions.h"
#include "standalone/StateFiles.h"
#include "standalone/WindowPlace.h"

#include <gtest/gtest.h>

#include <vector>

using AudioChecks::stateOf;

TEST(StandaloneWindow, ASavedPositionIsBroughtOntoTheScreens)
{
    // One screen spans 0..1600 by 0..1200. The pair spans x from -1920 to 1600 and y from -200 to
    // 1200.
    const juce::Rectangle<int> screen(0, 0, 1600, 1200), twoScreens(-1920, -200, 3520, 1400);
    struct Case
    {
        const char* name;
        juce::Rectangle<int> screens;
        const char *x, *y;             // saved; nullptr for none
        const char *placedX, *placedY; // afterwards
    };
    // Each axis is clamped on its own to the screens' span, with both ends included. For example,
    // x 2147483647 becomes 1600 and y -99999999999999999999 becomes 0; on two screens, (-5000,
    // 5000) becomes (-1920, 1200). "west" ends up as 0, and a key that was never saved stays
    // absent.
    const Case cases[] = {
        {"no position", screen, nullptr, nullptr, nullptr, nullptr},
        {"on the screen", screen, "100", "200", "100", "200"},
        {"the framework's own default", screen, "-100", "-100", "0", "0"},
        {"near the int range", screen, "2147483647", "2147483600", "1600", "1200"},
        {"near its bottom", screen, "-2147483648", "-2147483600", "0", "0"},
        {"past the int range", screen, "99999999999999999999", "-99999999999999999999", "1600", "0"},
        {"only one given", screen, "2147483000", nullptr, "1600", nullptr},
        {"not a number", screen, "west", "5", "0", "5"},
        {"on a second screen", twoScreens, "-1000", "-150", "-1000", "-150"},
        {"off both screens", twoScreens, "-5000", "5000", "-1920", "1200"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh set for each case, so that no key carries over from the case before.
        juce::PropertySet settings;
        if (c.x != nullptr)
            settings.setValue(Velk::Standalone::windowXKey, c.x);
        if (c.y != nullptr)
            settings.setValue(Velk::Standalone::windowYKey, c.y);
        Velk::Standalone::keepWindowOnScreens(settings, c.screens);
        EXPECT_EQ(settings.containsKey(Velk::Standalone::windowXKey), c.placedX != nullptr);
        EXPECT_EQ(settings.containsKey(Velk::Standalone::windowYKey), c.placedY != nullptr);
        if (c.placedX != nullptr)
        {
            EXPECT_EQ(settings.getValue(Velk::Standalone::windowXKey), c.placedX);
        }
        if (c.placedY != nullptr)
        {
            EXPECT_EQ(settings.getValue(Velk::Standalone::windowYKey), c.placedY);
        }
    }
}

TEST(StandaloneStateFiles, ChoosersStartOnAFileInAFolderThatExists)
{
    TempFolder temp("velk_state_start");
    const auto chosen = temp.folder.getChildFile("Mine.state");
    const auto start = Velk::FileActions::startFolder();
    struct Case
    {
        const char* name;
        juce::String last;
        juce::File saver, loader;
    };
    // Mine.state is never created, but its folder exists, so it is kept for both choosers. A
    // folder, a path in a missing folder and a relative name all fall back: the saver is offered
    // Velk.state in the start folder and the loader the start folder itself.
    const Case cases[] = {
        {"none chosen yet", {}, start.getChildFile("Velk.state"), start},
        {"a file chosen before", chosen.getFullPathName(), chosen, chosen},
        // The framework's own start, a documents folder, taken as a file name.
        {"a folder", temp.folder.getFullPathName(), start.getChildFile("Velk.state"), start},
        {"a file in a folder gone", temp.folder.getChildFile("gone/Old.state").getFullPathName(),
         start.getChildFile("Velk.state"), start},
        {"a relative name", "Documents", start.getChildFile("Velk.state"), start},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::PropertySet settings;
        if (c.last.isNotEmpty())
            settings.setValue(Velk::Standalone::lastStateFileKey, c.last);
        // true asks for the saver's start and false for the loader's.
        const auto saver = Velk::Standalone::stateChooserStart(settings, true);
        EXPECT_EQ(saver, c.saver);
        // Whatever the case, the saver opens on a file name inside a folder that exists.
        EXPECT_FALSE(saver.isDirectory());
        EXPECT_TRUE(saver.getParentDirectory().isDirectory());
        EXPECT_EQ(Velk::Standalone::stateChooserStart(settings, false), c.loader);
    }
}

TEST(StandaloneStateFiles, AStateFileThatCannotBeLoadedIsNamedAndChangesNothing)
{
    TempFolder temp("velk_state_files");
    VelkProcessor source;
    source.setCurrentProgram(5);
    const auto saved = temp.folder.getChildFile("Saved.state");
    // The saved file holds program 5, and blob is that state's bytes, used both for the truncated
    // case and for the final round trip.
    ASSERT_TRUE(Velk::Standalone::saveStateFile(source, saved).wasOk());
    const auto blob = stateOf(source);
    juce::MemoryBlock otherRoot;
    // Well-formed binary XML whose root is not Velk's, so only the check on the root element can
    // reject it.
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("Other"), otherRoot);

    struct Case
    {
        const char* name;
        const char* file;
        juce::MemoryBlock bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"an empty file", "Empty.state", {}, "is empty"},
        {"junk", "Junk.state", juce::MemoryBlock("\x01\x02 junk", 7), "not a state saved by Velk"},
        {"a state cut short", "Cut.state", juce::MemoryBlock(blob.getData(), blob.getSize() / 2),
         "not a state saved by Velk"},
        {"another root element", "Other.state", otherRoot, "not a state saved by Velk"},
        {"a missing file", "Missing.state", {}, "does not exist"},
        {"a folder", "Folder.state", {}, "is a folder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = temp.folder.getChildFile(c.file);
        // Folder.state is made as a directory and Missing.state is never created; every other case
        // gets a file with its bytes.
        if (juce::String(c.file) == "Folder.state")
        {
            ASSERT_TRUE(file.createDirectory());
        }
        else if (juce::String(c.file) != "Missing.state")
        {
            // The framework deletes a file replaced with no bytes.
            ASSERT_TRUE(file.create().wasOk());
            ASSERT_TRUE(c.bytes.isEmpty() || file.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        }
        VelkProcessor processor;
        // Program 2 gives a state distinct from program 5, so any partial load would show in the
        // comparison below.
        processor.setCurrentProgram(2);
        const auto before = stateOf(processor);
        const auto result = Velk::Standalone::loadStateFile(processor, file);
        ASSERT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(juce::String("\"") + c.file + "\""))
            << result.getErrorMessage();
        EXPECT_TRUE(result.getErrorMessage().contains(c.reason)) << result.getErrorMessage();
        EXPECT_EQ(stateOf(processor), before);
    }

    // The saved file loads whole.
    VelkProcessor loaded;
    // The round trip restores program 5 and state bytes identical to those saved.
    ASSERT_TRUE(Velk::Standalone::loadStateFile(loaded, saved).wasOk());
    EXPECT_EQ(loaded.getCurrentProgram(), 5);
    EXPECT_EQ(stateOf(loaded), blob);

    // A save that cannot be made names the file.
    const auto result = Velk::Standalone::saveStateFile(source, temp.folder.getChildFile("gone/Velk.state"));
    // The folder gone does not exist, so the save fails, and the message must still name the file.
    ASSERT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("Velk.state")) << result.getErrorMessage();
}

TEST(StandaloneStateFiles, TheMenuOffersTheFrameworksItemsAndItsChoosersReport)
{
    // Separators are skipped, so only the IDs and texts of real items are compared, in menu order.
    std::vector<std::pair<int, juce::String>> items;
    const auto menu = Velk::Standalone::optionsMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (!it.getItem().isSeparator)
            items.emplace_back(it.getItem().itemID, it.getItem().text);
    const std::vector<std::pair<int, juce::String>> expected = {{1, "Audio/MIDI Settings..."},
                                                                {2, "Save current state..."},
                                                                {3, "Load a saved state..."},
                                                                {4, "Reset to default state"}};
    EXPECT_EQ(items, expected);

    TempFolder temp("velk_state_menu");
    const auto junk = temp.folder.getChildFile("Junk.state");
    ASSERT_TRUE(junk.replaceWithText("no state"));
    const auto good = temp.folder.getChildFile("Good.state");
    VelkProcessor processor;
    processor.setCurrentProgram(4);
    juce::PropertySet settings;
    // Collects warning texts so the test can count them and read what they say.
    GuiHarness::RecordedAlerts alerts;

    // true means save: the file is written with program 4, no warning is raised, and its path is
    // remembered.
    Velk::Standalone::finishStateChooser(processor, settings, true, good);
    EXPECT_TRUE(alerts.warnings.empty());
    EXPECT_EQ(settings.getValue(Velk::Standalone::lastStateFileKey), good.getFullPathName());

    processor.setCurrentProgram(7);
    const auto before = stateOf(processor);
    // A failed load raises exactly one warning that names the file and the reason. The state stays
    // unchanged, yet the path is still remembered.
    Velk::Standalone::finishStateChooser(processor, settings, false, junk);
    ASSERT_EQ(alerts.warnings.size(), 1u);
    EXPECT_TRUE(alerts.warnings[0].contains("\"Junk.state\"")) << alerts.warnings[0];
    EXPECT_TRUE(alerts.warnings[0].contains("not a state saved by Velk")) << alerts.warnings[0];
    EXPECT_EQ(stateOf(processor), before);
    EXPECT_EQ(settings.getValue(Velk::Standalone::lastStateFileKey), junk.getFullPathName());

    // Loading the good file brings back the program 4 saved above, with no new warning.
    Velk::Standalone::finishStateChooser(processor, settings, false, good);
    EXPECT_EQ(alerts.warnings.size(), 1u);
    EXPECT_EQ(processor.getCurrentProgram(), 4);
}
