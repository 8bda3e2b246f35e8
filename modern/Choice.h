// A segmented selector: one option per segment, left to right; a click picks
// the option under the mouse, the wheel steps to a neighbour.
#pragma once

#include "modern/Bound.h"

#include <functional>
#include <utility>
#include <vector>

namespace Modern
{
class Choice : public Bound
{
public:
    using Options = std::vector<std::pair<juce::String, float>>;
    using IndexOf = std::function<int(float)>;

    // options: captions with their plain values, never empty; indexOf: the
    // option shown as selected for a plain value.
    Choice(VelkProcessor& processor, int row, Options options, IndexOf indexOf);
    ~Choice() override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;

    Options choices;
    IndexOf indexOf;

private:
    void pick(int index);
};
} // namespace Modern

namespace Modern
{
// Value-to-index rules of the view's choices. The Octave choice's four options
// stand for the quarters of 0..10; a value on a bound belongs to the option above.
int octaveIndex(float v);
// Options that are the whole numbers 0..count-1: the nearest one.
int nearestIndex(float v, int count);
} // namespace Modern
