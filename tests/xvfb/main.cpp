// Tests that need a real X display (menus shown and picked, alert windows).
// They run on a private Xvfb server started by run_xvfb.sh.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
