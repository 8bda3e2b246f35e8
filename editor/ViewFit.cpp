#include "editor/ViewFit.h"

#include <cmath>

namespace Velk
{
juce::AffineTransform fitInside(juce::Rectangle<int> view, juce::Rectangle<int> area)
{
    if (view.isEmpty() || area.isEmpty())
        return juce::AffineTransform::scale(1.0f);
    const float s = juce::jmin((float)area.getWidth() / (float)view.getWidth(),
                               (float)area.getHeight() / (float)view.getHeight());
    // Whole-pixel offsets keep the artwork sharp; rounded down, the view never
    // reaches past the area's far edges.
    const float x = std::floor(((float)area.getWidth() - (float)view.getWidth() * s) * 0.5f);
    const float y = std::floor(((float)area.getHeight() - (float)view.getHeight() * s) * 0.5f);
    return juce::AffineTransform::scale(s).translated(juce::jmax(0.0f, x), juce::jmax(0.0f, y));
}

void ViewFit::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                          bool stretchingBottom, bool stretchingRight)
{
    // A size that comes from outside (a host, or the window that holds the
    // editor) is taken as it is: bending it to the view's ratio would make the
    // window ask for yet another size, and a late size from an earlier resize
    // would then stick. The user drags the editor's corner, or the border of a
    // window whose constrainer asks this one on the window's behalf, with
    // bounds of the window's own.
    const bool user = draggingCorner || previous != editor.getBounds();
    if (user)
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, stretchingTop, stretchingLeft,
                                                      stretchingBottom, stretchingRight);

    const auto space = room ? room() : std::nullopt;
    if (!space.has_value() || space->isEmpty())
        return;
    int w = juce::jmin(bounds.getWidth(), space->getWidth());
    int h = juce::jmin(bounds.getHeight(), space->getHeight());
    const double ratio = getFixedAspectRatio();
    if (user && ratio > 0.0 && (w != bounds.getWidth() || h != bounds.getHeight()))
    {
        w = juce::jmin(w, (int)std::floor(h * ratio));
        h = juce::jmin(h, (int)std::floor(w / ratio));
    }
    bounds.setSize(juce::jmax(1, w), juce::jmax(1, h));
}
} // namespace Velk
