#include "editor/VelkEditor.h"

#include "core/PluginProcessor.h"
#include "editor/VelkPanel.h"
#include "modern/Panel.h"

VelkEditor::VelkEditor(VelkProcessor& p)
    : juce::AudioProcessorEditor(p), velk(p),
      keepOnScreen(p.wrapperType == juce::AudioProcessor::wrapperType_Standalone), fit(*this)
{
    fit.room = [this] { return roomOnScreen(); };
    setConstrainer(&fit);
    // Hosts may resize the editor; the user drags the editor's own corner.
    setResizable(true, false);
    corner.setAlwaysOnTop(true);
    addAndMakeVisible(corner);
    showView(velk.classicView.load());
}

VelkEditor::~VelkEditor()
{
    retired.clear();
    view.reset();
}

void VelkEditor::paint(juce::Graphics& g)
{
    g.fillAll(surround);
}

void VelkEditor::resized()
{
    const juce::Point<int> size(getWidth(), getHeight());
    const auto now = juce::Time::getMillisecondCounter();
    if (asking || fit.dragging())
        requests.asked(size, now);
    else if (requests.lateAnswer(size, now))
        // The window took a size asked for earlier: agree with it for now,
        // so that asking again reaches the window, and ask once this resize is over.
        juce::MessageManager::callAsync(
            [editor = juce::Component::SafePointer<VelkEditor>(this)]
            {
                if (editor != nullptr)
                    if (const auto latest = editor->requests.latest())
                        editor->ask(*latest);
            });

    if (view == nullptr)
        return;
    view->setBounds(0, 0, view->getWidth(), view->getHeight());
    view->setTransform(Velk::fitInside(view->getLocalBounds(), getLocalBounds()));
    // Drawn with the view, in its free corner: the grip never covers a control.
    corner.setBounds(Velk::pixelsInside(gripArea, view->getTransform()));
}

std::optional<juce::Rectangle<int>> VelkEditor::roomOnScreen() const
{
    auto* window = getTopLevelComponent();
    auto* holder = getParentComponent();
    if (!keepOnScreen || window == this || holder == nullptr || !window->isOnDesktop())
        return std::nullopt;
    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(window->getScreenBounds());
    if (display == nullptr)
        return std::nullopt;
    // What the window adds around the editor: its title bar and borders, and
    // any frame the window manager draws.
    auto frame = window->getLocalArea(holder, holder->getLocalBounds());
    int extraW = window->getWidth() - frame.getWidth(), extraH = window->getHeight() - frame.getHeight();
    if (auto* peer = window->getPeer())
        if (const auto native = peer->getFrameSizeIfPresent())
        {
            extraW += native->getLeftAndRight();
            extraH += native->getTopAndBottom();
        }
    return juce::Rectangle<int>(display->userArea.getWidth() - extraW,
                                display->userArea.getHeight() - extraH);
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
    surround = juce::Colour(classic ? VelkPanel::backgroundArgb : Modern::Panel::backgroundArgb);
    gripArea = classic ? VelkPanel::gripArea : Modern::Panel::gripArea;
    addAndMakeVisible(*view);

    // The limits go straight to the constrainer: the editor's own
    // setResizeLimits would first squeeze the old size into them, and the
    // host would be asked for that size too, just before the new one.
    const int w = view->getWidth(), h = view->getHeight();
    fit.setView({w, h});
    const int width = classic ? classicWidth : modernWidth;
    ask({width, h * width / w});
    resized();
}

void VelkEditor::ask(juce::Point<int> size)
{
    const juce::ScopedValueSetter<bool> scope(asking, true);
    setSize(size.x, size.y);
    // An unchanged size calls no resized(), yet it is now the one wanted.
    requests.asked(size, juce::Time::getMillisecondCounter());
}
