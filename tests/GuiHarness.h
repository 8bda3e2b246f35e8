// What the editor tests share: a message-loop pump, a log of the gestures and
// values that reach the host, mouse events built by hand, and paints into an
// image. Everything here runs headless.
#pragma once

#include "editor/Alerts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace GuiHarness
{
// Runs queued messages (attachment updates, posted calls, menu results) until
// none are left.
inline void pump()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// Counts what a host would see of each parameter: gesture begins and ends,
// and value changes, those outside a gesture apart.
struct GestureLog : juce::AudioProcessorListener
{
    struct Entry
    {
        int begins = 0, ends = 0, changes = 0;
        int open = 0;        // gestures begun and not yet ended
        int unbracketed = 0; // changes written while no gesture was open
    };

    explicit GestureLog(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~GestureLog() override { processor.removeListener(this); }

    Entry at(int index) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = entries.find(index);
        return it == entries.end() ? Entry{} : it->second;
    }
    // True when every begun gesture has ended.
    bool balanced() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [index, e] : entries)
            if (e.begins != e.ends)
                return false;
        return true;
    }
    // True when every change came inside a begun gesture of its parameter.
    bool bracketed() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [index, e] : entries)
            if (e.unbracketed != 0)
                return false;
        return true;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.clear();
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& e = entries[index];
        ++e.changes;
        e.unbracketed += e.open == 0 ? 1 : 0;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& e = entries[index];
        ++e.begins;
        ++e.open;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& e = entries[index];
        ++e.ends;
        e.open = std::max(0, e.open - 1);
    }

private:
    juce::AudioProcessor& processor;
    mutable std::mutex mutex;
    std::map<int, Entry> entries;
};

// A mouse event at (x, y) in `target`'s own pixels, pressed at `down`.
inline juce::MouseEvent mouseAt(juce::Component& target, juce::Point<float> at, juce::Point<float> down,
                                juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                            now, down, now, clicks, dragged);
}

inline juce::MouseWheelDetails wheel(float deltaX, float deltaY)
{
    juce::MouseWheelDetails w{};
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

// Records the editor's warnings and questions instead of showing windows,
// while it lives; questions are answered with `answer`.
struct RecordedAlerts : Velk::Alerts::Reporter
{
    std::vector<juce::String> warnings, questions;
    bool answer = true;

    RecordedAlerts() { Velk::Alerts::setReporter(this); }
    ~RecordedAlerts() override { Velk::Alerts::setReporter(nullptr); }

    void warn(const juce::String& message) override { warnings.push_back(message); }
    void ask(const juce::String& question, const juce::String&, std::function<void(bool)> reply) override
    {
        questions.push_back(question);
        reply(answer);
    }
};

// Counts the repaints a component asks for, from the moment countRepaints
// attaches it (the component owns it). Nothing is painted through it.
struct RepaintCounter : juce::CachedComponentImage
{
    int count = 0;
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return ++count > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count > 0; }
    void releaseResources() override {}
};

inline RepaintCounter& countRepaints(juce::Component& c)
{
    auto* counter = new RepaintCounter;
    c.setCachedComponentImage(counter);
    counter->count = 0; // attaching repaints once
    return *counter;
}

// The component painted as the screen would show it, at `scale` (children included).
inline juce::Image paint(juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, scale);
}

// Colours within `tolerance` on each of red, green and blue: for antialiased
// edges and blended fills.
// The largest difference of any channel, alpha included, between two images of one size.
inline int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    // One look at each image's pixels, not one per pixel: whole views are large.
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
        db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour(x, y), q = db.getPixelColour(x, y);
            worst = std::max({worst, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                              std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
        }
    return worst;
}

// A text drawn into a picture: its characters (spaces from the gaps between
// glyphs), where its glyphs' pen positions start and end, its colour and font.
struct DrawnText
{
    juce::String text;
    float left = 0.0f, right = 0.0f, baseline = 0.0f; // right: the last glyph's pen end
    juce::Colour colour;
    juce::Font font;
};

// Paints into an image like any context and keeps the texts drawn, so a test
// can ask what a picture says and where.
class TextRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextRecorder(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}

    void setFill(const juce::FillType& f) override
    {
        colour = f.colour;
        juce::LowLevelGraphicsSoftwareRenderer::setFill(f);
    }
    void drawGlyph(int glyph, const juce::AffineTransform& t) override
    {
        const auto& f = getFont();
        const auto c = character(f, glyph);
        const auto at = juce::Point<float>(0.0f, 0.0f).transformedBy(t);
        const float advance = f.getStringWidthFloat(juce::String::charToString(c));
        auto* last = texts.empty() ? nullptr : &texts.back();
        const bool joins = last != nullptr && last->colour == colour && last->font == f &&
                           std::abs(last->baseline - at.y) < 0.5f &&
                           at.x >= last->right - 0.3f * f.getHeight() && at.x - last->right < f.getHeight();
        if (!joins)
            texts.push_back({{}, at.x, at.x, at.y, colour, f});
        else if (at.x - texts.back().right > f.getHeight() * 0.15f)
            texts.back().text << " ";
        texts.back().text << juce::String::charToString(c);
        texts.back().right = at.x + advance;
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyph, t);
    }

    std::vector<DrawnText> texts;

private:
    static juce::juce_wchar character(const juce::Font& f, int glyph)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        for (juce::juce_wchar c = 33; c < 127; ++c)
        {
            glyphs.clearQuick();
            offsets.clearQuick();
            f.getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
            if (!glyphs.isEmpty() && glyphs[0] == glyph)
                return c;
        }
        return '?';
    }
    juce::Colour colour;
};

// The first of `texts` that reads `s`, or nullptr.
inline const DrawnText* findText(const std::vector<DrawnText>& texts, const juce::String& s)
{
    for (const auto& t : texts)
        if (t.text == s)
            return &t;
    return nullptr;
}

// What `draw` writes into a w x h picture, and the picture.
template <typename Draw> std::pair<std::vector<DrawnText>, juce::Image> record(int w, int h, Draw&& draw)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    TextRecorder recorder(image);
    {
        juce::Graphics g(recorder);
        draw(g);
    }
    return {recorder.texts, image};
}

inline bool closeTo(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace GuiHarness
