// The plug-in's editor: shows the classic or the modern view, one at a time,
// as large as fits inside whatever size the editor has, and switches between them.
#pragma once

#include "editor/SizeRequests.h"
#include "editor/ViewFit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

class VelkProcessor;

class VelkEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelkEditor(VelkProcessor&);
    ~VelkEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    // true: the classic view; false: the modern view. Resets the editor to the
    // view's default size.
    void showView(bool classic);

    // The default editor sizes: the classic view's own, and the modern view
    // shown a little smaller than its own 1280 x 888.
    static constexpr int classicWidth = 780;
    static constexpr int modernWidth = 1120;

    // The largest editor size that keeps the standalone program's window
    // inside the usable area of its screen; none inside a host's window.
    std::optional<juce::Rectangle<int>> roomOnScreen() const;

    VelkProcessor& velk;
    std::unique_ptr<juce::Component> view;
    // The standalone program keeps its window on the screen; a host places its own.
    bool keepOnScreen;
    // The colour around the view where the editor's ratio differs from the view's.
    juce::Colour surround;
    // Where the view has room for the resize grip, in the view's pixels.
    juce::Rectangle<int> gripArea;

private:
    // Asks the window for `size`, which is then the size it should end at.
    void ask(juce::Point<int> size);

    Velk::ViewFit fit;
    Velk::FitCorner corner{*this, fit};
    Velk::SizeRequests requests;
    bool asking = false;
    // Views replaced by a switch. They stay alive until the click that asked
    // for the switch has returned, and go on a later message-loop pass, or with
    // the editor, whichever comes first: a view never outlives the processor.
    std::vector<std::unique_ptr<juce::Component>> retired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelkEditor)
};
