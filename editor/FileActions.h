// The bank and patch files as both views open and save them: the four file
// choosers, the names they propose, and what each does once it finishes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// Where every chooser starts: the user's documents folder, looked up each time.
juce::File startFolder();

// `name` as a file name that stays inside its folder: characters that are not
// allowed in file names and control characters dropped, leading and trailing
// dots and blanks trimmed, "Untitled" when nothing is left.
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

// What a finished chooser does with its result, only while `view` exists:
// loaders act on an existing file (a bank that cannot be read is reported),
// savers on any chosen name with the extension forced, asking first when that
// changed the name to another file that already exists.
void finish(Kind kind, juce::Component::SafePointer<juce::Component> view, VelkProcessor& processor,
            const juce::File& result);

// Replaces `chooser` with a new one for `kind` and launches it; its result is
// handed to finish on `view`.
void open(Kind kind, juce::Component& view, VelkProcessor& processor,
          std::unique_ptr<juce::FileChooser>& chooser);
} // namespace Velk::FileActions
