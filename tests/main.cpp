#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    // Headless on purpose: without a display the framework would try ":0", which
    // may be another test's private X server that can vanish mid-run.
    setenv("DISPLAY", ":velk-headless", 1);
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
