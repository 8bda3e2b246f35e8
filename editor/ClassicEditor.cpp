/*
 * Shows the panel at its natural size, lets the editor resize between half and double that size at
 * the panel's aspect ratio, and scales the panel to fit.
 */
#include "editor/ClassicEditor.h"

#include "core/PluginProcessor.h"

ClassicEditor::ClassicEditor(VelkProcessor& p) : juce::AudioProcessorEditor(p), panel(p, nullptr)
{
    setResizable(true, true);
    addAndMakeVisible(panel);

    const int w = panel.getWidth(), h = panel.getHeight();
    setResizeLimits(w / 2, h / 2, w * 2, h * 2);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio((double)w / (double)h);
    setSize(w, h);
    resized();
}

ClassicEditor::~ClassicEditor() = default;

void ClassicEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void ClassicEditor::resized()
{
    panel.setBounds(0, 0, panel.getWidth(), panel.getHeight());
    // Only the transform changes: an editor twice the panel's width draws it at scale 2.
    panel.setTransform(juce::AffineTransform::scale((float)getWidth() / (float)panel.getWidth()));
}
