#pragma once

#include <juce_core/juce_core.h>

// A fresh folder under the system's temporary folder, removed with its contents.
struct TempFolder
{
    explicit TempFolder(const char* prefix)
        : folder(
              juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(prefix, ""))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};
