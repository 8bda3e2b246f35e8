// The bank and patch files as both views open and save them: the four file
// choosers, the names they propose, and what each does once it finishes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VelkProcessor;

namespace Velk::FileActions
{
enum class Kind
{
    loadBank,
    saveBank,
    loadPatch,
    savePatch
};

// Where every chooser starts, looked up each time: the user's documents
// folder, or the home folder where that folder does not exist.
juce::File startFolder();

// `name` as a file name that stays inside its folder: path separators, control
// characters and < > : " | ? * dropped, at most 128 characters, leading and
// trailing dots and blanks trimmed, "Untitled" when nothing is left.
juce::String legalFileName(const juce::String& name);

// The chooser's title, such as "Load bank".
juce::String title(Kind kind);

// The extension of the chooser's pattern, which the savers force: "fxb" or "velkpatch".
juce::String extension(Kind kind);

// The file a chooser starts on: for the savers the bank's or the current
// program's name with the extension, in the start folder; else the folder.
juce::File initialFile(VelkProcessor& processor, Kind kind);

// The chooser for `kind`, with its title, initial file and pattern.
std::unique_ptr<juce::FileChooser> makeChooser(VelkProcessor& processor, Kind kind);

// Its launch flags; the savers also select files, or the framework's own
// dialog lists none.
int chooserFlags(Kind kind);

// The file a saver writes for the chosen one: the chosen name with the
// extension added unless it already ends in it.
juce::File savedAs(const juce::File& chosen, Kind kind);

// Runs `replace`, which replaces the current bank, while `view` exists: at once
// when the bank holds nothing that no file holds (`bankEdited` clear),
// otherwise only once the user agreed to discard the changes ("Discard" or
// "Cancel"). `instead` ends the question, as in "load \"Some.fxb\"".
void replaceBank(juce::Component::SafePointer<juce::Component> view, VelkProcessor& processor,
                 const juce::String& instead, std::function<void()> replace);

// "Built-in bank" from either view's menu, through replaceBank.
void chooseBuiltInBank(juce::Component& view, VelkProcessor& processor);

// What a finished chooser does with its result, only while `view` exists:
// loaders load the chosen file and report a file they cannot use (a bank only
// once replaceBank allowed it), savers write the chosen name through savedAs
// and report a failed write, asking first when the extension made it the name
// of another file that already exists.
void finish(Kind kind, juce::Component::SafePointer<juce::Component> view, VelkProcessor& processor,
            const juce::File& result);

// Replaces `chooser` with a new one for `kind` and launches it; its result is
// handed to finish on `view`.
void open(Kind kind, juce::Component& view, VelkProcessor& processor,
          std::unique_ptr<juce::FileChooser>& chooser);
} // namespace Velk::FileActions
