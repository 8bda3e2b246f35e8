// A pad that shows one period of its set's wave and, drawn on, rewrites the
// set's 16 harmonics from the drawn shape, through the harmonic editor.
#pragma once

#include "modern/Harmonics.h"
#include "modern/Wave.h"

#include <vector>

namespace Modern
{
class WavePad : public juce::Component, public juce::SettableTooltipClient
{
public:
    // The editor must outlive the pad.
    WavePad(Harmonics& harmonics, bool isA);
    ~WavePad() override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    // The value that the wave area's top edge stands for.
    float scale() const;
    void begin();
    void strokeTo(juce::Point<float> p);
    void apply();

    Harmonics& harmonics;
    const bool isA;
    std::vector<float> drawn; // the period being drawn, 256 samples; empty between strokes
    float drawScale = 10.0f;
    juce::Point<float> lastPoint;

private:
    struct Area
    {
        float pw, ph, cy, hh;
    };
    Area area() const;
    std::array<float, numHarmonics> amplitudes() const;
    void finish();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WavePad)
};
} // namespace Modern
