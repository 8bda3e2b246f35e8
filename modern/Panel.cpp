// The modern panel's frame: construction order, the background, top bar and
// cards, the refresh timer, and the Harmonics and Filter cards' own actions.
#include "modern/Panel.h"

#include "core/PluginProcessor.h"
#include "modern/Harmonics.h"
#include "modern/Knob.h"
#include "modern/Palette.h"
#include "modern/WavePad.h"

namespace Modern
{
// The build steps run in a fixed order and each make adds its child above earlier ones. The
// keyboard, added after all of them, lies on top.
Panel::Panel(VelkProcessor& p, std::function<void()> switchToClassic)
    : processor(p), onClassic(std::move(switchToClassic))
{
    setSize(width, height);
    buildTopBar();
    buildHarmonics();
    buildWave();
    buildEnvelopes();
    buildModulationAndEffects();

    keys = std::make_unique<Keys>(processor.keyboardState);
    keys->setBounds(16, 812, 1248, 64);
    // C2 to C7 spans 36 white keys, so each is 1248 / 36, about 34.7 pixels.
    keys->setKeyWidth((float)keys->getWidth() / 36.0f);
    addAndMakeVisible(*keys);

    // Roughly 30 ticks a second drive the live displays.
    startTimer(33);
}

Panel::~Panel()
{
    // Stops ticks before the members go, because timerCallback reaches harmonics, the pads and the
    // displays that children owns.
    stopTimer();
}

void Panel::card(juce::Rectangle<int> bounds, const juce::String& title, juce::Colour accent,
                 const juce::String& subtitle)
{
    // Cards are only recorded here. paint draws them under every child.
    cards.push_back({bounds.toFloat(), title, subtitle, accent});
}

Display* Panel::display(juce::Rectangle<int> bounds, Display::Draw draw)
{
    auto* d = make<Display>(bounds, std::move(draw));
    // live holds non-owning pointers; children owns the displays and deletes them.
    live.push_back(d);
    return d;
}

juce::Component* Panel::knob(int x, int y, int role, const char* caption, juce::Colour colour)
{
    // placed<Knob> fixes the size at 52 x 66, so only x and y matter.
    auto* k = make<Knob>({x, y, 52, 66}, processor, Velk::ids()[role], juce::String(caption));
    k->colour = colour;
    return k;
}

float Panel::value(int role) const
{
    const int row = Velk::ids()[role];
    // A negative row marks a role without a parameter. Otherwise this reads the processor's atomic
    // raw value.
    return row < 0 ? 0.0f : processor.rawValues[row]->load();
}

void Panel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundArgb));
    g.setColour(bar);
    g.fillRect(juce::Rectangle<int>(0, 0, width, 60));
    g.setColour(border);
    g.fillRect(juce::Rectangle<float>(0.0f, 60.0f, (float)width, 1.0f));

    g.setFont(font(28.0f, true).withExtraKerningFactor(0.04f));
    g.setColour(colourA);
    g.drawText("V", juce::Rectangle<int>(20, 12, 24, 36), juce::Justification::centredLeft, false);
    g.setColour(bright);
    g.drawText("ELK", juce::Rectangle<int>(41, 12, 70, 36), juce::Justification::centredLeft, false);
    g.setColour(colourB);
    g.setFont(font(11.0f, true).withExtraKerningFactor(0.14f));
    g.drawText("2026", juce::Rectangle<int>(112, 24, 50, 16), juce::Justification::centredLeft, false);

    const auto titleFont = font(10.5f, true).withExtraKerningFactor(0.14f);
    const auto subtitleFont = font(10.5f, false);
    for (const auto& c : cards)
    {
        const auto b = c.bounds;
        // A tick repaints small areas; cards outside them cost nothing.
        if (!g.clipRegionIntersects(b.getSmallestIntegerContainer()))
            continue;
        g.setColour(cardFill);
        g.fillRoundedRectangle(b, 8.0f);
        g.setColour(border);
        // The half-pixel inset puts the 1-pixel outline on whole pixels inside the card.
        g.drawRoundedRectangle(b.getX() + 0.5f, b.getY() + 0.5f, std::max(b.getWidth() - 1.0f, 0.0f),
                               std::max(b.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
        g.setColour(c.accent);
        g.fillEllipse(b.getX() + 16.0f, b.getY() + 17.0f, 6.0f, 6.0f);

        const int x = (int)b.getX(), y = (int)b.getY();
        g.setColour(muted);
        g.setFont(titleFont);
        g.drawText(c.title.toUpperCase(), juce::Rectangle<int>(x + 28, y + 12, 300, 16),
                   juce::Justification::centredLeft, false);
        if (c.subtitle.isNotEmpty())
        {
            // The subtitle box spans right-316 to right-16, so right-aligned text ends 16 pixels
            // in from the card's edge.
            const int right = (int)(b.getX() + b.getWidth());
            g.setColour(faint);
            g.setFont(subtitleFont);
            g.drawText(c.subtitle, juce::Rectangle<int>(right - 316, y + 12, 300, 16),
                       juce::Justification::centredRight, false);
        }
    }
}

void Panel::timerCallback()
{
    // Each tick first lets the keyboard queue show host-played keys, then repaints every live
    // display.
    processor.keyboardQueue.showHostKeys();
    for (auto* d : live)
        d->repaint();

    const float m = processor.liveMorph.load();
    // The harmonics editor repaints only when the morph has moved more than 0.005 since its last
    // repaint.
    if (std::abs(m - lastLevel) > 0.005f)
    {
        lastLevel = m;
        harmonics->repaint();
    }
    padA->repaint();
    padB->repaint();

    // A loaded bank or a renamed program can keep the program's index.
    const int program = processor.getCurrentProgram();
    // Joining the two names makes a change in either one change the string.
    const auto names = processor.bankName() + "\n" + processor.getProgramName(program);
    if (program != lastProgram || names != lastNames)
    {
        lastProgram = program;
        lastNames = names;
        // Action children are repainted so that any caption callback reading the bank or program
        // picks up the change.
        for (auto* child : children)
            if (dynamic_cast<Action*>(child) != nullptr)
                child->repaint();
    }
}

void Panel::showFilterPage(int page)
{
    // Shows only the children listed for `page`. A page outside 0..2 hides all three lists.
    // Displays are repainted because the filter response reads filterPage.
    filterPage = page;
    for (int i = 0; i < (int)filterPages.size(); ++i)
        for (auto* c : filterPages[(size_t)i])
            c->setVisible(i == page);
    for (auto* d : live)
        d->repaint();
}

namespace
{
// A harmonic's plain value, clamped to the bars' range.
float harmonicValue(const Harmonics& h, int i)
{
    return juce::jlimit(0.0f, 10.0f, h.value(i));
}
} // namespace

void Panel::copyAToB()
{
    // Attachments 0..15 are set A and 16..31 are set B. Each write is its own complete gesture, so
    // a copy sends 16 gestures.
    for (int k = 0; k < 16; ++k)
        harmonics->attachments[(size_t)(16 + k)]->setValueAsCompleteGesture(harmonicValue(*harmonics, k));
}

void Panel::copyBToA()
{
    for (int k = 0; k < 16; ++k)
        harmonics->attachments[(size_t)k]->setValueAsCompleteGesture(harmonicValue(*harmonics, 16 + k));
}

void Panel::swapAB()
{
    for (int k = 0; k < 16; ++k)
    {
        // Both values of a pair are read before either write, so each pair swaps without one value
        // overwriting the other.
        const float a = harmonicValue(*harmonics, k), b = harmonicValue(*harmonics, 16 + k);
        harmonics->attachments[(size_t)(16 + k)]->setValueAsCompleteGesture(a);
        harmonics->attachments[(size_t)k]->setValueAsCompleteGesture(b);
    }
}
} // namespace Modern
