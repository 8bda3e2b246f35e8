// The plug-in's editor while it offers the classic view only: the panel at its
// own size, scaled to the editor's width.
#pragma once

#include "editor/VelkPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VelkProcessor;

class ClassicEditor : public juce::AudioProcessorEditor
{
public:
    explicit ClassicEditor(VelkProcessor& processor);
    ~ClassicEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    VelkPanel panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClassicEditor)
};
