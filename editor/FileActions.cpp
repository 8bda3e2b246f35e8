#include "editor/FileActions.h"

#include "core/PluginProcessor.h"
#include "editor/Alerts.h"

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

void load(Kind kind, VelkProcessor& processor, const juce::File& file)
{
    if (!file.existsAsFile())
        return;
    if (kind == Kind::loadPatch)
    {
        processor.loadPatchFile(file);
        return;
    }
    juce::String error;
    if (!processor.loadBankFile(file, error))
        Velk::Alerts::reporter().warn(error);
}

void save(Kind kind, VelkProcessor& processor, const juce::File& target)
{
    if (kind == Kind::saveBank)
        processor.saveBankFile(target);
    else
        processor.savePatchFile(target);
}
} // namespace

juce::File Velk::FileActions::startFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

juce::String Velk::FileActions::legalFileName(const juce::String& name)
{
    juce::String kept;
    for (auto c : juce::File::createLegalFileName(name))
        if (c >= 0x20 && c != 0x7f)
            kept << juce::String::charToString(c);
    const auto trimmed = kept.trimCharactersAtStart(". ").trimCharactersAtEnd(". ");
    return trimmed.isEmpty() ? juce::String("Untitled") : trimmed;
}

juce::String Velk::FileActions::title(Kind kind)
{
    static const char* const titles[] = {"Load bank", "Save bank", "Load patch", "Save patch"};
    return titles[(int)kind];
}

juce::String Velk::FileActions::extension(Kind kind)
{
    return isBank(kind) ? "fxb" : "velkpatch";
}

juce::File Velk::FileActions::initialFile(VelkProcessor& processor, Kind kind)
{
    const auto folder = startFolder();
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

void Velk::FileActions::finish(Kind kind, juce::Component::SafePointer<juce::Component> view,
                               VelkProcessor& processor, const juce::File& result)
{
    if (view == nullptr || result == juce::File())
        return;
    if (!isSaver(kind))
    {
        load(kind, processor, result);
        return;
    }

    const auto target = result.withFileExtension(extension(kind));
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
