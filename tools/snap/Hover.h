// The mouse over a component, headless: the component goes on a desktop
// window of its own that needs no display, and a mouse move reaches it as the
// framework's own event (enter, move, exit). Without a display the framework
// cannot ask where the pointer is, so on the message thread isMouseOver stays
// false; off it, the framework answers from the last enter and exit, and
// `snapshot` paints there.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Snap
{
// A desktop window that draws nowhere, around the component it shows at its
// top left, with a mouse that moves over it as a real one would.
class Stage : public juce::Component
{
public:
    explicit Stage(juce::Component& content);
    ~Stage() override;

    // The mouse to `at` in the content's pixels: enter, move and exit events
    // follow, and isMouseOver holds for what lies under it.
    void moveMouse(juce::Point<float> at);
    // The mouse away from every component of the stage.
    void leave();
    // `c` (on the stage) painted as the screen shows it under the mouse.
    juce::Image snapshot(juce::Component& c, float scale = 1.0f);

    juce::ComponentPeer* createNewPeer(int styleFlags, void*) override;

private:
    juce::Component& content;
    juce::Component* formerParent;
    juce::int64 time = 1;
};
} // namespace Snap
