// One control of the classic panel: draws itself from a skin sprite and edits
// one host parameter through an attachment. The "scope" row has no parameter
// and draws the live wave instead.
#pragma once

#include "core/PluginProcessor.h"
#include "editor/ControlDefs.h"
#include "editor/ParameterLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ArtControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    ArtControl(VelkProcessor& processor, const Velk::ControlDef& row);
    ~ArtControl() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

    // The LFO wave menu, ticked at the current wave, and what its result does.
    juce::PopupMenu waveMenu() const;
    void waveMenuResult(int result);

    // The sprite frame a knob or list shows at the current value.
    int currentFrame() const;

    juce::String kind;
    int index = -2;
    juce::RangedAudioParameter* parameter = nullptr;
    VelkProcessor* processor = nullptr;
    Velk::ControlDef def;
    std::unique_ptr<Velk::ParameterLink> attachment;
    juce::Image sprite;
    int frames = 1;
    int frameHeight = 0;
    float dragStartValue = 0.0f;
    bool dragging = false;

private:
    float value() const { return parameter != nullptr ? parameter->getValue() : 0.0f; }
    float plainValue() const { return parameter != nullptr ? parameter->convertFrom0to1(value()) : 0.0f; }
    int waveIndex() const { return juce::jlimit(0, 6, juce::roundToInt(plainValue())); }
    void setComplete(float normalised);
    void setInGesture(float normalised);
    void setAtMouse(const juce::MouseEvent& e);
    void beginDrag();
    void endDrag();
    void paintScope(juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ArtControl)
};
