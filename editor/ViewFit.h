// How the editor sizes and places its view. A host or window manager may give
// the editor any size and keep it; the view is then drawn as large as fits,
// centred. Only a resize the user drags here keeps the view's limits and ratio.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace Velk
{
// The transform that draws a view of its own size `view` as large as fits
// inside `area`, at the same scale on both axes and centred on whole pixels.
juce::AffineTransform fitInside(juce::Rectangle<int> view, juce::Rectangle<int> area);

class ViewFit : public juce::ComponentBoundsConstrainer
{
public:
    explicit ViewFit(juce::Component& owner) : editor(owner) {}

    // The largest size the editor may take on the screen, when it must stay on it.
    std::function<std::optional<juce::Rectangle<int>>()> room;

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                     const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                     bool stretchingBottom, bool stretchingRight) override;
    void resizeStart() override { draggingCorner = true; }
    void resizeEnd() override { draggingCorner = false; }

    // True while the user drags the editor's corner.
    bool dragging() const { return draggingCorner; }

private:
    juce::Component& editor;
    bool draggingCorner = false;
};
} // namespace Velk
