#include "editor/ViewFit.h"

#include <cmath>
#include <utility>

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

juce::Rectangle<int> pixelsInside(juce::Rectangle<int> area, const juce::AffineTransform& transform)
{
    const auto mapped = area.toFloat().transformedBy(transform);
    const int x0 = (int)std::ceil(mapped.getX()), y0 = (int)std::ceil(mapped.getY());
    const int x1 = (int)std::floor(mapped.getRight()), y1 = (int)std::floor(mapped.getBottom());
    return {x0, y0, juce::jmax(0, x1 - x0), juce::jmax(0, y1 - y0)};
}

void ViewFit::setView(juce::Point<int> size)
{
    view = size;
    setSizeLimits(size.x / 2, size.y / 2, size.x * 2, size.y * 2);
    setFixedAspectRatio(size.y > 0 ? (double)size.x / (double)size.y : 0.0);
}

void ViewFit::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                          bool stretchingBottom, bool stretchingRight)
{
    // A size that comes from outside (a host, or the window that holds the
    // editor) is taken as it is, also in the middle of a drag: bending it to
    // the view's ratio would make the window ask for yet another size, and a
    // late size from an earlier resize would then stick. The user drags the
    // editor's corner, or the border of a window whose constrainer asks this
    // one on the window's behalf, with bounds of the window's own.
    const bool stretching = stretchingTop || stretchingLeft || stretchingBottom || stretchingRight;
    const bool fromWindow = previous != editor.getBounds();
    // The corner's step is the first call; what its new size sets off (a
    // host answering at once) comes from outside.
    const bool step = std::exchange(cornerStep, false);
    const bool user = fromWindow || step;
    if (user && stretching && view.x > 0 && view.y > 0 && !previous.isEmpty())
    {
        drag(bounds, previous, stretchingTop, stretchingLeft, stretchingBottom, stretchingRight);
        return;
    }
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

void ViewFit::drag(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, bool top, bool left,
                   bool bottom, bool right)
{
    // The first step of a drag fixes its shape: each step scales that, so
    // rounding never adds up and an odd size keeps its shape rather than
    // jumping to the view's ratio (and from there to a limit).
    const juce::Point<int> now(previous.getWidth(), previous.getHeight());
    if (shape.x <= 0 || shape.y <= 0 || now != given)
        shape = now;
    const double w0 = shape.x, h0 = shape.y;

    // How far the pointer took the edges it holds; at a corner the axis it
    // moved further on, so the corner stays under the pointer on that axis.
    const bool across = left || right, along = top || bottom;
    const double kx = bounds.getWidth() / w0, ky = bounds.getHeight() / h0;
    double k = across && along ? (std::abs(kx - 1.0) >= std::abs(ky - 1.0) ? kx : ky) : (across ? kx : ky);

    // The view's scale stays within its limits; from a size outside them a
    // drag only moves back towards them.
    const double scale = juce::jmin(w0 / view.x, h0 / view.y);
    const double lowest = juce::jmin(1.0, smallest / scale), highest = juce::jmax(1.0, largest / scale);
    k = juce::jlimit(lowest, highest, k);
    if (const auto space = room ? room() : std::nullopt; space.has_value() && !space->isEmpty())
        k = juce::jmin(k, space->getWidth() / w0, space->getHeight() / h0);

    const int w = juce::jmax(1, juce::roundToInt(w0 * k)), h = juce::jmax(1, juce::roundToInt(h0 * k));
    // The edges opposite the pointer stay; an edge drag keeps the window centred on the other axis.
    const int x = left ? previous.getRight() - w
                       : (right ? previous.getX() : previous.getX() + (previous.getWidth() - w) / 2);
    const int y = top ? previous.getBottom() - h
                      : (bottom ? previous.getY() : previous.getY() + (previous.getHeight() - h) / 2);
    bounds = {x, y, w, h};
    given = {w, h};
}

FitCorner::FitCorner(juce::Component& editor, ViewFit& fit)
    : juce::ResizableCornerComponent(&editor, &fit), constrainer(fit)
{
}

void FitCorner::mouseDrag(const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<bool> step(constrainer.cornerStep, true);
    juce::ResizableCornerComponent::mouseDrag(e);
}
} // namespace Velk
