// What painting the editor costs on one core: a full paint of the modern
// panel at the editor's default 1120 x 777, the repaint of one 33 ms tick
// (every display and both pads, the harmonic editor too while a note moves
// the morph), and the classic panel's full paint beside it.
#include "Registry.h"
#include "core/PluginProcessor.h"
#include "editor/VelkEditor.h"
#include "modern/Harmonics.h"
#include "modern/Panel.h"
#include "modern/WavePad.h"

#include <cstdio>

namespace
{
constexpr int runs = 60;
constexpr double fullBudget = 15.0, tickBudget = 4.0; // ms

void paintRegion(VelkEditor& editor, juce::Image& image, const juce::RectangleList<int>& dirty)
{
    juce::Graphics g(image);
    g.reduceClipRegion(dirty);
    editor.paintEntireComponent(g, false);
}

void report(const char* what, const std::vector<double>& ms, double budget)
{
    std::printf("paint %-44s median %6.2f ms  best %6.2f ms  (budget %.0f ms)%s\n", what, ms[ms.size() / 2],
                ms[0], budget, ms[ms.size() / 2] > budget ? "  OVER" : "");
}

// The editor's rectangle of each component a tick repaints.
juce::RectangleList<int> tickArea(VelkEditor& editor, Modern::Panel& panel, bool withHarmonics)
{
    juce::RectangleList<int> dirty;
    // A hidden component's repaint asks for nothing.
    auto add = [&](juce::Component* c)
    {
        if (c->isVisible())
            dirty.add(editor.getLocalArea(c, c->getLocalBounds()));
    };
    for (auto* d : panel.live)
        add(d);
    add(panel.padA);
    add(panel.padB);
    if (withHarmonics)
        add(panel.harmonics);
    return dirty;
}

void panelPaints()
{
    VelkProcessor p;
    p.classicView.store(false);
    VelkEditor editor(p);
    auto* panel = dynamic_cast<Modern::Panel*>(editor.view.get());
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const juce::RectangleList<int> whole(editor.getLocalBounds());

    report("modern, full, 1120 x 777",
           Bench::millisecondsOf(runs, [&] { paintRegion(editor, image, whole); }), fullBudget);
    const auto silent = tickArea(editor, *panel, false);
    report("modern, one tick, silent",
           Bench::millisecondsOf(runs, [&] { paintRegion(editor, image, silent); }), tickBudget);
    // A held note: the published morph moves, the copies show live offsets.
    p.anyVoiceSounding.store(true);
    p.liveCents[0].store(-6.0f);
    p.liveCents[1].store(5.0f);
    float morph = 3.0f;
    const auto sounding = tickArea(editor, *panel, true);
    report("modern, one tick, note held",
           Bench::millisecondsOf(runs,
                                 [&]
                                 {
                                     morph = morph > 9.0f ? 3.0f : morph + 0.1f;
                                     p.liveMorph.store(morph);
                                     paintRegion(editor, image, sounding);
                                 }),
           tickBudget);

    editor.showView(true);
    juce::Image classic(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const juce::RectangleList<int> classicWhole(editor.getLocalBounds());
    report("classic, full, 780 x 375",
           Bench::millisecondsOf(runs, [&] { paintRegion(editor, classic, classicWhole); }), fullBudget);
}

const Bench::Register panels("panels", panelPaints);
} // namespace
