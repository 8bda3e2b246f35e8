#include "FxbBuilder.h"
#include "GuiHarness.h"
#include "TempFolder.h"

#include "core/PluginProcessor.h"
#include "editor/FileActions.h"

#include <gtest/gtest.h>

#include <functional>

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
    juce::String bankName, programName;
    std::vector<juce::String> warnings, questions;
    std::vector<juce::String> files; // the folder's files, by name, sorted
};

Outcome finishOn(const juce::File& folder, Kind kind,
                 const std::function<juce::File(const juce::File&)>& result, bool answer,
                 bool viewGone = false)
{
    VelkProcessor p;
    GuiHarness::RecordedAlerts alerts;
    alerts.answer = answer;
    auto view = std::make_unique<View>();
    juce::Component::SafePointer<juce::Component> safe(view.get());
    if (viewGone)
        view.reset();
    Velk::FileActions::finish(kind, safe, p, result(folder));

    Outcome o{p.bankName(), p.getProgramName(p.getCurrentProgram()), alerts.warnings, alerts.questions, {}};
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false))
        o.files.push_back(f.getFileName());
    std::sort(o.files.begin(), o.files.end());
    return o;
}

juce::File none(const juce::File&)
{
    return {};
}

juce::File goodBank(const juce::File& folder)
{
    return FxbBuilder::bank({u"One", u"Two"}, [](int row, int) { return Velk::paramDefs[row].defaultValue; })
        .writeTo(folder.getChildFile("Good.fxb"));
}

juce::File patchFile(const juce::File& folder)
{
    VelkProcessor other;
    other.changeProgramName(0, "From file");
    const auto f = folder.getChildFile("Some.velkpatch");
    other.savePatchFile(f);
    return f;
}

// An existing "Warm 1.fxb" holding the given text, and the chosen "Warm 1.5".
juce::File warmWithExisting(const juce::File& folder)
{
    folder.getChildFile("Warm 1.fxb").replaceWithText("old");
    return folder.getChildFile("Warm 1.5");
}
} // namespace

TEST(FileActions, CompletionsActOnlyOnWhatTheyShould)
{
    const juce::String builtIn = "Velk (built in)";
    const auto firstName = Velk::factoryBanks().front().patches[0].name;
    const std::vector<juce::String> nothing;
    struct Case
    {
        const char* what;
        Kind kind;
        std::function<juce::File(const juce::File&)> result;
        bool answer, viewGone;
        juce::String bankName, programName;
        std::vector<juce::String> warnings, files;
        int questions;
    } cases[] = {
        {"load bank cancelled", Kind::loadBank, none, true, false, builtIn, firstName, {}, {}, 0},
        {"load bank, a folder",
         Kind::loadBank,
         [](const juce::File& f) { return f; },
         true,
         false,
         builtIn,
         firstName,
         {},
         {},
         0},
        {"load bank, a missing file",
         Kind::loadBank,
         [](const juce::File& f) { return f.getChildFile("No.fxb"); },
         true,
         false,
         builtIn,
         firstName,
         {},
         {},
         0},
        {"load bank, damaged",
         Kind::loadBank,
         [](const juce::File& f)
         { return FxbBuilder().header("FxBk").zeros(64).writeTo(f.getChildFile("Bad.fxb")); },
         true,
         false,
         builtIn,
         firstName,
         {Velk::BankMessages::notChunkBank},
         {"Bad.fxb"},
         0},
        {"load bank", Kind::loadBank, goodBank, true, false, "Good", "One", {}, {"Good.fxb"}, 0},
        {"load bank, view gone",
         Kind::loadBank,
         goodBank,
         true,
         true,
         builtIn,
         firstName,
         {},
         {"Good.fxb"},
         0},
        {"load patch cancelled", Kind::loadPatch, none, true, false, builtIn, firstName, {}, {}, 0},
        {"load patch, a folder",
         Kind::loadPatch,
         [](const juce::File& f) { return f; },
         true,
         false,
         builtIn,
         firstName,
         {},
         {},
         0},
        {"load patch",
         Kind::loadPatch,
         patchFile,
         true,
         false,
         builtIn,
         "From file",
         {},
         {"Some.velkpatch"},
         0},
        {"load patch, view gone",
         Kind::loadPatch,
         patchFile,
         true,
         true,
         builtIn,
         firstName,
         {},
         {"Some.velkpatch"},
         0},
        {"save bank cancelled", Kind::saveBank, none, true, false, builtIn, firstName, {}, {}, 0},
        {"save bank Warm 1.5",
         Kind::saveBank,
         [](const juce::File& f) { return f.getChildFile("Warm 1.5"); },
         true,
         false,
         builtIn,
         firstName,
         {},
         {"Warm 1.fxb"},
         0},
        {"save bank Warm 1.5 over Warm 1.fxb, replaced",
         Kind::saveBank,
         warmWithExisting,
         true,
         false,
         builtIn,
         firstName,
         {},
         {"Warm 1.fxb"},
         1},
        {"save bank Warm 1.5 over Warm 1.fxb, kept",
         Kind::saveBank,
         warmWithExisting,
         false,
         false,
         builtIn,
         firstName,
         {},
         {"Warm 1.fxb"},
         1},
        {"save bank over the chosen file",
         Kind::saveBank,
         [](const juce::File& f)
         {
             f.getChildFile("Same.fxb").replaceWithText("old");
             return f.getChildFile("Same.fxb");
         },
         false,
         false,
         builtIn,
         firstName,
         {},
         {"Same.fxb"},
         0},
        {"save bank, view gone",
         Kind::saveBank,
         [](const juce::File& f) { return f.getChildFile("B.fxb"); },
         true,
         true,
         builtIn,
         firstName,
         {},
         {},
         0},
        {"save patch my.txt",
         Kind::savePatch,
         [](const juce::File& f) { return f.getChildFile("my.txt"); },
         true,
         false,
         builtIn,
         firstName,
         {},
         {"my.velkpatch"},
         0},
        {"save patch cancelled", Kind::savePatch, none, true, false, builtIn, firstName, {}, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFolder temp("velk_files");
        const auto o = finishOn(temp.folder, c.kind, c.result, c.answer, c.viewGone);
        EXPECT_EQ(o.bankName, c.bankName);
        EXPECT_EQ(o.programName, c.programName);
        EXPECT_EQ(o.warnings, c.warnings);
        EXPECT_EQ((int)o.questions.size(), c.questions);
        EXPECT_EQ(o.files, c.files);

        // A replaced "Warm 1.fxb" is a bank again; a kept one is still the old text.
        const auto warm = temp.folder.getChildFile("Warm 1.fxb");
        if (warm.existsAsFile())
        {
            EXPECT_EQ(warm.loadFileAsString() == "old", !c.answer);
        }
        const auto same = temp.folder.getChildFile("Same.fxb");
        if (same.existsAsFile())
        {
            EXPECT_GT(same.getSize(), 1000);
        }
    }
}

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
    };
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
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
    p.bank.name = "";
    EXPECT_EQ(Velk::FileActions::initialFile(p, Kind::saveBank).getFileName(), "Untitled.fxb");
}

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
