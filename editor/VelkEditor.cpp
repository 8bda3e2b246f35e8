#include "editor/VelkEditor.h"

#include "core/PluginProcessor.h"
#include "editor/VelkPanel.h"
#include "modern/Panel.h"

VelkEditor::VelkEditor(VelkProcessor& p) : juce::AudioProcessorEditor(p), velk(p)
{
    setResizable(true, true);
    showView(velk.classicView.load());
}

VelkEditor::~VelkEditor()
{
    retired.clear();
    view.reset();
}

void VelkEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void VelkEditor::resized()
{
    if (view == nullptr)
        return;
    view->setBounds(0, 0, view->getWidth(), view->getHeight());
    view->setTransform(juce::AffineTransform::scale((float)getWidth() / (float)view->getWidth()));
}

void VelkEditor::showView(bool classic)
{
    velk.classicView.store(classic);

    if (view != nullptr)
    {
        removeChildComponent(view.get());
        retired.push_back(std::move(view));
        // The old view's button may still be on the stack: delete it later.
        juce::MessageManager::callAsync(
            [editor = juce::Component::SafePointer<VelkEditor>(this)]
            {
                if (editor != nullptr)
                    editor->retired.clear();
            });
    }

    auto self = juce::Component::SafePointer<VelkEditor>(this);
    if (classic)
        view = std::make_unique<VelkPanel>(velk,
                                           [self]
                                           {
                                               if (self != nullptr)
                                                   self->showView(false);
                                           });
    else
        view = std::make_unique<Modern::Panel>(velk,
                                               [self]
                                               {
                                                   if (self != nullptr)
                                                       self->showView(true);
                                               });
    addAndMakeVisible(*view);

    const int w = view->getWidth(), h = view->getHeight();
    setResizeLimits(w / 2, h / 2, w * 2, h * 2);
    getConstrainer()->setFixedAspectRatio((double)w / (double)h);
    const int width = classic ? classicWidth : modernWidth;
    setSize(width, h * width / w);
    resized();
}
