/*
 * Tests the editor's file actions by running their completion step directly on chosen files, then
 * checking what the processor shows, which alerts were raised and which files the temporary folder
 * holds afterwards. finishOn builds a fresh processor and records alerts with a preset reply. It
 * can destroy the view first, so finish receives a null SafePointer. Each small result function
 * prepares the folder and returns the file a chooser would hand back. StandInHome points HOME at a
 * temporary folder, so the start-folder and proposed-name tests see a fresh account, and it
 * restores HOME when the scope ends.
 */
#include "FxbBuilder.h"
#include "GuiHarness.h"
#include "TempFolder.h"

#include "core/PluginProcessor.h"
#include "editor/FileActions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

using Kind = Velk::FileActions::Kind;

namespace
{
// A view for the completions to hold on to.
struct View : juce::Component
{
};

// What a completion left behind.
struct Outcome
{
    // bankName and programName are what the processor shows after finish, with the program name
    // read at its current program.
    juce::String bankName, programName;
    std::vector<juce::String> warnings, questions;
    std::vector<juce::String> files; // the folder's files, by name, sorted
};

// The result function runs against the folder before finish is called, so any file it writes
// already exists when the completion acts on it.
Outcome finishOn(const juce::File& folder, Kind kind,
                 const std::function<juce::File(const juce::File&)>& result, bool answer, bool viewGone)
{
    VelkProcessor p;
    // The preset answer is the reply to any question finish asks, such as whether to replace an
    // existing file.
    GuiHarness::RecordedAlerts alerts;
    alerts.answer = answer;
    auto view = std::make_unique<View>();
    // The SafePointer is taken before the reset, so destroying the view turns it null and finish
    // sees the view as gone.
    juce::Component::SafePointer<juce::Component> safe(view.get());
    if (viewGone)
        view.reset();
    Velk::FileActions::finish(kind, safe, p, result(folder));

    // questions is copied whole, but the test compares only its count; files starts empty and is
    // filled from the folder below.
    Outcome o{p.bankName(), p.getProgramName(p.getCurrentProgram()), alerts.warnings, alerts.questions, {}};
    // Only plain files at the top level are listed, so a chosen folder never shows up among the
    // files.
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false))
        o.files.push_back(f.getFileName());
    // Sorting makes the comparison independent of the order the file system lists entries in.
    std::sort(o.files.begin(), o.files.end());
    return o;
}

using FileActionsResult = juce::File (*)(const juce::File& folder);

// A default File, as a cancelled chooser yields.
juce::File none(const juce::File&)
{
    return {};
}

// A folder chosen in place of a file.
juce::File itself(const juce::File& folder)
{
    return folder;
}

// Never created, so reading it fails.
juce::File missing(const juce::File& folder)
{
    return folder.getChildFile("No.fxb");
}

// A bank header followed by 64 zero bytes, which the load reports as not a chunk bank.
juce::File damaged(const juce::File& folder)
{
    return FxbBuilder().header("FxBk").zeros(64).writeTo(folder.getChildFile("Bad.fxb"));
}

// Two programs named "One" and "Two", every parameter row at its default; loading it should show
// bank "Good" and program "One".
juce::File goodBank(const juce::File& folder)
{
    return FxbBuilder::bank({u"One", u"Two"}, [](int row, int) { return Velk::paramDefs[row].defaultValue; })
        .writeTo(folder.getChildFile("Good.fxb"));
}

// Saved from a second processor whose first program is renamed, so a successful load shows "From
// file".
juce::File patchFile(const juce::File& folder)
{
    VelkProcessor other;
    other.changeProgramName(0, "From file");
    const auto f = folder.getChildFile("Some.velkpatch");
    other.savePatchFile(f);
    return f;
}

// A well-formed root with a name but no parameter values, which load rejects with a warning and
// leaves the processor untouched.
juce::File settingNothing(const juce::File& folder)
{
    const auto f = folder.getChildFile("Empty.velkpatch");
    f.replaceWithText("<VELK name=\"Empty\"></VELK>");
    return f;
}

// No extension given; saving appends ".fxb" rather than treating ".5" as one, giving "Warm
// 1.5.fxb".
juce::File warm(const juce::File& folder)
{
    return folder.getChildFile("Warm 1.5");
}

// The chosen "Warm 1.5" beside an existing "Warm 1.5.fxb" holding "old".
juce::File warmBesideOld(const juce::File& folder)
{
    folder.getChildFile("Warm 1.5.fxb").replaceWithText("old");
    return warm(folder);
}

// An existing "Same.fxb" holding "old", chosen itself.
juce::File sameOld(const juce::File& folder)
{
    folder.getChildFile("Same.fxb").replaceWithText("old");
    return folder.getChildFile("Same.fxb");
}

juce::File textFile(const juce::File& folder)
{
    return folder.getChildFile("my.txt");
}

// A fresh home folder for the framework's look-ups (it reads $HOME and the
// XDG folders file in it) while the scope is open.
struct StandInHome
{
    // A missing HOME leaves previous empty, so the destructor can unset it instead of setting it
    // to an empty string.
    StandInHome()
    {
        if (const char* old = std::getenv("HOME"))
            previous = old;
        ::setenv("HOME", temp.folder.getFullPathName().toRawUTF8(), 1);
    }
    ~StandInHome()
    {
        if (previous.has_value())
            ::setenv("HOME", previous->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

    // temp is declared before folder, so the reference binds to an already-built TempFolder; the
    // destructor body restores HOME before temp is torn down.
    TempFolder temp{"velk_home"};
    const juce::File& folder = temp.folder;
    std::optional<std::string> previous;
};
} // namespace

TEST(FileActions, CompletionsActOnlyOnWhatTheyShould)
{
    // What the processor shows afterwards.
    enum Shows
    {
        builtIn,
        loadedBank,
        loadedPatch
    };
    // Named flags so each table row reads as a sentence: answer yes or no, view gone or kept.
    const bool yes = true, no = false, gone = true, kept = false;
    // "%folder%" stands for the temporary folder's name.
    const juce::String notChunk =
        juce::String("\"Bad.fxb\" is not a bank file: ") + Velk::BankMessages::notChunkBank;
    // Each row gives the action, the chosen file, the reply, whether the view is destroyed, and
    // then the expected display, warnings, folder files and question count.
    struct Case
    {
        const char* what;
        Kind kind;
        FileActionsResult result;
        bool answer, viewGone;
        Shows shows;
        std::vector<juce::String> warnings, files;
        int questions;
    } cases[] = {
        {"load bank cancelled", Kind::loadBank, none, yes, kept, builtIn, {}, {}, 0},
        {"load bank, a folder",
         Kind::loadBank,
         itself,
         yes,
         kept,
         builtIn,
         {"Could not read \"%folder%\"."},
         {},
         0},
        {"load bank, a missing file",
         Kind::loadBank,
         missing,
         yes,
         kept,
         builtIn,
         {"Could not read \"No.fxb\"."},
         {},
         0},
        {"damaged bank", Kind::loadBank, damaged, yes, kept, builtIn, {notChunk}, {"Bad.fxb"}, 0},
        {"load bank", Kind::loadBank, goodBank, yes, kept, loadedBank, {}, {"Good.fxb"}, 0},
        {"load bank, view gone", Kind::loadBank, goodBank, yes, gone, builtIn, {}, {"Good.fxb"}, 0},
        {"load patch cancelled", Kind::loadPatch, none, yes, kept, builtIn, {}, {}, 0},
        {"load patch, a folder",
         Kind::loadPatch,
         itself,
         yes,
         kept,
         builtIn,
         {"Could not read \"%folder%\": It is a folder."},
         {},
         0},
        {"load patch", Kind::loadPatch, patchFile, yes, kept, loadedPatch, {}, {"Some.velkpatch"}, 0},
        {"load patch, view gone", Kind::loadPatch, patchFile, yes, gone, builtIn, {}, {"Some.velkpatch"}, 0},
        {"load patch, setting nothing",
         Kind::loadPatch,
         settingNothing,
         yes,
         kept,
         builtIn,
         {"\"Empty.velkpatch\" is not a patch file: It holds no value of any of Velk's parameters."},
         {"Empty.velkpatch"},
         0},
        {"save bank cancelled", Kind::saveBank, none, yes, kept, builtIn, {}, {}, 0},
        {"save bank Warm 1.5", Kind::saveBank, warm, yes, kept, builtIn, {}, {"Warm 1.5.fxb"}, 0},
        {"Warm 1.5, replacing", Kind::saveBank, warmBesideOld, yes, kept, builtIn, {}, {"Warm 1.5.fxb"}, 1},
        {"Warm 1.5, keeping", Kind::saveBank, warmBesideOld, no, kept, builtIn, {}, {"Warm 1.5.fxb"}, 1},
        {"save bank over the chosen file", Kind::saveBank, sameOld, no, kept, builtIn, {}, {"Same.fxb"}, 0},
        {"save bank, view gone", Kind::saveBank, warm, yes, gone, builtIn, {}, {}, 0},
        {"save patch my.txt", Kind::savePatch, textFile, yes, kept, builtIn, {}, {"my.txt.velkpatch"}, 0},
        {"save patch cancelled", Kind::savePatch, none, yes, kept, builtIn, {}, {}, 0},
    };
    // When nothing loads, the processor still shows the built-in bank's first program, so this is
    // the expected name for builtIn.
    const auto firstName = Velk::factoryBanks().front().patches[0].name;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps one case's files from reaching the next.
        TempFolder temp("velk_files");
        const auto o = finishOn(temp.folder, c.kind, c.result, c.answer, c.viewGone);
        EXPECT_EQ(o.bankName, c.shows == loadedBank ? "Good" : "Velk (built in)");
        EXPECT_EQ(o.programName, c.shows == loadedBank    ? "One"
                                 : c.shows == loadedPatch ? "From file"
                                                          : firstName);
        std::vector<juce::String> warnings;
        for (const auto& w : c.warnings)
            warnings.push_back(w.replace("%folder%", temp.folder.getFileName()));
        EXPECT_EQ(o.warnings, warnings);
        EXPECT_EQ((int)o.questions.size(), c.questions);
        EXPECT_EQ(o.files, c.files);

        // A replaced file is a bank now; a kept one still holds "old".
        const auto warmFile = temp.folder.getChildFile("Warm 1.5.fxb");
        // Only cases that leave "Warm 1.5.fxb" are checked: reply yes replaces it with a bank,
        // reply no keeps "old".
        if (warmFile.existsAsFile())
        {
            EXPECT_EQ(warmFile.loadFileAsString() == "old", !c.answer);
        }
        const auto same = temp.folder.getChildFile("Same.fxb");
        // Choosing "Same.fxb" itself replaces it with a full bank even with reply no, since no
        // question is asked.
        if (same.existsAsFile())
        {
            EXPECT_GT(same.getSize(), 1000);
        }
    }
}

// Program names become file names with path parts, separators, control and reserved characters
// removed; empty or dot-only results become "Untitled".
TEST(FileActions, SaversProposeLegalNamesInTheDocumentsFolder)
{
    struct Case
    {
        juce::String name, proposed;
    } cases[] = {
        {"AstroFloot", "AstroFloot.velkpatch"},
        {"../x", "x.velkpatch"},
        {"", "Untitled.velkpatch"},
        {"..", "Untitled.velkpatch"},
        {"a/b\\c:d", "abcd.velkpatch"},
        {juce::String("Tab\tand") + juce::String::charToString(1), "Taband.velkpatch"},
        {"Warm 1.5", "Warm 1.5.velkpatch"},
        {" . ", "Untitled.velkpatch"},
        {"Pad #2, soft", "Pad #2, soft.velkpatch"},
        {"@home; ^up", "@home; ^up.velkpatch"},
        {"<a> \"b\" |c? *d", "a b c d.velkpatch"},
    };
    const StandInHome home;
    const auto documents = home.folder.getChildFile("Documents");
    ASSERT_TRUE(documents.createDirectory());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelkProcessor p;
        p.changeProgramName(0, c.name);
        const auto f = Velk::FileActions::initialFile(p, Kind::savePatch);
        EXPECT_EQ(f.getParentDirectory(), documents);
        EXPECT_EQ(f.getFileName(), c.proposed);
    }

    VelkProcessor p;
    EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::saveBank),
              documents.getChildFile("Velk (built in).fxb"));
    EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::loadBank), documents);
    // A 200-character bank name is cut to 128 characters before ".fxb" is added.
    p.bank.name = juce::String::repeatedString("x", 200);
    EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::saveBank).getFileName(),
              juce::String::repeatedString("x", 128) + ".fxb");
    p.bank.name = "";
    EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::saveBank).getFileName(), "Untitled.fxb");
}

// The start folder is the XDG documents folder if the file names one that exists, else Documents
// if it is a folder, else the home folder itself.
TEST(FileActions, ChoosersStartInTheDocumentsFolderOrElseTheHomeFolder)
{
    struct Case
    {
        const char* what;
        const char* folder;  // made in the home folder, if any
        const char* file;    // made as a file there, if any
        const char* xdgLine; // the XDG folders file's line, if any
        const char* start;   // the start folder, from the home folder
    } cases[] = {
        {"a new account", nullptr, nullptr, nullptr, ""},
        {"with Documents", "Documents", nullptr, nullptr, "Documents"},
        {"Documents is a file", nullptr, "Documents", nullptr, ""},
        {"the XDG folder", "Papers", nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "Papers"},
        {"the XDG folder missing", nullptr, nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", ""},
        {"the XDG folder missing, Documents there", "Documents", nullptr,
         "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "Documents"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new StandInHome per case, so folders and config files from one case cannot affect the
        // next.
        const StandInHome home;
        if (c.folder != nullptr)
        {
            ASSERT_TRUE(home.folder.getChildFile(c.folder).createDirectory());
        }
        if (c.file != nullptr)
        {
            ASSERT_TRUE(home.folder.getChildFile(c.file).replaceWithText("not a folder"));
        }
        if (c.xdgLine != nullptr)
        {
            const auto config = home.folder.getChildFile(".config");
            ASSERT_TRUE(config.createDirectory());
            ASSERT_TRUE(
                config.getChildFile("user-dirs.dirs").replaceWithText(juce::String(c.xdgLine) + "\n"));
        }
        // An empty start means the home folder itself.
        const auto start = juce::String(c.start).isEmpty() ? home.folder : home.folder.getChildFile(c.start);

        EXPECT_EQ(Velk::FileActions::startFolder(), start);
        VelkProcessor p;
        EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::loadBank), start);
        EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::loadPatch), start);
        EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::saveBank),
                  start.getChildFile("Velk (built in).fxb"));
        // Save proposals sit in the start folder, named after the bank or the first program.
        EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::savePatch),
                  start.getChildFile(p.getProgramName(0) + ".velkpatch"));
    }
}

// Each kind gets its title, its extension and its browser flags; only the savers warn about
// overwriting.
TEST(FileActions, ChoosersAndTheirFlags)
{
    using Browser = juce::FileBrowserComponent;
    struct Case
    {
        Kind kind;
        const char* title;
        const char* extension;
        int flags;
    } cases[] = {
        {Kind::loadBank, "Load bank", "fxb", Browser::openMode | Browser::canSelectFiles},
        {Kind::saveBank, "Save bank", "fxb",
         Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting},
        {Kind::loadPatch, "Load patch", "velkpatch", Browser::openMode | Browser::canSelectFiles},
        {Kind::savePatch, "Save patch", "velkpatch",
         Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting},
    };
    VelkProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Velk::FileActions::title(c.kind), c.title);
        EXPECT_EQ(Velk::FileActions::extension(c.kind), c.extension);
        EXPECT_EQ(Velk::FileActions::chooserFlags(c.kind), c.flags);
        EXPECT_TRUE(Velk::FileActions::makeChooser(p, c.kind) != nullptr);
    }
}
