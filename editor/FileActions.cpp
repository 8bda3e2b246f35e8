/*
 * Opens the four file choosers asynchronously and acts on what each one returns. open builds a
 * chooser through makeChooser, which takes its title, starting file and pattern from the helpers
 * above it, and keeps the chooser in the caller's unique_ptr. The chooser's result goes to finish,
 * which drops it if the view has closed, then loads or saves. Loading a bank and choosing the
 * built-in bank both go through replaceBank, which asks before discarding an edited bank. Saves go
 * through savedAs, and every failure is shown as a warning through Alerts.
 */
#include "editor/FileActions.h"

#include "core/PluginProcessor.h"
#include "editor/Alerts.h"
#include "presets/BankFormat.h"

namespace
{
using Kind = Velk::FileActions::Kind;

bool isSaver(Kind kind)
{
    return kind == Kind::saveBank || kind == Kind::savePatch;
}

bool isBank(Kind kind)
{
    return kind == Kind::loadBank || kind == Kind::saveBank;
}

void warnIfFailed(const juce::Result& result)
{
    if (result.failed())
        Velk::Alerts::reporter().warn(result.getErrorMessage());
}

// A patch load reports failure as a Result. A bank load reports it through the out string, which
// bankLoadMessage combines with the file to make the warning.
void load(Kind kind, VelkProcessor& processor, const juce::File& file)
{
    if (kind == Kind::loadPatch)
    {
        warnIfFailed(processor.loadPatchFile(file));
        return;
    }
    juce::String error;
    if (!processor.loadBankFile(file, error))
        Velk::Alerts::reporter().warn(Velk::bankLoadMessage(file, error));
}

// Both writers return a Result, so a failed write becomes a warning and a successful one shows
// nothing.
void save(Kind kind, VelkProcessor& processor, const juce::File& target)
{
    warnIfFailed(kind == Kind::saveBank ? processor.saveBankFile(target) : processor.savePatchFile(target));
}

// What file systems refuse in a name: path separators, control characters and
// what Windows forbids.
bool refused(juce::juce_wchar c)
{
    // Below 0x20 are the C0 controls, and 0x7f up to 0x9f are DEL and the C1 controls. The string
    // adds both path separators and the other characters Windows forbids, so "Bass/Lead" becomes
    // "BassLead".
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || juce::String("<>:\"/\\|?*").containsChar(c);
}
} // namespace

juce::File Velk::FileActions::startFolder()
{
    // Many new accounts and minimal desktops have no documents folder; a
    // chooser started in a missing folder cannot save or open anything.
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents
                                   : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

juce::String Velk::FileActions::legalFileName(const juce::String& name)
{
    // Kept short enough for any file system once the extension is added.
    constexpr int maxLength = 128;
    juce::String kept;
    // Each character is tested on its own. A refused character costs none of the 128, and once 128
    // are kept the rest are dropped.
    for (auto c : name)
        if (!refused(c) && kept.length() < maxLength)
            kept << juce::String::charToString(c);
    // Trimming runs after the cut, so the result can be shorter than 128. For example, " ..Lead. "
    // loses ". " at the start and ". " at the end, leaving "Lead".
    const auto trimmed = kept.trimCharactersAtStart(". ").trimCharactersAtEnd(". ");
    // A name made only of refused characters, dots or blanks, such as "...", leaves nothing and
    // becomes "Untitled".
    return trimmed.isEmpty() ? juce::String("Untitled") : trimmed;
}

juce::String Velk::FileActions::title(Kind kind)
{
    static const char* const titles[] = {"Load bank", "Save bank", "Load patch", "Save patch"};
    // The enum's value is the index, so this table must follow the order of Kind's members.
    return titles[(int)kind];
}

juce::String Velk::FileActions::extension(Kind kind)
{
    return isBank(kind) ? "fxb" : "velkpatch";
}

juce::File Velk::FileActions::initialFile(VelkProcessor& processor, Kind kind)
{
    const auto folder = startFolder();
    // Loaders start on the folder itself; only the savers propose a file name.
    if (!isSaver(kind))
        return folder;
    const auto name = kind == Kind::saveBank ? processor.bankName()
                                             : processor.getProgramName(processor.getCurrentProgram());
    return folder.getChildFile(legalFileName(name) + "." + extension(kind));
}

std::unique_ptr<juce::FileChooser> Velk::FileActions::makeChooser(VelkProcessor& processor, Kind kind)
{
    return std::make_unique<juce::FileChooser>(title(kind), initialFile(processor, kind),
                                               "*." + extension(kind));
}

int Velk::FileActions::chooserFlags(Kind kind)
{
    using Browser = juce::FileBrowserComponent;
    return isSaver(kind) ? Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting
                         : Browser::openMode | Browser::canSelectFiles;
}

juce::File Velk::FileActions::savedAs(const juce::File& chosen, Kind kind)
{
    // A typed name keeps its dots: "Warm 1.5" is saved as "Warm 1.5.fxb".
    const auto ext = extension(kind);
    return chosen.hasFileExtension(ext) ? chosen : chosen.getSiblingFile(chosen.getFileName() + "." + ext);
}

void Velk::FileActions::replaceBank(juce::Component::SafePointer<juce::Component> view,
                                    VelkProcessor& processor, const juce::String& instead,
                                    std::function<void()> replace)
{
    // With the editor already closed, nothing is replaced and nothing is asked.
    if (view == nullptr)
        return;
    // A bank just read from a file still travels in the host state
    // (bankModified), but a file holds it: nothing to lose.
    if (!processor.bankEdited)
    {
        replace();
        return;
    }
    Alerts::reporter().ask("The bank holds changes that no file holds. Discard them and " + instead + "?",
                           "Discard",
                           [view, replace = std::move(replace)](bool discard)
                           {
                               // The answer arrives later, and the view may have closed while the
                               // question was open, so it is checked again here.
                               if (discard && view != nullptr)
                                   replace();
                           });
}

void Velk::FileActions::chooseBuiltInBank(juce::Component& view, VelkProcessor& processor)
{
    replaceBank(&view, processor, "go back to the built-in bank",
                [&processor] { processor.selectFactoryBank(0); });
}

void Velk::FileActions::finish(Kind kind, juce::Component::SafePointer<juce::Component> view,
                               VelkProcessor& processor, const juce::File& result)
{
    if (view == nullptr || result == juce::File())
        return;
    if (kind == Kind::loadBank)
    {
        // The file is captured by value because the load may only run once the user has answered
        // the question.
        replaceBank(view, processor, "load \"" + result.getFileName() + "\"",
                    [&processor, result] { load(Kind::loadBank, processor, result); });
        return;
    }
    if (!isSaver(kind))
    {
        load(kind, processor, result);
        return;
    }

    const auto target = savedAs(result, kind);
    // When target equals result, the user typed the extension and the chooser has already warned
    // about overwriting. A target that does not exist needs no question either.
    if (target == result || !target.exists())
    {
        save(kind, processor, target);
        return;
    }
    // The chooser only warned about the name the user typed.
    Alerts::reporter().ask("\"" + target.getFileName() + "\" already exists. Do you want to replace it?",
                           "Replace",
                           [kind, view, &processor, target](bool replace)
                           {
                               if (replace && view != nullptr)
                                   save(kind, processor, target);
                           });
}

void Velk::FileActions::open(Kind kind, juce::Component& view, VelkProcessor& processor,
                             std::unique_ptr<juce::FileChooser>& chooser)
{
    chooser = makeChooser(processor, kind);
    chooser->launchAsync(chooserFlags(kind),
                         [kind, safe = juce::Component::SafePointer<juce::Component>(&view),
                          &processor](const juce::FileChooser& done)
                         { finish(kind, safe, processor, done.getResult()); });
}
