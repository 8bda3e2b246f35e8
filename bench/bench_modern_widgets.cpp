// What one paint of the modern view's busiest widgets costs on one core: a
// knob, the harmonic editor and a wave pad, at the panel's size and at double
// size, and a pad's analysis of the drawn period on each mouse move.
//   velk_bench modern

#include "Registry.h"
#include "core/PluginProcessor.h"
#include "modern/Harmonics.h"
#include "modern/Knob.h"
#include "modern/WavePad.h"

#include <cstdio>

namespace
{
constexpr int paints = 400;

// Median and best microseconds of one paint into an image of the component's
// size times `scale` (painted over and over, as a repaint paints over the old
// picture).
void timePaint(const char* name, juce::Component& c, float scale, double budgetMicroseconds)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)c.getWidth() * scale),
                      juce::roundToInt((float)c.getHeight() * scale), true);
    const auto ms = Bench::millisecondsOf(paints,
                                          [&]
                                          {
                                              juce::Graphics g(image);
                                              g.addTransform(juce::AffineTransform::scale(scale));
                                              c.paintEntireComponent(g, true);
                                          });
    const double median = 1000.0 * ms[ms.size() / 2], best = 1000.0 * ms.front();
    std::printf("modern  %-34s x%.0f  %4d x %-4d %8.1f us/paint median  %8.1f best  (budget %.0f us%s)\n",
                name, (double)scale, image.getWidth(), image.getHeight(), median, best, budgetMicroseconds,
                median <= budgetMicroseconds ? "" : ", OVER");
}

void modernWidgetPaints()
{
    VelkProcessor p;
    using namespace Velk::Role;
    // A full spectrum in both sets, a voice half-way through its morph.
    for (int h = 0; h < 16; ++h)
    {
        Bench::setRole(p, harmonicA + h, 10.0f / (float)(h + 1));
        Bench::setRole(p, harmonicB + h, h % 2 ? 0.0f : 8.0f / (float)(h + 1));
    }
    p.liveMorph.store(6.5f);

    Modern::Knob knob(p, Velk::ids()[ampAttack], "Attack");
    knob.setSize(52, 66);
    Bench::setRole(p, ampAttack, 7.0f);
    Modern::Harmonics editor(p);
    editor.setSize(568, 228);
    Modern::WavePad pad(editor, true);
    pad.setSize(276, 110);

    for (float scale : {1.0f, 2.0f})
    {
        timePaint("knob (Amp Attack)", knob, scale, 200.0);
        timePaint("harmonic editor", editor, scale, 1000.0);
        timePaint("wave pad, edited set", pad, scale, 1000.0);
    }

    // Mid-stroke: the drawn samples over the wave, and the analysis that
    // rewrites the 16 harmonics on every mouse move.
    pad.begin();
    for (int n = 0; n < Modern::periodSamples; ++n)
        pad.drawn[(size_t)n] = n < 128 ? 6.0f : -6.0f;
    timePaint("wave pad, mid-stroke", pad, 1.0f, 1000.0);
    const auto ms = Bench::millisecondsOf(paints, [&] { pad.apply(); });
    std::printf("modern  %-34s     %8.1f us/call median  %8.1f best\n", "wave pad analysis (16 harmonics)",
                1000.0 * ms[ms.size() / 2], 1000.0 * ms.front());
    editor.endStroke();
    pad.drawn.clear();
}

const Bench::Register modernWidgets("modern widgets", modernWidgetPaints);
} // namespace
