/*
 * Gives a component a desktop peer that needs no display, so mouse events run through the
 * framework's own input path. Stage takes the content as a child at its own position and sizes
 * itself to reach the content's right and bottom edges. Adding itself to the desktop makes the
 * framework call createNewPeer, which supplies Peer: it only stores bounds and maps points by its
 * position. moveMouse feeds events into that peer, and the destructor first moves the mouse away,
 * then leaves the desktop and hands the content back to its former parent.
 */
#include "tools/snap/Hover.h"

#include <thread>

namespace Snap
{
namespace
{
// A window without a window: it keeps its bounds and paints nothing.
struct Peer : juce::ComponentPeer
{
    // The peer starts with the component's current bounds.
    Peer(juce::Component& c, int flags) : juce::ComponentPeer(c, flags), bounds(c.getBounds()) {}
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& r, bool) override { bounds = r; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override
    {
        return p + bounds.getPosition().toFloat();
    }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return p - bounds.getPosition().toFloat();
    }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    // Tested in local coordinates, so a point is inside when it lies within 0..width by 0..height.
    bool contains(juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

    juce::Rectangle<int> bounds;
};

} // namespace

Stage::Stage(juce::Component& c) : content(c), formerParent(c.getParentComponent())
{
    // A 104 x 28 content at 0,0 gives a 104 x 28 stage; content placed further in keeps its offset
    // and still fits.
    setBounds(0, 0, content.getRight(), content.getBottom());
    addAndMakeVisible(content);
    setVisible(true);
    // This is where the framework asks createNewPeer for the display-free peer.
    addToDesktop(0);
}

Stage::~Stage()
{
    // The mouse leaves first, so components get their exit events while they are still on the
    // stage.
    leave();
    removeFromDesktop();
    removeChildComponent(&content);
    // The former parent was captured at construction; without one the content is left unparented.
    if (formerParent != nullptr)
        formerParent->addAndMakeVisible(content);
}

juce::ComponentPeer* Stage::createNewPeer(int styleFlags, void*)
{
    return new Peer(*this, styleFlags);
}

void Stage::moveMouse(juce::Point<float> at)
{
    // Nothing happens without a peer. The point is shifted by the content's position into stage
    // coordinates, and each event gets the next timestamp (1, 2, 3, ...), so the events stay in
    // order.
    if (auto* peer = getPeer())
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                               at + content.getPosition().toFloat(), juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time++);
}

juce::Image Stage::snapshot(juce::Component& c, float scale)
{
    // The message thread waits meanwhile, so nothing else touches `c`.
    juce::Image image;
    // join blocks until the paint is done, so `image` is filled when it is returned.
    std::thread painter([&] { image = c.createComponentSnapshot(c.getLocalBounds(), true, scale); });
    painter.join();
    return image;
}

void Stage::leave()
{
    // This point lies outside any stage of a sensible size, so every component gets its exit.
    moveMouse({-10000.0f, -10000.0f});
}
} // namespace Snap
