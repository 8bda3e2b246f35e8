/*
 * Builds one panel control from a control row: it loads the row's sprite strip and, when the row
 * names a parameter, links it so each change refreshes the tooltip and picture. Lists step or pick
 * an LFO wave, slides follow the mouse across, and faders and knobs follow vertical drags; wheel
 * and double-click set values as one complete gesture. Drag gestures open in beginDrag and close
 * in endDrag, which mouse-up, a repeated press and the destructor all call.
 */
#include "editor/ArtControl.h"

#include "VelkAssets.h"
#include "editor/ProgramSteps.h"
#include "editor/ScopeTrace.h"

namespace
{
const juce::Colour traceColour(0xff00ff00);

// Clicks and wheel steps stay within waves 0 to 4, while the menu reaches all seven.
constexpr int pictureWaves = 5; // the wave list steps through the first five

bool is(const juce::String& kind, const char* name)
{
    return kind == name;
}
} // namespace

ArtControl::ArtControl(VelkProcessor& p, const Velk::ControlDef& row)
    : kind(row.kind), index(row.param), processor(&p), def(row)
{
    // Frames are stacked vertically in the sprite, so each is the image height divided by frames,
    // which is at least 1; a sprite that fails to load leaves frameHeight 0.
    if (row.image != nullptr && row.image[0] != 0)
    {
        int size = 0;
        if (const char* data = VelkAssets::getNamedResource(row.image, size))
            sprite = juce::ImageCache::getFromMemory(data, size);
        frames = juce::jmax(1, (int)row.frames);
        frameHeight = sprite.isValid() ? sprite.getHeight() / frames : 0;
    }
    setBounds(row.x, row.y, row.w, row.h);

    // Rows with a negative param, such as the scope, get no parameter or attachment, and the mouse
    // and paint handlers return early then.
    if (row.param >= 0)
    {
        parameter = processor->parameters.getParameter(Velk::paramDef(row.param).id);
        auto shown = [this](float)
        {
            setTooltip(parameter->getName(64) + ": " + parameter->getCurrentValueAsText());
            repaint();
        };
        attachment = std::make_unique<Velk::ParameterLink>(*parameter, shown);
        attachment->sendInitialUpdate();
    }
    setInterceptsMouseClicks(!is(kind, "scope"), false);
}

ArtControl::~ArtControl()
{
    // Closing the editor mid-drag must not leave the host with an open gesture.
    endDrag();
    sprite = {};
    attachment.reset();
}

void ArtControl::setComplete(float normalised)
{
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture(
            parameter->convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised)));
}

void ArtControl::setInGesture(float normalised)
{
    if (attachment != nullptr)
        attachment->setValueAsPartOfGesture(parameter->convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised)));
}

void ArtControl::beginDrag()
{
    if (attachment == nullptr)
        return;
    attachment->beginGesture();
    dragging = true;
    dragStartValue = value();
}

void ArtControl::endDrag()
{
    if (!dragging)
        return;
    dragging = false;
    if (attachment != nullptr)
        attachment->endGesture();
}

void ArtControl::setAtMouse(const juce::MouseEvent& e)
{
    // The slide keeps 10 pixels at each end: on a 71-wide slide the span is 51, so x 10 gives 0
    // and x 61 gives 1, and setInGesture clamps beyond.
    const float span = (float)(getWidth() - 20);
    setInGesture(span > 0.0f ? ((float)e.x - 10.0f) / span : 0.0f);
}

void ArtControl::mouseDown(const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;
    if (is(kind, "list"))
    {
        if (e.mods.isPopupMenu())
        {
            Velk::showMenuFor(*this, waveMenu(), juce::PopupMenu::Options().withTargetComponent(this),
                              [this](int result) { waveMenuResult(result); });
            return;
        }
        // A click advances the wave and wraps: 4 goes to 0, while a wave 5 or 6 picked from the
        // menu goes to 1 or 2.
        attachment->setValueAsCompleteGesture((float)((waveIndex() + 1) % pictureWaves));
        return;
    }
    // A second press without a release between (a lost mouse-up) closes the first gesture.
    endDrag();
    beginDrag();
    if (is(kind, "slide"))
        setAtMouse(e);
}

void ArtControl::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    if (is(kind, "slide"))
    {
        setAtMouse(e);
        return;
    }
    // The Y distance grows downward, so it is subtracted to make dragging up raise the value. A
    // knob dragged 75 pixels up gains 0.5, or 0.1 with Shift held; a fader uses its travel, at
    // least 20 pixels.
    const float length = is(kind, "fader") ? (float)juce::jmax(20, (int)def.travel) : 150.0f;
    const float fine = e.mods.isShiftDown() ? 0.2f : 1.0f;
    setInGesture(dragStartValue - (float)e.getDistanceFromDragStartY() / length * fine);
}

void ArtControl::mouseUp(const juce::MouseEvent&)
{
    endDrag();
}

void ArtControl::mouseDoubleClick(const juce::MouseEvent&)
{
    if (parameter == nullptr || is(kind, "list"))
        return;
    setComplete(parameter->getDefaultValue());
}

void ArtControl::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (parameter == nullptr)
        return;
    const bool up = wheel.deltaY > 0.0f;
    if (is(kind, "list"))
    {
        attachment->setValueAsCompleteGesture(
            (float)juce::jlimit(0, pictureWaves - 1, waveIndex() + (up ? 1 : -1)));
        return;
    }
    // Knobs with at least 40 frames step one frame, so a 63-frame knob moves 1/63; one-frame
    // faders step 1/40.
    const float step = 1.0f / (float)juce::jmax(40, frames);
    setComplete(value() + (up ? step : -step));
}

juce::PopupMenu ArtControl::waveMenu() const
{
    // Menu ids run 1 to 7 for waves 0 to 6, since a result of 0 means dismissed and waveMenuResult
    // skips it.
    const int current = juce::roundToInt(plainValue());
    const int ticked = juce::jlimit(1, 7, current + 1);
    juce::PopupMenu menu;
    for (int id = 1; id <= 7; ++id)
        menu.addItem(id, Velk::lfoWaveNames[id - 1], true, id == ticked);
    return menu;
}

void ArtControl::waveMenuResult(int result)
{
    if (result >= 1 && attachment != nullptr)
        attachment->setValueAsCompleteGesture((float)juce::jmin(result - 1, 6));
}

int ArtControl::currentFrame() const
{
    if (is(kind, "list"))
        return juce::jmin(waveIndex(), frames - 1);
    // Maps the 0 to 1 value onto the strip: with 31 frames, 0.5 shows frame 15.
    return juce::jlimit(0, frames - 1, juce::roundToInt(value() * (float)(frames - 1)));
}

void ArtControl::paint(juce::Graphics& g)
{
    if (is(kind, "scope"))
    {
        paintScope(g);
        return;
    }
    if (!sprite.isValid() || parameter == nullptr)
        return;
    const int w = sprite.getWidth();
    if (is(kind, "knob") || is(kind, "list"))
    {
        g.drawImage(sprite, 0, 0, w, frameHeight, 0, currentFrame() * frameHeight, w, frameHeight);
    }
    else if (is(kind, "fader"))
    {
        g.drawImage(sprite, 0, 0, def.trackWidth, def.trackHeight, 0, 0, def.trackWidth, def.trackHeight);
        const int tw = def.thumbRight - def.thumbLeft;
        const int th = def.thumbBottom - def.thumbTop;
        // The thumb sits travel pixels below the offset at value 0 and at the offset at value 1;
        // with travel 72 and value 0.5 it is 36 below.
        const int y = juce::roundToInt((float)def.travel * (1.0f - value())) + def.thumbOffset;
        g.drawImage(sprite, (def.trackWidth - tw) / 2, y, tw, th, def.thumbLeft, def.thumbTop, tw, th);
    }
    else if (is(kind, "slide"))
    {
        const int x = juce::roundToInt(value() * (float)(getWidth() - 20));
        g.drawImage(sprite, x, (getHeight() - 20) / 2, 20, 20, 0, 0, 20, 20);
    }
}

void ArtControl::paintScope(juce::Graphics& g)
{
    const auto& roles = Velk::ids();
    // Each scope harmonic blends its A and B parameters by the live morph, weighting A by m and B
    // by 10 minus m; a missing role or value reads as 0.
    const float m = processor->liveMorph.load();
    auto raw = [this, &roles](int role)
    {
        const int row = roles[role];
        return row >= 0 && processor->rawValues[row] != nullptr ? processor->rawValues[row]->load() : 0.0f;
    };
    float amp[Velk::scopeHarmonics];
    for (int k = 1; k <= Velk::scopeHarmonics; ++k)
        amp[k - 1] =
            raw(Velk::Role::harmonicA + k - 1) * m + raw(Velk::Role::harmonicB + k - 1) * (10.0f - m);

    const auto path = Velk::scopeTrace(amp, getWidth(), getHeight());
    const juce::PathStrokeType glow(3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const juce::PathStrokeType line(1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour(traceColour.withAlpha((juce::uint8)0x59));
    g.strokePath(path, glow);
    g.setColour(traceColour);
    g.strokePath(path, line);
}
