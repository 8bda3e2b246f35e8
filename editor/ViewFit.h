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

// The whole pixels that `area` covers once `transform` has mapped it; never
// more than the mapped area.
juce::Rectangle<int> pixelsInside(juce::Rectangle<int> area, const juce::AffineTransform& transform);

class ViewFit : public juce::ComponentBoundsConstrainer
{
public:
    explicit ViewFit(juce::Component& owner) : editor(owner) {}

    // The largest size the editor may take on the screen, when it must stay on it.
    std::function<std::optional<juce::Rectangle<int>>()> room;

    // The view's own size: the editor's limits are half and twice it, at its ratio.
    void setView(juce::Point<int> size);

    // The view is drawn from half to twice its own size.
    static constexpr double smallest = 0.5, largest = 2.0;

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                     const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                     bool stretchingBottom, bool stretchingRight) override;
    void resizeStart() override
    {
        draggingCorner = true;
        shape = {};
    }
    void resizeEnd() override { draggingCorner = false; }

    // True while the user drags the editor's corner.
    bool dragging() const { return draggingCorner; }

private:
    // A drag of an edge or corner to `bounds` from `previous`: the size the
    // drag started at, scaled as far as the pointer went, within the limits.
    void drag(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, bool top, bool left,
              bool bottom, bool right);

    friend class FitCorner;

    juce::Component& editor;
    juce::Point<int> view;
    bool draggingCorner = false;
    // True while the editor's corner applies a step of its drag.
    bool cornerStep = false;
    // The size a drag started at, and the size it gave last.
    juce::Point<int> shape, given;
};

// The editor's resize corner. Its steps are the user's; any other size the
// editor is given meanwhile (a host's answer, in the middle of the drag) is not.
class FitCorner : public juce::ResizableCornerComponent
{
public:
    FitCorner(juce::Component& editor, ViewFit& fit);

protected:
    void mouseDrag(const juce::MouseEvent&) override;

private:
    ViewFit& constrainer;
};
} // namespace Velk
