/*
 * Choice is a Bound whose parameter takes one of a fixed list of labelled values, drawn as a row
 * of equal segments. A click picks the segment under the pointer. The wheel steps one place from
 * the index that indexOf derives from the current plain value. Every pick writes the option's
 * value as one complete gesture. octaveIndex and nearestIndex are ready-made index functions for
 * it.
 */
#include "modern/Choice.h"

#include <cmath>

namespace Modern
{
Choice::Choice(VelkProcessor& p, int r, Options options, IndexOf toIndex)
    : Bound(p, r), choices(std::move(options)), indexOf(std::move(toIndex))
{
}

Choice::~Choice() = default;

void Choice::pick(int index)
{
    const int n = (int)choices.size();
    // Clamping keeps a wheel step past either end on the end option: four options, index 3, wheel
    // up gives pick(4), which writes option 3 again.
    attachment->setValueAsCompleteGesture(choices[(size_t)juce::jlimit(0, n - 1, index)].second);
}

void Choice::mouseDown(const juce::MouseEvent& e)
{
    const int n = (int)choices.size();
    const float w = (float)juce::jmax(1, getWidth());
    // Width 200 with four options and a click at x 120 gives 2.4, so option 2.
    pick((int)(e.position.x / w * (float)n));
}

void Choice::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& w)
{
    const int i = indexOf(plainValue());
    pick(w.deltaY > 0.0f ? i + 1 : i - 1);
}

void Choice::paint(juce::Graphics& g)
{
    const float W = (float)getWidth(), H = (float)getHeight();
    drawBox(g, *this, well);

    // The highlighted segment follows the parameter's value, not the last click, so host changes
    // show too.
    const int c = indexOf(plainValue());
    const int n = (int)choices.size();
    if (n <= 0)
        return;
    const float w = W / (float)n;
    for (int i = 0; i < n; ++i)
    {
        const float x = (float)i * w + 2.0f;
        const float bw = juce::jmax(0.0f, w - 4.0f), bh = juce::jmax(0.0f, H - 4.0f);
        if (i == c)
        {
            g.setColour(colour.withAlpha((juce::uint8)0x33));
            g.fillRoundedRectangle(x, 2.0f, bw, bh, 4.0f);
            g.setColour(colour);
            g.setFont(font(11.0f, true));
        }
        else
        {
            g.setColour(muted);
            g.setFont(font(11.0f, false));
        }
        const juce::Rectangle<int> box(juce::roundToInt(x), 2, juce::roundToInt(w - 4.0f),
                                       juce::roundToInt(H - 4.0f));
        drawFitted(g, choices[(size_t)i].first, box, juce::Justification::centred, 0.75f);
    }
}
} // namespace Modern

namespace Modern
{
int octaveIndex(float v)
{
    return Velk::octaveStep(v);
}

int nearestIndex(float v, int count)
{
    // Rounds and clamps: with count 3, a value of 2.6 rounds to 3 and is held at 2.
    return juce::jlimit(0, count - 1, juce::roundToInt(v));
}
} // namespace Modern
