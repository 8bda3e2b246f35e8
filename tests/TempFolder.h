#pragma once

#include <juce_core/juce_core.h>

// A fresh folder under the system's temporary folder, removed with its contents.
// The name carries a random part: ctest runs tests in parallel processes, and a
// merely non-existent name can be taken by two of them at once.
struct TempFolder
{
    explicit TempFolder(const char* prefix)
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile(juce::String(prefix) + "_" +
                                                  juce::String::toHexString(juce::Random().nextInt64()),
                                              "", false))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};
