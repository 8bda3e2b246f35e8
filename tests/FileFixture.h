#pragma once

#include "TempFolder.h"

#include "core/PluginProcessor.h"
#include "core/SetParameter.h"

#include <gtest/gtest.h>

// What the file tests start from: a fresh processor and an empty folder of
// their own for the files it reads and writes.
class FileFixture : public ::testing::Test
{
protected:
    TempFolder temp{"velk_files"};
    const juce::File& folder = temp.folder;
    VelkProcessor processor;

    void SetUp() override { ASSERT_TRUE(folder.isDirectory()); }

    juce::File file(const char* name) const { return folder.getChildFile(name); }

    // A file of the folder holding text.
    juce::File write(const char* name, const juce::String& text) const
    {
        auto f = file(name);
        f.replaceWithText(text);
        return f;
    }

    // Sets a row's parameter to a plain value, as a host would.
    static void set(VelkProcessor& p, int row, float value) { Velk::setPlainValue(p, row, value); }

    float live(int row) const { return processor.rawValues[row]->load(); }
};
