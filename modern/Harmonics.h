// The harmonic editor: 16 pairs of bars for sets A (red) and B (green), a
// marker per harmonic for the blend the newest voice plays, and strokes drawn
// across the bars of the edited set. Its 32 attachments carry every write of
// the editor and of both wave pads.
#pragma once

#include "core/PluginProcessor.h"
#include "editor/ParameterLink.h"
#include "modern/Palette.h"

#include <functional>
#include <memory>
#include <vector>

namespace Modern
{
class Harmonics : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Harmonics(VelkProcessor& processor);
    ~Harmonics() override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    // Makes set A (true) or B the edited set.
    void setActive(bool editSetA);
    // Writes the bars along the segment from lastPos to p, then moves lastPos.
    void paintAt(juce::Point<float> p);

    // Index i is 0..31: harmonic i of set A below 16, harmonic i - 16 of set B above.
    // The plain value now.
    float value(int i) const;
    // A write during a stroke: quantised to hundredths in 0..10; the index's
    // gesture opens at its first change of 0.005 or more.
    void strokeWrite(int i, float v);
    // Closes every gesture the stroke opened, whoever drew it.
    void endStroke();

    std::function<void()> onChange; // when the edited set changes
    VelkProcessor& processor;
    std::vector<std::unique_ptr<Velk::ParameterLink>> attachments;
    std::vector<bool> inGesture;
    bool editA = true;
    juce::Point<float> lastPos;
    bool dragging = false;

private:
    struct Plot
    {
        float pw, ph, bottom, slot;
    };
    Plot plot() const;
    int rows[32];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Harmonics)
};
} // namespace Modern
