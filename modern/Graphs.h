// The modern view's live pictures: each function draws from values alone into
// the rectangle (0, 0, W, H) of its display, so tests and the panel can call
// them with any values. The panel reads the processor and hands them in.
#pragma once

#include "core/Units.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Modern
{
using Amplitudes = std::array<float, Velk::numHarmonics>;

// The Filter card's values the response graph needs.
struct FilterValues
{
    int page = 0; // 0 Main, 1 Line A, 2 Line B
    float resonance = 0.0f, envAmount = 0.0f;
    float cutoff1 = 0.0f, cutoff2 = 0.0f, cutoff3 = 0.0f;
    float lineType[2] = {0.0f, 0.0f};
    float lineCutoff[2] = {0.0f, 0.0f};
    float lineResonance[2] = {0.0f, 0.0f};
};

// A cutoff value's frequency, by the engine's own rule.
inline float cutoffHz(float value)
{
    return Velk::pitchHz(value);
}

// The main filter's magnitude at f: kind 0 low-pass, 1 high-pass, 2 band-pass.
float mainResponse(float f, float fc, float q, int kind);
// A line filter's magnitude at f for its type 0 Off .. 4 Peak and resonance value r.
float lineResponse(float f, float fc, int type, float r);

void drawLegend(juce::Graphics&, juce::Rectangle<float>);
void drawMorphStrip(juce::Graphics&, juce::Rectangle<float>, float morph);
void drawVoiceWave(juce::Graphics&, juce::Rectangle<float>, const Amplitudes& a, const Amplitudes& b,
                   float morph);
// sounding: any voice plays; then cents holds its two copies' offsets.
void drawCopies(juce::Graphics&, juce::Rectangle<float>, float detune, float drift, bool sounding,
                float cents0, float cents1);
void drawOctaveCaption(juce::Graphics&, juce::Rectangle<float>);
// An envelope's shape over `area`; amount is the peak as a fraction.
void drawEnvelope(juce::Graphics&, juce::Rectangle<float> area, float attack, float decay, float sustain,
                  float release, float amount, juce::Colour);
// The sunken well with the envelope inside it.
void drawEnvelopeGraph(juce::Graphics&, juce::Rectangle<float>, float attack, float decay, float sustain,
                       float release, float amount, juce::Colour);
void drawFilterResponse(juce::Graphics&, juce::Rectangle<float>, const FilterValues&);
void drawLineStrip(juce::Graphics&, juce::Rectangle<float>, int line);
void drawLineNote(juce::Graphics&, juce::Rectangle<float>);
} // namespace Modern
