// Tests that need a real X display (menus shown and picked, alert windows).
// They run on a private Xvfb server started by run_xvfb.sh.
#include "RealWm.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

int main(int argc, char** argv)
{
    // The framework loads the X libraries and unloads them at shutdown; kept
    // loaded, the allocations Xlib never frees are reported under their own
    // names, which lsan.supp names.
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                            "libXrender.so.1", "libXrandr.so.2"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL);
    RealWm::tolerateOtherClientsWindowsGoing();

    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
