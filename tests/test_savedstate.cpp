/*
 * Checks how a saved state is read back, at three levels: the string check and decoder for the
 * framework's "count.text" encoding of a memory block, the processor's restoreState reporting
 * whether a blob loaded, and the standalone settings rescue. The rescue looks at a settings file,
 * finds a damaged state or a damaged file, keeps a byte-for-byte copy beside it under a new name
 * and hides the state value. rescueMessage turns the result into text. Each settings test writes
 * its file with settingsWith into a TempFolder and compares the file's bytes before and after.
 * openSettings runs the rescue as the file is opened, with a set of tools whose copy step a test
 * can replace.
 */
#include "TempFolder.h"

#include "core/PluginProcessor.h"
#include "presets/StateStringCheck.h"
#include "standalone/SettingsRescue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Passes only the string's characters, not its terminating zero, so a case's bytes are exactly
// what the check sees.
bool intactText(const std::string& text)
{
    return Velk::isIntactStateString(text.data(), text.size());
}

// The generator is seeded by each caller, so every run builds the same bytes; nextInt(256) yields
// 0 to 255, one byte's range.
juce::MemoryBlock randomBytes(size_t size, juce::Random& random)
{
    juce::MemoryBlock bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char)random.nextInt(256);
    return bytes;
}

// The framework's own comparison passes an empty block's null data to memcmp.
bool sameBytes(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // The sizes are compared first, and for two empty blocks the result is true without either
    // data pointer being read.
    return a.getSize() == b.getSize() &&
           (a.getSize() == 0 || std::memcmp(a.getData(), b.getData(), a.getSize()) == 0);
}

// The text with its leading count moved by `by`.
std::string countMoved(const std::string& text, long long by)
{
    // Expects a dot after a decimal count and nothing else before it; std::stoll throws otherwise.
    // For example, "3.AAAA" moved by 1 becomes "4.AAAA", and moved by -1 becomes "2.AAAA". The
    // long long parse lets counts beyond int be shifted too.
    const auto dot = text.find('.');
    return std::to_string(std::stoll(text.substr(0, dot)) + by) + text.substr(dot);
}
} // namespace

TEST(StateStringCheck, EveryStringTheFrameworkWritesIsAcceptedAndDecodesTheSame)
{
    // Seeded, so the bytes for each size are the same on every run.
    juce::Random random(7);
    // Sizes 0 to 9 give every remainder of a division by three several times, so each shape of the
    // last character group is tried. 31 to 33 sit around a power of two, and 1000 and 4097 are
    // longer texts.
    for (const size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 31u, 32u, 33u, 1000u, 4097u})
    {
        SCOPED_TRACE(size);
        const auto bytes = randomBytes(size, random);
        // The framework's text is a decimal byte count, a dot, then six-bit characters.
        const auto text = bytes.toBase64Encoding();
        // The same text is checked both as std::string and through the juce::String overload.
        const std::string s = text.toStdString();
        EXPECT_TRUE(intactText(s));
        EXPECT_TRUE(Velk::isIntactStateString(text));
        // As LV2 hosts keep it: with the zero after it.
        EXPECT_TRUE(Velk::isIntactStateString(s.c_str(), s.size() + 1));
        juce::MemoryBlock decoded;
        // Later lines compare against the decoded bytes, so a failed decode stops this size here.
        ASSERT_TRUE(Velk::decodeStateString(s.data(), s.size(), decoded));
        EXPECT_TRUE(sameBytes(decoded, bytes));
        // Any other count for the same text is damage.
        EXPECT_FALSE(intactText(countMoved(s, 1)));
        // With no bytes the text is "0.": a count one lower would be negative, and there is no
        // character to drop.
        if (size > 0)
        {
            EXPECT_FALSE(intactText(countMoved(s, -1)));
            EXPECT_FALSE(intactText(s.substr(0, s.size() - 1)));
        }
        // One character past what the count needs.
        EXPECT_FALSE(intactText(s + "A"));
    }
}

TEST(StateStringCheck, DamagedStringsAreRefused)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool intact;
    };
    // Each large count comes with only four characters, so the refusal is expected whether the
    // count overflows or just fails to match the length. The count must be plain decimal digits,
    // with no sign, blank or hexadecimal prefix. Bytes after a zero are ignored because reading
    // stops there, so "3.AA\0AA" is refused: only "3.AA" is read, two characters where three bytes
    // need four. "4.AAAAA" has five characters, and no count takes five, since 3 bytes take 4 and
    // 4 take 6. The last case has 64 characters, 384 bits, which is 48 bytes.
    const Case cases[] = {
        {"a negative count", "-1.AAAA", false},
        {"a count of 2^32 - 1", "4294967295.AAAA", false},
        {"a count past 64 bits", "99999999999999999999.A", false},
        {"a count of INT_MAX", "2147483647.AAAA", false},
        {"a count one past INT_MAX", "2147483648.AAAA", false},
        {"a count with a plus", "+4.AAAA", false},
        {"a count with a plus that fits the text", "+3.AAAA", false},
        {"a count after a blank", " 4.AAAA", false},
        {"a count after a blank that fits the text", " 3.AAAA", false},
        {"a count and no text", "4.", false},
        {"no dot", "3AAAA", false},
        {"no count", ".AAAA", false},
        {"nothing", "", false},
        {"a dot alone", ".", false},
        {"a count in hexadecimal", "0x3.AAAA", false},
        {"a character the encoding never writes", "3.AA=A", false},
        {"a blank in the text", "3.AA A", false},
        {"a line end after the text", "3.AAAA\n", false},
        {"a byte past ASCII", "3.AAA\xc3", false},
        {"bytes after the zero, which are not read", std::string("3.AAAA\0x", 8), true},
        {"zeros after the zero", std::string("3.AAAA\0\0", 8), true},
        {"a zero inside the text", std::string("3.AA\0AA", 7), false},
        {"text of a length no count has", "4.AAAAA", false},
        {"the shortest text of three bytes", "3.AAAA", true},
        {"leading zeros", "003.AAAA", true},
        {"nothing encoded", "0.", true},
        {"the encoding's every character",
         "48.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+.", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(intactText(c.text), c.intact);
        // Filled beforehand so a refused decode can be seen to leave its output as it was.
        juce::MemoryBlock bytes("kept", 4);
        // The decoder must give the same verdict as the check for every case.
        EXPECT_EQ(Velk::decodeStateString(c.text.data(), c.text.size(), bytes), c.intact);
        if (!c.intact)
        {
            EXPECT_EQ(bytes, juce::MemoryBlock("kept", 4));
        }
    }
    // A null pointer with zero length is refused.
    EXPECT_FALSE(Velk::isIntactStateString(nullptr, 0));
}

TEST(StateStringCheck, TheReaderSaysWhetherItLoaded)
{
    // A default processor's state is a blob known to load.
    VelkProcessor source;
    juce::MemoryBlock saved;
    source.getStateInformation(saved);
    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        bool loads;
    };
    // Half a saved state ends inside its data, so it must fail rather than load part of it.
    const Case cases[] = {
        {"a saved state", saved, true},
        {"nothing", {}, false},
        {"bytes that hold no state", juce::MemoryBlock("hello", 5), false},
        {"a saved state cut short", juce::MemoryBlock(saved.getData(), saved.getSize() / 2), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelkProcessor p;
        // An empty block may give a null pointer with size zero, which restoreState must refuse.
        EXPECT_EQ(p.restoreState(c.blob.getData(), (int)c.blob.getSize()), c.loads);
    }
}

namespace
{
juce::PropertiesFile::Options settingsOptions()
{
    // A negative delay turns off the timed save, so a value set during a test is not written on a
    // timer.
    juce::PropertiesFile::Options o;
    o.applicationName = "Velk";
    o.filenameSuffix = ".settings";
    o.millisecondsBeforeSaving = -1;
    return o;
}

// Every built settings text starts with this declaration and root element.
const char* const settingsHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";

// Always holds windowX of 123, so a test can see whether values beside the state survive. The
// state entry is written only for non-empty text, so an empty argument gives a file with no state
// at all.
juce::String settingsWith(const juce::String& state)
{
    return juce::String(settingsHeader) + "  <VALUE name=\"windowX\" val=\"123\"/>\n" +
           (state.isEmpty() ? juce::String() : "  <VALUE name=\"filterState\" val=\"" + state + "\"/>\n") +
           "</PROPERTIES>\n";
}
} // namespace

TEST(SettingsRescue, DamagedSettingsAreKeptBesideAndTheStateIsLeftOut)
{
    // The default processor's real state, encoded as the settings hold it.
    juce::MemoryBlock blob;
    VelkProcessor().getStateInformation(blob);
    const auto real = blob.toBase64Encoding();
    // A well-formed state blob whose XML root is "Other", readable but not the instrument's.
    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("Other"), otherRoot);
    struct Case
    {
        const char* name;
        juce::String file;
        // damaged says the rescue must act, and wholeFile that the file itself cannot be read, not
        // just the state value.
        bool damaged, wholeFile;
    };
    // A state cut by one character no longer matches its count. A file cut at 200 characters
    // breaks the XML, so the whole file is damaged. The last four cases are texts of the right
    // form whose bytes hold no usable state. The empty blob encodes as "0.", which the string
    // check accepts, but it is still counted as damage.
    const Case cases[] = {
        {"a saved state", settingsWith(real), false, false},
        {"no state", settingsWith({}), false, false},
        {"an empty state",
         settingsWith({}).replace("<VALUE name=\"windowX\"",
                                  "<VALUE name=\"filterState\" val=\"\"/><VALUE name=\"windowX\""),
         false, false},
        {"a negative count", settingsWith("-1.AAAA"), true, false},
        {"a count of 2^32 - 1", settingsWith("4294967295.AAAA"), true, false},
        {"a count of INT_MAX", settingsWith("2147483647.AAAA"), true, false},
        {"a state cut short", settingsWith(real.dropLastCharacters(1)), true, false},
        {"a file cut short", settingsWith(real).substring(0, 200), true, true},
        // Text of the right form whose bytes the instrument refuses.
        {"junk bytes", settingsWith(juce::MemoryBlock("\x01\x02junk", 6).toBase64Encoding()), true, false},
        {"a state's XML cut in half",
         settingsWith(juce::MemoryBlock(blob.getData(), blob.getSize() / 2).toBase64Encoding()), true, false},
        {"another root element", settingsWith(otherRoot.toBase64Encoding()), true, false},
        {"an empty blob", settingsWith(juce::MemoryBlock().toBase64Encoding()), true, false},
        {"a file of other bytes", "\x01\x02garbage\xff", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp("velk_rescue");
        const auto file = temp.folder.getChildFile("Velk.settings");
        // No byte-order header and plain line feeds, so the file's bytes are exactly the built
        // text.
        ASSERT_TRUE(file.replaceWithText(c.file, false, false, "\n"));
        // The bytes as written, to compare with the kept copy later.
        juce::MemoryBlock original;
        file.loadFileAsData(original);
        juce::PropertiesFile settings(file, settingsOptions());
        const auto rescue = Velk::Standalone::rescueDamagedSettings(settings);
        EXPECT_EQ(rescue.damaged, c.damaged);
        EXPECT_EQ(rescue.wholeFile, c.wholeFile);
        EXPECT_EQ(rescue.settings, file);
        // The copy goes in the same folder, named after the file with ".damaged" added.
        const auto copy = temp.folder.getChildFile("Velk.settings.damaged");
        EXPECT_EQ(copy.existsAsFile(), c.damaged);
        if (!c.damaged)
        {
            // Nothing is copied and nothing is said when there is no damage.
            EXPECT_EQ(rescue.kept, juce::File());
            EXPECT_TRUE(Velk::Standalone::rescueMessage(rescue).isEmpty());
            continue;
        }
        EXPECT_EQ(rescue.kept, copy);
        juce::MemoryBlock kept;
        copy.loadFileAsData(kept);
        // The copy holds the damaged file exactly, before any change the rescue made.
        EXPECT_EQ(kept, original);
        // The wrapper then finds no state to load, and the rest is kept.
        EXPECT_TRUE(settings.getValue(Velk::Standalone::stateKey).isEmpty());
        if (!c.wholeFile)
        {
            // Only when the damage is in the state value alone do the other values survive.
            EXPECT_EQ(settings.getValue("windowX"), "123");
        }
        // Saving the settings leaves the copy as it was.
        ASSERT_TRUE(settings.save());
        juce::MemoryBlock keptAfter;
        copy.loadFileAsData(keptAfter);
        EXPECT_EQ(keptAfter, original);
        // Read again, the saved settings are no damage.
        juce::PropertiesFile again(file, settingsOptions());
        EXPECT_FALSE(Velk::Standalone::rescueDamagedSettings(again).damaged);
    }
}

TEST(SettingsRescue, ASecondDamagedFileIsKeptUnderANewName)
{
    TempFolder temp("velk_rescue_twice");
    const auto file = temp.folder.getChildFile("Velk.settings");
    const auto first = temp.folder.getChildFile("Velk.settings.damaged");
    // An earlier copy already holds the ".damaged" name.
    ASSERT_TRUE(first.replaceWithText("earlier"));
    ASSERT_TRUE(file.replaceWithText(settingsWith("-1.AAAA"), false, false, "\n"));
    juce::PropertiesFile settings(file, settingsOptions());
    const auto rescue = Velk::Standalone::rescueDamagedSettings(settings);
    ASSERT_TRUE(rescue.damaged);
    // The new copy takes the next free name, with "(2)" added.
    EXPECT_EQ(rescue.kept, temp.folder.getChildFile("Velk.settings.damaged(2)"));
    EXPECT_EQ(rescue.kept.loadFileAsString(), settingsWith("-1.AAAA"));
    // The earlier copy is neither moved nor overwritten.
    EXPECT_EQ(first.loadFileAsString(), "earlier");
}

TEST(SettingsRescue, ADamagedStateInTheFallbackSettingsIsHidden)
{
    // The framework's application properties read the settings common to all
    // users when the user's own lack a value.
    TempFolder temp("velk_rescue_fallback");
    const auto common = temp.folder.getChildFile("common.settings");
    const auto own = temp.folder.getChildFile("Velk.settings");
    // The damage sits only in the fallback file, and the user's own file has no state, so a read
    // of the state falls through to the fallback.
    ASSERT_TRUE(common.replaceWithText(settingsWith("4294967295.AAAA"), false, false, "\n"));
    ASSERT_TRUE(own.replaceWithText(settingsWith({}), false, false, "\n"));
    juce::PropertiesFile fallback(common, settingsOptions());
    juce::PropertiesFile settings(own, settingsOptions());
    settings.setFallbackPropertySet(&fallback);
    const auto rescue = Velk::Standalone::rescueDamagedSettings(settings);
    // Damage found through the fallback counts as damage in a value, not in a whole file.
    EXPECT_TRUE(rescue.damaged);
    EXPECT_FALSE(rescue.wholeFile);
    EXPECT_TRUE(settings.getValue(Velk::Standalone::stateKey).isEmpty());
}

namespace
{
// Builds a result directly, so the message tests need no files on disk; the other flags keep their
// defaults.
Velk::Standalone::Rescue rescueOf(bool damaged, bool wholeFile, const juce::File& settings,
                                  const juce::File& kept)
{
    Velk::Standalone::Rescue r;
    r.damaged = damaged;
    r.wholeFile = wholeFile;
    r.settings = settings;
    r.kept = kept;
    return r;
}

// Marks a result where the settings file was left untouched, as openSettings does when no copy
// could be made.
Velk::Standalone::Rescue leftAlone(Velk::Standalone::Rescue r)
{
    r.leftAlone = true;
    return r;
}
} // namespace

TEST(SettingsRescue, TheMessageNamesTheFileAndTheCopy)
{
    // These paths are only used as text in the messages and never touched.
    const juce::File settings("/home/someone/.config/Velk.settings");
    const juce::File kept("/home/someone/.config/Velk.settings.damaged");
    // A file that cannot be read at all: whole-file damage, no copy, and the unreadable flag set.
    auto unreadable = leftAlone(rescueOf(true, true, settings, {}));
    unreadable.unreadable = true;
    // A folder where the settings file should be, with no damage.
    auto folder = rescueOf(false, false, settings, {});
    folder.folder = true;
    struct Case
    {
        const char* name;
        Velk::Standalone::Rescue rescue;
        // says lists parts the message must contain, never parts it must not.
        std::vector<const char*> says, never;
    };
    // With nothing to report, the message must not even hold the file's path, which contains the
    // program's name.
    const Case cases[] = {
        {"a damaged state",
         rescueOf(true, false, settings, kept),
         {"\"/home/someone/.config/Velk.settings\"", "default sound",
          "kept as \"/home/someone/.config/Velk.settings.damaged\""},
         {"could not be kept"}},
        {"a damaged file",
         rescueOf(true, true, settings, kept),
         {"\"/home/someone/.config/Velk.settings\"", "audio settings",
          "kept as \"/home/someone/.config/Velk.settings.damaged\""},
         {"could not be kept"}},
        {"no copy",
         leftAlone(rescueOf(true, false, settings, {})),
         {"\"/home/someone/.config/Velk.settings\"", "could not be kept", "leaves the file as it is"},
         {"kept as"}},
        {"a file that cannot be read",
         unreadable,
         {"\"/home/someone/.config/Velk.settings\"", "could not be read", "could not be kept",
          "leaves the file as it is"},
         {"kept as", "is damaged"}},
        {"a folder", folder, {"\"/home/someone/.config/Velk.settings\"", "is a folder", "save"}, {"kept"}},
        {"nothing to say", rescueOf(false, false, settings, {}), {}, {"Velk"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto message = Velk::Standalone::rescueMessage(c.rescue);
        for (const char* part : c.says)
            EXPECT_TRUE(message.contains(part)) << message;
        for (const char* part : c.never)
            EXPECT_FALSE(message.contains(part)) << message;
    }
}

namespace
{
// Settings options for openSettings on `file`: on Linux the folder name is
// the whole path of the folder, for the common settings too.
juce::PropertiesFile::Options optionsFor(const juce::File& file)
{
    // The settings file's folder becomes the folder name, so openSettings finds the test's file.
    auto o = settingsOptions();
    o.folderName = file.getParentDirectory().getFullPathName();
    return o;
}

// A copy step that reports failure without touching any file, so openSettings has no copy to point
// to.
bool noCopy(const juce::File&, const juce::File&)
{
    return false;
}
} // namespace

TEST(SettingsRescue, WithoutACopyTheFileIsNeverWritten)
{
    // A valid state to write over the damaged one later, to show even a good value never reaches
    // the disk.
    juce::MemoryBlock blob;
    VelkProcessor().getStateInformation(blob);
    struct Case
    {
        const char* name;
        juce::String file;
        bool wholeFile;
    };
    // Damage in the count, damage in the decoded bytes, and a file that is not settings at all.
    const Case cases[] = {
        {"a damaged prefix", settingsWith("-1.AAAA"), false},
        {"a state the instrument refuses", settingsWith(juce::MemoryBlock("junk", 4).toBase64Encoding()),
         false},
        {"a damaged file", "\x01\x02garbage\xff", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp("velk_rescue_nocopy");
        const auto file = temp.folder.getChildFile("Velk.settings");
        ASSERT_TRUE(file.replaceWithText(c.file, false, false, "\n"));
        juce::MemoryBlock original;
        file.loadFileAsData(original);
        // The default tools, with only the copy step replaced.
        auto tools = Velk::Standalone::defaultTools();
        tools.copy = noCopy;
        {
            auto opened = Velk::Standalone::openSettings(optionsFor(file), tools);
            ASSERT_EQ(opened.user->getFile(), file);
            const auto& rescue = opened.rescue;
            EXPECT_TRUE(rescue.damaged);
            EXPECT_EQ(rescue.wholeFile, c.wholeFile);
            EXPECT_TRUE(rescue.leftAlone);
            // The warning names no copy, and none exists.
            EXPECT_EQ(rescue.kept, juce::File());
            const auto message = Velk::Standalone::rescueMessage(rescue);
            EXPECT_FALSE(message.contains("kept as")) << message;
            EXPECT_TRUE(message.contains("could not be kept")) << message;
            // The folder holds only the settings file: no copy and no temporary file.
            EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
            // The program still starts with the default sound and keeps the rest.
            EXPECT_TRUE(opened.user->getValue(Velk::Standalone::stateKey).isEmpty());
            if (!c.wholeFile)
            {
                EXPECT_EQ(opened.user->getValue("windowX"), "123");
            }
            // What the program writes at close never reaches the disk.
            opened.user->setValue(Velk::Standalone::stateKey, blob.toBase64Encoding());
            opened.user->setValue("windowX", 5);
            // The save is refused while the file is left alone.
            EXPECT_FALSE(opened.user->save());
        }
        juce::MemoryBlock after;
        file.loadFileAsData(after);
        // The file keeps the bytes it had before it was opened.
        EXPECT_EQ(after, original);
    }
}

TEST(SettingsRescue, OpenedSettingsAreSavedUnlessTheyMustNotBe)
{
    juce::MemoryBlock blob;
    VelkProcessor().getStateInformation(blob);
    TempFolder temp("velk_rescue_open");
    const auto file = temp.folder.getChildFile("Velk.settings");
    const auto state = blob.toBase64Encoding();

    // Sound settings, and a damaged state with its copy made, are saved.
    for (const auto& text : {settingsWith(state), settingsWith("-1.AAAA")})
    {
        ASSERT_TRUE(file.replaceWithText(text, false, false, "\n"));
        {
            auto opened = Velk::Standalone::openSettings(optionsFor(file));
            EXPECT_FALSE(opened.rescue.leftAlone);
            opened.user->setValue("windowX", 77);
        }
        juce::PropertiesFile again(file, settingsOptions());
        EXPECT_EQ(again.getValue("windowX"), "77");
    }
    // Left by the damaged text in the second pass.
    EXPECT_TRUE(temp.folder.getChildFile("Velk.settings.damaged").existsAsFile());

    // A folder in the settings file's place: told once, nothing saved there.
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(file.createDirectory());
    {
        auto opened = Velk::Standalone::openSettings(optionsFor(file));
        EXPECT_TRUE(opened.rescue.folder);
        EXPECT_FALSE(opened.rescue.damaged);
        EXPECT_TRUE(Velk::Standalone::rescueMessage(opened.rescue).contains("is a folder"));
        opened.user->setValue("windowX", 5);
        EXPECT_FALSE(opened.user->save());
    }
    // The folder is still a folder, with nothing written into it.
    EXPECT_TRUE(file.isDirectory());
    EXPECT_EQ(file.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}
