// velk_skin: draws the classic skin's twelve images and writes them as PNG.
//   velk_skin FOLDER     (normally resources/)
#include "tools/skin/SkinArt.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Exactly one folder argument is accepted; anything else prints the usage and exits 2.
    if (argc != 2)
    {
        std::printf("usage: velk_skin FOLDER\n");
        return 2;
    }
    juce::String error;
    // Checked first, so missing fonts give one message rather than a failed write for each image.
    if (!Skin::fontsReady(error))
    {
        std::fprintf(stderr, "velk_skin: %s\n", error.toRawUTF8());
        return 1;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    // The result is not checked; a folder that cannot be made shows up below as a failed write.
    folder.createDirectory();
    for (const auto& sprite : Skin::sprites())
    {
        const auto image = Skin::render(sprite.resource);
        const auto file = folder.getChildFile(sprite.file);
        // FileOutputStream writes after an existing file's contents, so the old file is removed
        // first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        // The first failure ends the run with exit 1; files written before it stay.
        if (!image.isValid() || !out.openedOk() || !png.writeImageToStream(image, out))
        {
            std::fprintf(stderr, "velk_skin: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf("%s: %d x %d\n", sprite.file, image.getWidth(), image.getHeight());
    }
    return 0;
}
