// velk_snap: paints views and widgets of the editor headless into PNG files,
// so that they can be looked at without a display.
//   velk_snap --list
//   velk_snap SHEET out.png [name=value ...]
//   velk_snap all FOLDER          every sheet with its defaults, as SHEET.png

#include "Sheets.h"
#include "tools/snap/Fonts.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// The old file is deleted first because FileOutputStream appends to an existing file. An invalid
// image is reported and nothing is written.
bool write(const Snap::Sheet& sheet, const Snap::Args& args, const juce::File& out)
{
    const auto image = sheet.paint(args);
    if (!image.isValid())
    {
        std::fprintf(stderr, "velk_snap: %s painted nothing\n", sheet.name);
        return false;
    }
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(image, stream))
    {
        std::fprintf(stderr, "velk_snap: cannot write %s\n", out.getFullPathName().toRawUTF8());
        return false;
    }
    std::printf("%s: %d x %d\n", out.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return true;
}

// Lists every registered sheet with its help text and returns 2, the exit code for bad usage.
int usage()
{
    std::printf(
        "usage: velk_snap SHEET out.png [name=value ...] | velk_snap all FOLDER | velk_snap --list\n");
    for (const auto& s : Snap::sheets())
        std::printf("  %-20s %s\n", s.name, s.help);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // Painting needs no display; never reach for whatever server ":0" is.
    setenv("DISPLAY", ":velk-headless", 1);
    juce::ScopedJuceInitialiser_GUI juce;
    // Built after the framework is initialised and destroyed before it shuts down, because it
    // installs the default LookAndFeel.
    const Snap::FixedFonts fonts;
    juce::String missing;
    // Checked before the arguments, so even --list exits with 1 when a font file is missing.
    if (!fonts.ready(missing))
    {
        std::fprintf(stderr, "velk_snap: %s is missing\n", missing.toRawUTF8());
        return 1;
    }
    if (argc < 2 || juce::String(argv[1]) == "--list" || juce::String(argv[1]) == "--help")
        return usage();
    const juce::String name(argv[1]);
    if (name == "all")
    {
        if (argc < 3)
            return usage();
        // A relative folder is resolved against the working directory, and an absolute one is used
        // as given.
        const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]);
        folder.createDirectory();
        bool ok = true;
        for (const auto& s : Snap::sheets())
            ok = write(s, {}, folder.getChildFile(juce::String(s.name) + ".png")) && ok;
        return ok ? 0 : 1;
    }
    if (argc < 3)
        return usage();
    Snap::Args args;
    // Every word after the output file is a setting: "scale=2" sets scale to 2, and a word without
    // "=" becomes a key with an empty value.
    for (int i = 3; i < argc; ++i)
    {
        const juce::String word(argv[i]);
        args.set(word.upToFirstOccurrenceOf("=", false, false),
                 word.fromFirstOccurrenceOf("=", false, false));
    }
    // The first sheet whose name matches is written.
    for (const auto& s : Snap::sheets())
        if (name == s.name)
            return write(s, args, juce::File::getCurrentWorkingDirectory().getChildFile(argv[2])) ? 0 : 1;
    // An unknown name prints this and then the usage, exiting with 2.
    std::fprintf(stderr, "velk_snap: no sheet called %s\n", argv[1]);
    return usage();
}
