// What saving and loading tell the user when a file cannot be written or used,
// and the question before an edited bank is replaced.
#include "FxbBuilder.h"
#include "GuiHarness.h"
#include "TempFolder.h"

#include "core/PluginProcessor.h"
#include "editor/FileActions.h"
#include "editor/VelkPanel.h"
#include "modern/Panel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>

using SavingKind = Velk::FileActions::Kind;

namespace
{
// A bare component to hand to FileActions where it expects a view; the tests only look at what
// RecordedAlerts collects.
struct SavingView : juce::Component
{
};

// Files may grow to `bytes` at most while this lives, as on a disk that is
// nearly full; a write past it fails with EFBIG instead of raising SIGXFSZ.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The current limits are saved so the destructor can put them back.
        getrlimit(RLIMIT_FSIZE, &old);
        // SIGXFSZ's default action ends the process; ignored, the write just fails.
        handler = std::signal(SIGXFSZ, SIG_IGN);
        auto limit = old;
        // Only the soft limit is lowered and the hard one is kept, so the destructor can raise it
        // back again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is restored before the handler, so no write between the two can meet the low
        // limit with the default action in place.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
    }
    rlimit old{};
    void (*handler)(int) = nullptr;
};

juce::String savedName(SavingKind kind, const char* stem)
{
    // For example, stem "Old" becomes "Old." followed by the kind's extension.
    return juce::String(stem) + "." + Velk::FileActions::extension(kind);
}

// The files and folders in `folder`, by name, sorted.
std::vector<juce::String> entries(const juce::File& folder)
{
    // Hidden entries are skipped here and listed below with a "hidden " prefix, so a leftover
    // dot-file still shows up and fails the comparison.
    std::vector<juce::String> names;
    for (const auto& f :
         folder.findChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.push_back(f.getFileName());
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false))
        if (f.isHidden())
            names.push_back("hidden " + f.getFileName());
    // Sorted, so the order the file system returns does not matter.
    std::sort(names.begin(), names.end());
    return names;
}

juce::File patchFrom(const juce::File& folder, const char* name)
{
    // A separate processor whose first program is renamed, so a later load can be recognised by
    // the name "From file".
    VelkProcessor other;
    other.changeProgramName(0, "From file");
    const auto f = folder.getChildFile(name);
    EXPECT_TRUE(other.savePatchFile(f).wasOk());
    return f;
}
} // namespace

// Root may write anywhere a permission bit forbids, so the folder that takes no
// new files is one of sysfs's, which refuses them to root as well; the full
// disk is a file size limit, which binds root too.
TEST(Saving, AFailedSaveSaysWhereAndWhyAndKeepsTheOldFile)
{
    const juce::File noNewFiles("/sys/kernel");
    // Without sysfs the case for a folder that refuses new files cannot be built.
    ASSERT_TRUE(noNewFiles.isDirectory()) << "the test needs sysfs";
    struct Case
    {
        const char* what;
        std::function<juce::File(const juce::File& folder, SavingKind kind)> target;
        juce::String reason;            // the end of the message, or its start when it ends in "("
        std::vector<juce::String> left; // the temporary folder's entries afterwards
        bool fullDisk = false;
    };
    // Each target function builds what it needs in the temporary folder and returns the file the
    // save must aim at.
    const Case cases[] = {
        {"a folder that does not exist",
         [](const juce::File& folder, SavingKind kind)
         { return folder.getChildFile("Gone").getChildFile(savedName(kind, "A")); },
         "The folder does not exist.",
         {}},
        {"a folder that takes no new files",
         [&](const juce::File&, SavingKind kind)
         { return noNewFiles.getChildFile(savedName(kind, "Velk test")); },
         "The folder does not take new files (",
         {}},
        {"a target that is a folder",
         [](const juce::File& folder, SavingKind kind)
         {
             // A folder takes the file's name, with a file inside that must survive the failed
             // save.
             const auto taken = folder.getChildFile(savedName(kind, "Taken"));
             taken.createDirectory();
             taken.getChildFile("inside.txt").replaceWithText("inside");
             return taken;
         },
         "A folder of that name is in the way.",
         {"Taken"}},
        {"a full disk, over an old file",
         [](const juce::File& folder, SavingKind kind)
         {
             // An old file at the target, holding "old", must be whole after the failed write.
             const auto old = folder.getChildFile(savedName(kind, "Old"));
             old.replaceWithText("old");
             return old;
         },
         "The file could not be written in full (",
         {"Old"},
         true},
    };
    // Every case runs for bank and patch saves, both called directly and through the view that
    // shows warnings.
    for (const auto kind : {SavingKind::saveBank, SavingKind::savePatch})
        for (const auto& c : cases)
            for (const bool fromView : {false, true})
            {
                SCOPED_TRACE(juce::String(c.what) + (kind == SavingKind::saveBank ? ", bank" : ", patch") +
                             (fromView ? ", from a view" : ""));
                TempFolder temp("velk_saving");
                const auto target = c.target(temp.folder, kind);
                VelkProcessor p;
                auto* volume = p.parameters.getParameter(Velk::paramDef(Velk::ids()[Velk::Role::volume]).id);
                volume->setValueNotifyingHost(0.25f);
                GuiHarness::RecordedAlerts alerts;
                SavingView view;

                juce::Result result = juce::Result::ok();
                {
                    // A successful save is over 1000 bytes, as AWriteThatWorksSaysNothing checks,
                    // so this limit makes the write fail part way. The limit ends with this scope,
                    // before the test reads or writes anything itself.
                    std::unique_ptr<FileSizeLimit> limit(c.fullDisk ? new FileSizeLimit(1000) : nullptr);
                    if (fromView)
                        Velk::FileActions::finish(kind, &view, p, target);
                    else
                        result =
                            kind == SavingKind::saveBank ? p.saveBankFile(target) : p.savePatchFile(target);
                }
                // From a view the message is the first warning shown; called directly, it is the
                // Result's error.
                const auto message = fromView
                                         ? (alerts.warnings.empty() ? juce::String() : alerts.warnings[0])
                                         : result.getErrorMessage();
                // Through a view, exactly one warning is shown; a direct call shows none and
                // reports through its Result.
                EXPECT_EQ(alerts.warnings.size(), fromView ? 1u : 0u);
                EXPECT_TRUE(fromView || result.failed());
                // For example: Could not save "A.<extension>" in <folder>/Gone: followed by the
                // reason.
                const auto named = "Could not save \"" + target.getFileName() + "\" in " +
                                   target.getParentDirectory().getFullPathName() + ": ";
                EXPECT_TRUE(message.startsWith(named)) << message;
                const auto reason = message.fromFirstOccurrenceOf(named, false, false);
                // The system's detail in parentheses varies, so only the start and the closing
                // ")." are checked. The length test asks for at least one character between the
                // two, since ")." is two characters.
                if (c.reason.endsWith("("))
                {
                    EXPECT_TRUE(reason.startsWith(c.reason) && reason.endsWith(").") &&
                                reason.length() > c.reason.length() + 2)
                        << reason;
                }
                else
                {
                    EXPECT_EQ(reason, c.reason);
                }

                // Nothing new in the folder, no temporary file left, the old file whole.
                std::vector<juce::String> left;
                for (const auto& stem : c.left)
                    left.push_back(savedName(kind, stem.toRawUTF8()));
                EXPECT_EQ(entries(temp.folder), left);
                // If a file stands at the target, it must still hold "old".
                EXPECT_FALSE(target.getParentDirectory().getChildFile(target.getFileName()).existsAsFile() &&
                             target.loadFileAsString() != "old");
                if (target.isDirectory())
                {
                    EXPECT_EQ(target.getChildFile("inside.txt").loadFileAsString(), "inside");
                }
                // The bank saver stores the live values first, written or not.
                if (kind == SavingKind::saveBank)
                {
                    // Patch 0's stored volume equals the live one even though nothing was written.
                    EXPECT_FLOAT_EQ(p.bank.patches[0].values[(size_t)Velk::ids()[Velk::Role::volume]],
                                    p.rawValues[Velk::ids()[Velk::Role::volume]]->load());
                }
            }
}

TEST(Saving, AWriteThatWorksSaysNothing)
{
    for (const auto kind : {SavingKind::saveBank, SavingKind::savePatch})
    {
        TempFolder temp("velk_saving");
        const auto target = temp.folder.getChildFile(savedName(kind, "Kept"));
        // An old file at the target, so success must replace it.
        target.replaceWithText("old");
        VelkProcessor p;
        GuiHarness::RecordedAlerts alerts;
        SavingView view;
        EXPECT_TRUE(
            (kind == SavingKind::saveBank ? p.saveBankFile(target) : p.savePatchFile(target)).wasOk());
        // The same save through the view must not show a warning.
        Velk::FileActions::finish(kind, &view, p, target);
        EXPECT_TRUE(alerts.warnings.empty());
        // Well past "old", so the file was replaced by a real save.
        EXPECT_GT(target.getSize(), 1000);
        // Only the target is left, with no temporary file beside it.
        EXPECT_EQ(entries(temp.folder), std::vector<juce::String>{target.getFileName()});
    }
}

// Root reads files whatever their permission bits say; sysfs's write-only
// files refuse it all the same.
TEST(PatchLoading, AFileItCannotUseIsNamedAndChangesNothing)
{
    // Exists, but reading it fails even for root.
    const juce::File writeOnly("/sys/bus/cpu/uevent");
    ASSERT_TRUE(writeOnly.existsAsFile() && !juce::FileInputStream(writeOnly).openedOk())
        << "the test needs a file that exists and cannot be read";
    struct Case
    {
        const char* what;
        std::function<juce::File(const juce::File& folder)> file;
        // The whole message, checked word for word.
        juce::String message;
    };
    const Case cases[] = {
        {"missing", [](const juce::File& f) { return f.getChildFile("Missing.velkpatch"); },
         "Could not read \"Missing.velkpatch\": The file does not exist."},
        {"a folder",
         [](const juce::File& f)
         {
             // A folder with a patch file's name.
             const auto d = f.getChildFile("Folder.velkpatch");
             d.createDirectory();
             return d;
         },
         "Could not read \"Folder.velkpatch\": It is a folder."},
        {"unreadable", [&](const juce::File&) { return writeOnly; },
         "Could not read \"uevent\": The file cannot be opened or read in full."},
        {"empty",
         [](const juce::File& f)
         {
             const auto e = f.getChildFile("Empty.velkpatch");
             e.create();
             return e;
         },
         "\"Empty.velkpatch\" is not a patch file: The file is empty."},
        {"not XML",
         [](const juce::File& f)
         {
             const auto t = f.getChildFile("Text.velkpatch");
             t.replaceWithText("A flute, soft, with a slow attack.");
             return t;
         },
         "\"Text.velkpatch\" is not a patch file: Its text is not the XML of a patch."},
        {"another root element",
         [](const juce::File& f)
         {
             // Well-formed XML whose root element is not the patch's.
             const auto o = f.getChildFile("Other.velkpatch");
             o.replaceWithText(
                 "<?xml version=\"1.0\"?>\n<Other name=\"x\"><PARAM id=\"p00000001\" value=\"3\"/></Other>");
             return o;
         },
         "\"Other.velkpatch\" is not a patch file: Its root element is <Other>, not <Velk>."},
        {"past the size limit",
         [](const juce::File& f)
         {
             const auto b = f.getChildFile("Big.velkpatch");
             b.replaceWithText("<Velk name=\"Big\">");
             // Padded to 16 MiB and one byte, 16777217 bytes, just over the size the reader
             // accepts.
             std::filesystem::resize_file(b.getFullPathName().toStdString(), 16 * 1024 * 1024 + 1);
             return b;
         },
         "\"Big.velkpatch\" is not a patch file: It is larger than 16 MB, far more than a patch holds."},
    };
    for (const auto& c : cases)
        for (const bool fromView : {false, true})
        {
            SCOPED_TRACE(juce::String(c.what) + (fromView ? ", from a view" : ""));
            TempFolder temp("velk_patchload");
            const auto file = c.file(temp.folder);
            VelkProcessor p;
            // A program other than the first is selected, so a load that changed anything would
            // show in the snapshot.
            p.setCurrentProgram(7);
            const ProcessorSnapshot before(p);
            GuiHarness::RecordedAlerts alerts;
            SavingView view;
            if (fromView)
            {
                Velk::FileActions::finish(SavingKind::loadPatch, &view, p, file);
                EXPECT_EQ(alerts.warnings, std::vector<juce::String>{c.message});
            }
            else
            {
                EXPECT_EQ(p.loadPatchFile(file).getErrorMessage(), c.message);
            }
            // A refused load leaves the processor exactly as it was.
            EXPECT_TRUE(ProcessorSnapshot(p) == before);
        }

    // A file it can use still loads, without a word.
    TempFolder temp("velk_patchload");
    VelkProcessor p;
    GuiHarness::RecordedAlerts alerts;
    SavingView view;
    // A good file through the same view shows no warning, and its name appears at program 0.
    Velk::FileActions::finish(SavingKind::loadPatch, &view, p, patchFrom(temp.folder, "Good.velkpatch"));
    EXPECT_TRUE(alerts.warnings.empty());
    EXPECT_EQ(p.getProgramName(0), "From file");
}

TEST(BankLoading, TheMessageNamesTheFileAndKeepsTheReadersReason)
{
    // A good bank of two programs, every parameter at its default.
    const auto good =
        FxbBuilder::bank({u"One", u"Two"}, [](int row, int) { return Velk::paramDefs[row].defaultValue; });
    // A copy of the good bank cut to its first n bytes.
    auto cut = [&](size_t n)
    {
        auto b = good;
        b.bytes.resize(n);
        return b;
    };
    struct Case
    {
        const char* name;
        std::function<void(const juce::File&)> write;
        juce::String message;
    };
    // Missing.fxb is never written, so the file does not exist when loaded.
    const Case cases[] = {
        {"Notes.fxb",
         [](const juce::File& f) { f.replaceWithText(juce::String::repeatedString("A soft pad.\n", 40)); },
         "\"Notes.fxb\" is not a bank file: This is a text file, not a SynthEdit chunk bank."},
        {"Short.fxb", [](const juce::File& f) { f.replaceWithText("a pad"); },
         "\"Short.fxb\" is not a bank file: This is a text file, not a SynthEdit chunk bank."},
        {"Empty.fxb", [](const juce::File& f) { f.create(); },
         "\"Empty.fxb\" is not a bank file: The file is empty."},
        {"Header.fxb", [&](const juce::File& f) { cut(100).writeTo(f); },
         "\"Header.fxb\" is not a bank file: The file ends inside the bank's header."},
        {"Two.fxb", [&](const juce::File& f) { cut(2).writeTo(f); },
         "\"Two.fxb\" is not a bank file: The file ends inside the bank's header."},
        {"Cut.fxb", [&](const juce::File& f) { cut(good.bytes.size() - 40).writeTo(f); },
         "\"Cut.fxb\" is not a bank file: The bank ends early."},
        {"Binary.fxb", [](const juce::File& f) { FxbBuilder().header("FxBk").zeros(64).writeTo(f); },
         "\"Binary.fxb\" is not a bank file: This is not a SynthEdit chunk bank."},
        {"Missing.fxb", [](const juce::File&) {}, "Could not read \"Missing.fxb\"."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp("velk_bankload");
        const auto file = temp.folder.getChildFile(c.name);
        c.write(file);
        VelkProcessor p;
        const ProcessorSnapshot before(p);
        GuiHarness::RecordedAlerts alerts;
        SavingView view;
        Velk::FileActions::finish(SavingKind::loadBank, &view, p, file);
        EXPECT_EQ(alerts.warnings, std::vector<juce::String>{c.message});
        // The processor holds no edits, so no question comes before the refusal.
        EXPECT_TRUE(alerts.questions.empty());
        EXPECT_TRUE(ProcessorSnapshot(p) == before);
    }
}

TEST(BankReplacement, AnEditedBankGoesOnlyWhenTheUserSaysDiscard)
{
    enum Route
    {
        classicBuiltIn,
        modernBuiltIn,
        loadFile
    };
    // Named values, so the case table reads as words.
    const bool edited = true, untouched = false, discard = true, cancel = false;
    struct Case
    {
        const char* what;
        Route route;
        bool edited, answer;
        int questions;
        bool replaced;
    };
    // An untouched bank is replaced without a question, even when the answer would be "Cancel".
    const Case cases[] = {
        {"classic built-in, untouched", classicBuiltIn, untouched, cancel, 0, true},
        {"classic built-in, discard", classicBuiltIn, edited, discard, 1, true},
        {"classic built-in, cancel", classicBuiltIn, edited, cancel, 1, false},
        {"modern built-in, untouched", modernBuiltIn, untouched, cancel, 0, true},
        {"modern built-in, discard", modernBuiltIn, edited, discard, 1, true},
        {"modern built-in, cancel", modernBuiltIn, edited, cancel, 1, false},
        {"bank file, untouched", loadFile, untouched, cancel, 0, true},
        {"bank file, discard", loadFile, edited, discard, 1, true},
        {"bank file, cancel", loadFile, edited, cancel, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFolder temp("velk_discard");
        const auto file =
            FxbBuilder::bank({u"One", u"Two"}, [](int row, int) { return Velk::paramDefs[row].defaultValue; })
                .writeTo(temp.folder.getChildFile("Good.fxb"));
        VelkProcessor p;
        // Program 3 is selected and, in edited cases, renamed, which marks the bank as modified.
        p.setCurrentProgram(3);
        if (c.edited)
            p.changeProgramName(3, "Renamed");
        // The starting flag must match the case, or the expected questions mean nothing.
        ASSERT_EQ(p.bankModified, c.edited);
        const ProcessorSnapshot before(p);
        GuiHarness::RecordedAlerts alerts;
        // The answer RecordedAlerts gives if a question is asked.
        alerts.answer = c.answer;

        if (c.route == classicBuiltIn)
        {
            VelkPanel panel(p, nullptr);
            panel.bankPicked(1);
        }
        else if (c.route == modernBuiltIn)
        {
            Modern::Panel panel(p, nullptr);
            panel.filePicked(1);
        }
        else
        {
            SavingView view;
            Velk::FileActions::finish(SavingKind::loadBank, &view, p, file);
        }

        EXPECT_EQ((int)alerts.questions.size(), c.questions);
        if (c.questions > 0)
        {
            EXPECT_TRUE(
                alerts.questions[0].startsWith("The bank holds changes that no file holds. Discard them"))
                << alerts.questions[0];
        }
        EXPECT_TRUE(alerts.warnings.empty());
        if (!c.replaced)
        {
            EXPECT_TRUE(ProcessorSnapshot(p) == before);
            continue;
        }
        // The bank name comes from the file's name without its extension, or is the built-in
        // bank's.
        EXPECT_EQ(p.bankName(), c.route == loadFile ? "Good" : "Velk (built in)");
        EXPECT_EQ(p.getCurrentProgram(), 0);
        // The two-program file leaves slot 3 with an empty name; the built-in bank gives its own.
        EXPECT_EQ(p.getProgramName(3),
                  c.route == loadFile ? "" : Velk::factoryBanks().front().patches[3].name);
    }
}

TEST(BankReplacement, AHostRestoringItsStateIsNeverAsked)
{
    VelkProcessor saved;
    // The state to restore has a renamed program, so its arrival can be seen.
    saved.changeProgramName(1, "In the project");
    juce::MemoryBlock state;
    saved.getStateInformation(state);

    VelkProcessor p;
    // The running instance is edited, so a user action would ask before replacing its bank.
    p.changeProgramName(3, "Renamed");
    GuiHarness::RecordedAlerts alerts;
    // A question, if asked, would be answered "Cancel" and keep the edited bank.
    alerts.answer = false;
    p.setStateInformation(state.getData(), (int)state.getSize());
    EXPECT_TRUE(alerts.questions.empty());
    EXPECT_EQ(p.getProgramName(1), "In the project");
    // The host's state replaces the edited bank: program 3's rename is gone.
    EXPECT_EQ(p.getProgramName(3), Velk::factoryBanks().front().patches[3].name);
}

// Whether replacing the bank asks first, after what the user did with it: only
// renames and stored sounds since the bank was last read or saved count. A
// bank read from a file still travels in the host state.
TEST(BankReplacement, AsksOnlyWhileTheBankHoldsEditsThatNoFileHolds)
{
    enum Step
    {
        readFile,      // a bank file loaded from a view, "Discard" answered if asked
        readDamaged,   // a damaged bank file, refused
        renameOne,     // the current program renamed
        store,         // a sound stored in the current program
        loadPatch,     // a patch file loaded into the current program
        savePatch,     // the current program saved as a patch file
        saveBank,      // the bank saved
        failedSave,    // the bank saved into a folder that does not exist
        builtIn,       // "Built-in bank" chosen, "Discard" answered if asked
        pickProgram,   // another program selected
        reopen,        // the host state restored into a new instance, as a project reopens
        reopenOlder,   // the same from a state written before edits were recorded in it
        restoreNoBank, // a state without a bank (the built-in one unchanged) restored
    };
    const bool asks = true, quiet = false;
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool asks;
        bool travels = true; // the bank goes into the host state
    };
    // travels is false only when the bank is the unchanged built-in one.
    const Case cases[] = {
        {"nothing done", {}, quiet, false},
        {"a bank read", {readFile}, quiet},
        {"a bank read, another program picked", {readFile, pickProgram}, quiet},
        {"a bank read, a patch saved from it", {readFile, savePatch}, quiet},
        {"a bank read, then a damaged one refused", {readFile, readDamaged}, quiet},
        {"a bank read, a program renamed", {readFile, renameOne}, asks},
        {"a bank read, a sound stored", {readFile, store}, asks},
        {"a bank read, a patch loaded into it", {readFile, loadPatch}, asks},
        {"the built-in bank renamed", {renameOne}, asks},
        {"renamed, the bank saved", {renameOne, saveBank}, quiet},
        {"a bank read, stored, saved", {readFile, store, saveBank}, quiet},
        {"saved, then renamed again", {renameOne, saveBank, renameOne}, asks},
        {"renamed, the save failed", {renameOne, failedSave}, asks},
        {"renamed, then another bank read instead", {renameOne, readFile}, quiet},
        {"renamed, the built-in bank chosen again", {renameOne, builtIn}, quiet, false},
        {"a bank read, the project reopened", {readFile, reopen}, quiet},
        {"renamed, the project reopened", {renameOne, reopen}, asks},
        {"read, renamed, saved, the project reopened", {readFile, renameOne, saveBank, reopen}, quiet},
        {"a bank read, reopened from an older state", {readFile, reopenOlder}, asks},
        {"renamed, a state without a bank restored", {renameOne, restoreNoBank}, quiet, false},
    };
    const auto valueOf = [](int row, int) { return Velk::paramDefs[row].defaultValue; };
    for (const auto& c : cases)
        for (const bool toBuiltIn : {false, true})
        {
            SCOPED_TRACE(juce::String(c.what) +
                         (toBuiltIn ? ", then the built-in bank" : ", then a bank file"));
            TempFolder temp("velk_prompt");
            const auto first =
                FxbBuilder::bank({u"One", u"Two"}, valueOf).writeTo(temp.folder.getChildFile("First.fxb"));
            const auto next =
                FxbBuilder::bank({u"Three"}, valueOf).writeTo(temp.folder.getChildFile("Next.fxb"));
            // Text that is no bank, for the refused read.
            const auto damaged = temp.folder.getChildFile("Damaged.fxb");
            ASSERT_TRUE(damaged.replaceWithText("not a bank"));
            const auto patch = patchFrom(temp.folder, "Sound.velkpatch");

            // Held by pointer, so a reopen can swap in a new instance.
            auto p = std::make_unique<VelkProcessor>();
            GuiHarness::RecordedAlerts alerts; // answers "Discard"
            SavingView view;
            for (const auto step : c.steps)
            {
                using FA = Velk::FileActions::Kind;
                namespace Files = Velk::FileActions;
                switch (step)
                {
                case readFile:
                    Files::finish(FA::loadBank, &view, *p, first);
                    break;
                case readDamaged:
                    Files::finish(FA::loadBank, &view, *p, damaged);
                    break;
                case renameOne:
                    p->changeProgramName(p->getCurrentProgram(), "Renamed");
                    break;
                case store:
                    p->storeCurrent("Stored", 2.0f);
                    break;
                case loadPatch:
                    Files::finish(FA::loadPatch, &view, *p, patch);
                    break;
                case savePatch:
                    Files::finish(FA::savePatch, &view, *p, temp.folder.getChildFile("Kept.velkpatch"));
                    break;
                case saveBank:
                    Files::finish(FA::saveBank, &view, *p, temp.folder.getChildFile("Saved.fxb"));
                    break;
                case failedSave:
                    Files::finish(FA::saveBank, &view, *p,
                                  temp.folder.getChildFile("Gone").getChildFile("B.fxb"));
                    break;
                case builtIn:
                    Files::chooseBuiltInBank(view, *p);
                    break;
                case pickProgram:
                    p->setCurrentProgram(1);
                    break;
                case reopen:
                case reopenOlder:
                case restoreNoBank:
                {
                    juce::MemoryBlock state;
                    VelkProcessor fresh;
                    (step == restoreNoBank ? fresh : *p).getStateInformation(state);
                    if (step == reopenOlder)
                    {
                        // An older state is built by removing the bankEdited attribute, as a state
                        // written before edits were recorded lacks it.
                        auto xml =
                            juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize());
                        ASSERT_NE(xml, nullptr);
                        // The state must carry a bank for the attribute's removal to mean
                        // anything.
                        ASSERT_TRUE(xml->hasAttribute("bankData"));
                        xml->removeAttribute("bankEdited");
                        juce::AudioProcessor::copyXmlToBinary(*xml, state);
                    }
                    // A reopen loads into a new instance; restoreNoBank loads into the same one.
                    if (step != restoreNoBank)
                        p = std::make_unique<VelkProcessor>();
                    p->setStateInformation(state.getData(), (int)state.getSize());
                    break;
                }
                }
            }
            // Whatever the question says, a bank other than the unchanged
            // built-in one still goes into the host state.
            EXPECT_EQ(p->bankModified, c.travels);

            // Answered "Cancel", so a question leaves the bank and shows only in the count of
            // questions.
            alerts.answer = false;
            const auto before = alerts.questions.size();
            if (toBuiltIn)
                Velk::FileActions::chooseBuiltInBank(view, *p);
            else
                Velk::FileActions::finish(SavingKind::loadBank, &view, *p, next);
            const bool asked = alerts.questions.size() > before;
            EXPECT_EQ(asked, c.asks);
            if (asked)
            {
                EXPECT_TRUE(alerts.questions.back().startsWith("The bank holds changes that no file holds."));
            }
            else
            {
                // Without a question the replacement goes ahead, so the new bank's name shows.
                EXPECT_EQ(p->bankName(), toBuiltIn ? "Velk (built in)" : "Next");
            }
        }
}
