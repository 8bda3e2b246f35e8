// The panel's artwork: plates, section titles, legends, scales and screws,
// every position taken from the control table and every legend from the
// parameter table's display names.
#include "tools/skin/SkinArt.h"

#include "core/Params.h"
#include "editor/ControlDefs.h"

#include <cmath>
#include <map>

namespace Skin
{
namespace
{
using juce::Colour;
// Colours shared by every legend, title and rule on the panel.
const Colour legendColour(0xffd8cfa6);
const Colour titleColour(0xfff0e4ba);
const Colour ruleColour(0xff8d8468);

// Also serves as the fallback: a control whose name matches no prefix stays in octave.
enum class Section
{
    harmonics,
    lfo,
    waveEnv,
    filterEnv,
    filter,
    amp,
    korus,
    fazor,
    eko,
    reverb,
    octave
};

// Each section: its title and the display-name prefixes of its controls (the
// first match wins, so "Filter Env" comes before "Filter").
struct SectionInfo
{
    Section section;
    const char* title;
    std::vector<const char*> prefixes;
};

// Built on the first call; controls() matches prefixes in this order, and titleOf in background
// looks titles up here.
const std::vector<SectionInfo>& sectionInfos()
{
    static const std::vector<SectionInfo> all = {
        {Section::harmonics, "HARMONICS", {"Harmonic "}},
        {Section::lfo, "LFO", {"LFO ", "Vibrato "}},
        {Section::waveEnv, "WAVE ENV", {"Wave Env "}},
        {Section::filterEnv, "FILTER ENV", {"Filter Env "}},
        {Section::filter, "FILTER", {"Filter "}},
        {Section::amp, "AMP", {"Amp ", "Volume"}},
        {Section::korus, "KORUS", {"Korus "}},
        {Section::fazor, "FAZOR", {"Fazor "}},
        {Section::eko, "EKO", {"Eko "}},
        {Section::reverb, "REVERB", {"Reverb "}},
        {Section::octave, "OCTAVE", {"Octave"}},
    };
    return all;
}

// One control of the table that has a parameter, together with that parameter's display name and
// the section and prefix it matched.
struct Control
{
    const Velk::ControlDef* def;
    juce::String name;
    Section section;
    juce::String prefix;
    juce::Rectangle<int> art; // the part of the control that shows
};

// Skips rows with a negative param. Each remaining row takes its section from the first prefix its
// name starts with. A fader's art narrows to the columns its cap shows.
std::vector<Control> controls()
{
    std::vector<Control> all;
    for (const auto& def : Velk::controlDefs)
    {
        if (def.param < 0)
            continue;
        // Starts in octave with an empty prefix; a name that matches nothing keeps both.
        Control c{&def, Velk::paramDef(def.param).name, Section::octave, {}, {def.x, def.y, def.w, def.h}};
        for (const auto& info : sectionInfos())
            for (const char* p : info.prefixes)
                if (c.prefix.isEmpty() && c.name.startsWith(p))
                {
                    c.section = info.section;
                    c.prefix = p;
                }
        // The cap's columns, not the whole control rectangle, set a fader's extent and where its
        // legend is centred.
        if (juce::String(def.kind) == "fader")
            c.art = {def.x + capLeft(def.image), def.y, capWidth, def.h};
        all.push_back(c);
    }
    return all;
}

// The union of the section's art rectangles; empty when no control belongs to the section.
juce::Rectangle<int> extent(const std::vector<Control>& all, Section s)
{
    juce::Rectangle<int> r;
    for (const auto& c : all)
        if (c.section == s)
            r = r.isEmpty() ? c.art : r.getUnion(c.art);
    return r;
}

// The words that go under a control: its display name without the section's
// prefix, shortened where the control is a narrow fader.
juce::String legendFor(const Control& c)
{
    // The prefix is dropped only when it ends in a space, so a whole-name prefix such as "Volume"
    // stays. For example, "Filter Env Attack" becomes "Attack".
    juce::String text = c.name.startsWith(c.prefix) && c.prefix.endsWithChar(' ')
                            ? c.name.substring(c.prefix.length())
                            : c.name;
    // "LFO to X" becomes "X": the seven characters of "LFO to " are cut off.
    if (c.name.startsWith("LFO to "))
        text = c.name.substring(7);
    // Vibrato controls sit in the LFO section, so they get their own marker.
    if (c.prefix == "Vibrato ")
        text = "VIB " + text;
    text = text.toUpperCase();
    // Harmonic legends keep only their first word after the prefix.
    if (c.section == Section::harmonics)
        return text.upToFirstOccurrenceOf(" ", false, false);
    if (juce::String(c.def->kind) != "fader")
        return text;
    // Fader legends are abbreviated and joined with no space. For example, "FILTER ATTACK" becomes
    // "FLTA", and "AMOUNT" disappears once its empty string is removed.
    static const std::map<juce::String, juce::String> shortWords = {
        {"ATTACK", "A"},   {"DECAY", "D"},  {"SUSTAIN", "S"}, {"RELEASE", "R"}, {"RESONANCE", "RES"},
        {"FILTER", "FLT"}, {"WAVE", "WAV"}, {"AMOUNT", ""},   {"CUTOFF", "C"}};
    juce::StringArray words;
    words.addTokens(text, " ", "");
    for (auto& w : words)
        if (const auto it = shortWords.find(w); it != shortWords.end())
            w = it->second;
    words.removeEmptyStrings();
    return words.joinIntoString("");
}

// Narrows the font horizontally to fit the width, but not below 60 %; wider text overflows. For
// example, 50 px of text in 40 px gives a scale of 0.8.
juce::Font fitted(juce::Font font, const juce::String& text, float width)
{
    const float w = font.getStringWidthFloat(text);
    if (w > width)
        font.setHorizontalScale(juce::jmax(0.6f, width / w));
    return font;
}

// Draws s centred on cx with a black shadow one pixel lower. top is the top of the text box, whose
// height is the font height rounded up.
void text(juce::Graphics& g, const juce::String& s, juce::Font font, float cx, int top, Colour colour,
          float maxWidth = 200.0f)
{
    font = fitted(font, s, maxWidth);
    const float w = font.getStringWidthFloat(s);
    const int h = (int)std::ceil(font.getHeight());
    const int x = (int)std::round(cx - w * 0.5f);
    g.setFont(font);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    // The box is 2 px wider than the text and starts at the rounded left edge, so drawText neither
    // clips nor re-centres it.
    g.drawText(s, x, top + 1, (int)std::ceil(w) + 2, h, juce::Justification::centredLeft, false);
    g.setColour(colour);
    g.drawText(s, x, top, (int)std::ceil(w) + 2, h, juce::Justification::centredLeft, false);
}

juce::Font titleFont()
{
    // Bold 10 px, letter-spaced; titleBar drops the spacing when a title does not fit.
    auto f = legendFont(10.0f);
    f.setExtraKerningFactor(0.12f);
    return f;
}

// "—— TITLE ——" across [left, right], centred on y + 5.
void titleBar(juce::Graphics& g, const juce::String& title, float left, float right, int y)
{
    // Every title keeps a rule of some length on either side: a long one first
    // loses its letter spacing, then narrows.
    constexpr float shortestRule = 8.0f;
    // The room left for the title after two shortest rules and their 4 px gaps. For example, a bar
    // from x 100 to 200 leaves 100 - 24 = 76 px.
    const float room = right - left - 2.0f * (shortestRule + 4.0f);
    auto spaced = titleFont();
    if (spaced.getStringWidthFloat(title) > room)
        spaced.setExtraKerningFactor(0.0f);
    // After the spacing is dropped, the title may still be narrowed down to 60 % to fit.
    const auto font = fitted(spaced, title, room);
    const float w = font.getStringWidthFloat(title);
    // The centre is rounded to a whole pixel; the rules end 4 px from the title on either side.
    const float cx = std::round((left + right) * 0.5f);
    text(g, title, font, cx, y, titleColour);
    const float line = (float)y + 5.0f;
    g.setColour(ruleColour);
    g.fillRect(left, line, cx - w * 0.5f - 4.0f - left, 1.0f);
    g.fillRect(cx + w * 0.5f + 4.0f, line, right - (cx + w * 0.5f + 4.0f), 1.0f);
    // Short drops at both ends of the rule, reaching 4 px down.
    g.fillRect(left, line, 1.0f, 4.0f);
    g.fillRect(right - 1.0f, line, 1.0f, 4.0f);
}

// The width a fader's legend may take: its neighbours' legends stay a few
// pixels away.
float legendRoom(const std::vector<Control>& all, const Control& c)
{
    // Starts at 20 px and shrinks to the closest cap-centre distance to any other fader at the
    // same y. For example, a neighbour 12 px away leaves 9 px.
    float pitch = 20.0f;
    for (const auto& other : all)
        if (&other != &c && juce::String(other.def->kind) == "fader" && other.def->y == c.def->y)
            pitch = juce::jmin(pitch, (float)std::abs(other.art.getCentreX() - c.art.getCentreX()));
    return pitch - 3.0f;
}

// One size for a section's fader legends: the largest at which each fits its
// room, narrowed at most to 80 %.
juce::Font faderLegendFont(const std::vector<Control>& all, Section s)
{
    // Steps down from 8 px by 0.5 px each time. It stops at 6 px even if a legend still does not
    // fit, and text then narrows that legend further, down to 60 %.
    for (float size = 8.0f;; size -= 0.5f)
    {
        const auto font = legendFont(size);
        bool fits = true;
        for (const auto& c : all)
            if (c.section == s && juce::String(c.def->kind) == "fader")
                fits = fits && font.getStringWidthFloat(legendFor(c)) * 0.8f <= legendRoom(all, c);
        if (fits || size <= 6.0f)
            return font;
    }
}

void plate(juce::Graphics& g, juce::Rectangle<float> r)
{
    // A translucent dark fill, a darker inner edge, and a faint light edge shifted half a pixel
    // down and right as a highlight.
    g.setColour(juce::Colours::black.withAlpha(0.22f));
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRoundedRectangle(r.reduced(0.5f), 4.0f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.drawRoundedRectangle(r.expanded(0.5f).translated(0.5f, 0.5f), 4.5f, 1.0f);
}

void engravedLine(juce::Graphics& g, float x0, float y0, float x1, float y1)
{
    // A dark line with a faint light twin. The twin is shifted one pixel right of a vertical line
    // or one pixel below a horizontal one.
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawLine(x0, y0, x1, y1, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.drawLine(x0 + (x0 == x1 ? 1.0f : 0.0f), y0 + (y0 == y1 ? 1.0f : 0.0f), x1 + (x0 == x1 ? 1.0f : 0.0f),
               y1 + (y0 == y1 ? 1.0f : 0.0f), 1.0f);
}

// A vent of rounded slots, as on a cased instrument.
void grille(juce::Graphics& g, juce::Rectangle<float> area)
{
    const float pitch = 6.0f;
    // Only whole slots fit. For example, 146 px gives 24 slots spanning 144 px, centred in the
    // area.
    const int slots = (int)(area.getHeight() / pitch);
    const float top = std::round(area.getCentreY() - (float)slots * pitch * 0.5f);
    for (int i = 0; i < slots; ++i)
    {
        const juce::Rectangle<float> slot(area.getX(), top + (float)i * pitch, area.getWidth(), 3.0f);
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        g.fillRoundedRectangle(slot, 1.5f);
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        // A light line under each slot, inset 1.5 px at both ends.
        g.fillRect(slot.getX() + 1.5f, slot.getBottom(), slot.getWidth() - 3.0f, 1.0f);
    }
}

void screw(juce::Graphics& g, float x, float y)
{
    // A shadow 0.5 px lower, a gradient head, then a diagonal slot across it.
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(x - 4.0f, y - 3.5f, 8.0f, 8.0f);
    g.setGradientFill(juce::ColourGradient(Colour(0xff9a9da2), x - 2.0f, y - 3.0f, Colour(0xff3a3c40),
                                           x + 2.0f, y + 3.0f, false));
    g.fillEllipse(x - 3.5f, y - 3.5f, 7.0f, 7.0f);
    g.setColour(Colour(0xff202124));
    g.drawLine(x - 2.4f, y + 1.4f, x + 2.4f, y - 1.4f, 1.1f);
}

void panelGround(juce::Graphics& g, int w, int h)
{
    g.setGradientFill(
        juce::ColourGradient(Colour(0xff2d2f33), 0.0f, 0.0f, Colour(0xff1c1d20), 0.0f, (float)h, false));
    g.fillAll();
    // Brushed finish: every row a shade lighter or darker, with longer streaks.
    juce::Random random(0x5ee1);
    for (int y = 0; y < h; ++y)
    {
        // Shade is in [-1, 1), so each row's tint reaches at most 3.5 % alpha.
        const float shade = random.nextFloat() * 2.0f - 1.0f;
        g.setColour(
            (shade > 0 ? juce::Colours::white : juce::Colours::black).withAlpha(std::abs(shade) * 0.035f));
        g.fillRect(0, y, w, 1);
        for (int s = 0; s < 3; ++s)
        {
            const int x = random.nextInt(w);
            const int len = 20 + random.nextInt(160);
            g.setColour(juce::Colours::white.withAlpha(0.012f + random.nextFloat() * 0.02f));
            g.fillRect(x, y, len, 1);
        }
    }
    // A light top row, as a highlight along the panel's edge.
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    g.fillRect(0, 0, w, 1);
}

void knobScale(juce::Graphics& g, const Control& c)
{
    const auto& def = *c.def;
    const juce::Point<float> centre((float)def.x + (float)def.w * 0.5f, (float)def.y + (float)def.h * 0.5f);
    const float body = knobBody((float)def.w);
    const auto& p = Velk::paramDef(def.param);
    // Eleven ticks, taken as frames 0 to 10 of 11, so ticks 0, 5 and 10 fall at both ends and the
    // middle of the sweep.
    for (int t = 0; t <= 10; ++t)
    {
        const float a = knobAngle(t, 11);
        const bool major = t == 0 || t == 5 || t == 10;
        // Ticks start 1.8 px outside the skirt; the three major ones reach further out.
        const float r0 = body + 1.8f, r1 = body + (major ? 4.2f : 3.4f);
        g.setColour(legendColour.withAlpha(major ? 0.8f : 0.45f));
        g.drawLine({polar(centre, r0, a), polar(centre, r1, a)}, major ? 1.1f : 0.8f);
    }
    // A range that crosses zero marks it.
    if (p.minValue < 0.0f && p.maxValue > 0.0f)
    {
        // Zero's place as a fraction of the range, set between the lowest and highest angles. For
        // example, a range of -12 to 36 puts it at 0.25.
        const float at = -p.minValue / (p.maxValue - p.minValue);
        const float a = knobAngle(0, 2) + at * (knobAngle(1, 2) - knobAngle(0, 2));
        const float r = body + 4.6f;
        g.setColour(setAColour);
        const auto dot = polar(centre, r, a);
        g.fillEllipse(dot.x - 1.3f, dot.y - 1.3f, 2.6f, 2.6f);
    }
}
} // namespace

juce::Image background()
{
    // The 780 x 351 listed for the background in sprites().
    constexpr int W = 780, H = 351;
    // Starts fully transparent; panelGround then covers it.
    juce::Image image(juce::Image::ARGB, W, H, true);
    juce::Graphics g(image);
    panelGround(g, W, H);
    // Built once, then used for every extent, legend and scale below.
    const auto all = controls();
    const auto legend = legendFont(8.0f);

    // Header: the name and the key to the two harmonic sets.
    g.setColour(juce::Colours::black.withAlpha(0.28f));
    // A darker header band 27 px tall, with an engraved line just under it.
    g.fillRect(0, 0, W, 27);
    engravedLine(g, 0.0f, 27.5f, (float)W, 27.5f);
    {
        auto logo = legendFont(21.0f);
        logo.setExtraKerningFactor(0.28f);
        g.setFont(logo);
        // The name is drawn in shadow one pixel down and right, then again in the title colour.
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.drawText("VELK", 25, 4, 120, 22, juce::Justification::centredLeft, false);
        g.setColour(titleColour);
        g.drawText("VELK", 24, 3, 120, 22, juce::Justification::centredLeft, false);
        auto tag = legendFont(8.0f, false);
        tag.setExtraKerningFactor(0.3f);
        g.setFont(tag);
        g.setColour(legendColour.withAlpha(0.75f));
        g.drawText("ADDITIVE MORPHING SYNTHESIZER", 112, 10, 260, 12, juce::Justification::centredLeft,
                   false);
    }
    // A screw in each corner of the panel.
    screw(g, 11.0f, 13.5f);
    screw(g, (float)W - 11.0f, 13.5f);
    screw(g, 11.0f, (float)H - 13.0f);
    screw(g, (float)W - 11.0f, (float)H - 13.0f);

    // Harmonics: a plate, the set key, a scale and a number under each pair.
    const auto harm = extent(all, Section::harmonics);
    // The plate runs from x 6 to 8 px past the harmonic faders' right edge, and from y 31 to 160.
    plate(g, juce::Rectangle<float>(6.0f, 31.0f, (float)harm.getRight() + 8.0f - 6.0f, 129.0f));
    titleBar(g, "HARMONICS A / B", (float)harm.getX(), (float)harm.getRight(), 34);
    {
        const int pairs = 16;
        for (int i = 0; i < pairs; ++i)
        {
            const Control* a = nullptr;
            const Control* b = nullptr;
            for (const auto& c : all)
                if (c.def == &Velk::controlDefs[6 + 2 * i])
                    a = &c;
                else if (c.def == &Velk::controlDefs[7 + 2 * i])
                    b = &c;
            // A pair that has a row missing from controls() gets no stripe and no number.
            if (a == nullptr || b == nullptr)
                continue;
            const auto pair = a->art.getUnion(b->art);
            const juce::Rectangle<float> r((float)pair.getX() - 2.0f, 47.0f, (float)pair.getWidth() + 4.0f,
                                           111.0f);
            // Alternating light and dark stripes mark where one pair ends and the next begins.
            g.setColour(i % 2 == 0 ? juce::Colours::white.withAlpha(0.03f)
                                   : juce::Colours::black.withAlpha(0.12f));
            g.fillRect(r);
            // The number comes from the A fader's legend only, since both faders share it.
            text(g, legendFor(*a), legendFont(9.0f), r.getCentreX(), 146, legendColour);
        }
        // The faders' scale, at the cap's mark for 0, 1 .. 10.
        const auto& first = Velk::controlDefs[6];
        // Taken from the first harmonic fader: 10 sits at its cap mark's top position, and 0 sits
        // a full travel lower. For example, a travel of 100 puts tick 3 at 70 px below tick 10.
        const float top = (float)(first.y + first.thumbOffset + tallCapMark);
        const float x = (float)harm.getX() - 4.0f;
        for (int t = 0; t <= 10; ++t)
        {
            const float y = std::round(top + (float)first.travel * (1.0f - (float)t / 10.0f));
            // Ticks 0, 5 and 10 are longer and numbered.
            const bool major = t % 5 == 0;
            g.setColour(legendColour.withAlpha(major ? 0.85f : 0.45f));
            g.fillRect(x - (major ? 4.0f : 2.0f), y, major ? 4.0f : 2.0f, 1.0f);
            if (major)
            {
                g.setFont(legendFont(7.5f, false));
                g.drawText(juce::String(t), (int)x - 24, (int)y - 5, 18, 10,
                           juce::Justification::centredRight, false);
            }
        }
        // The key: which cap colour is which set, and the morph between them.
        const auto keyFont = legendFont(8.0f);
        for (int s = 0; s < 2; ++s)
        {
            // Two swatches 16 px apart, in the set colours the fader caps use.
            const int y = 62 + s * 16;
            g.setColour(s == 0 ? setAColour : setBColour);
            g.fillRect(14, y + 2, 8, 5);
            g.setFont(keyFont);
            g.setColour(legendColour);
            g.drawText(s == 0 ? "SET A" : "SET B", 14, y + 9, 40, 9, juce::Justification::centredLeft, false);
        }
        g.setFont(legendFont(7.0f, false));
        g.setColour(legendColour.withAlpha(0.7f));
        g.drawText("MORPH", 14, 104, 40, 9, juce::Justification::centredLeft, false);
        g.drawText("B > A", 14, 113, 40, 9, juce::Justification::centredLeft, false);
    }

    // Scope and octave.
    {
        const auto oct = extent(all, Section::octave);
        // The plate runs from 12 px right of the harmonics to 6 px short of the panel's right
        // edge.
        plate(g, juce::Rectangle<float>((float)harm.getRight() + 12.0f, 31.0f,
                                        (float)W - 6.0f - ((float)harm.getRight() + 12.0f), 129.0f));
        text(g, "OCTAVE", titleFont(), (float)oct.getCentreX(), 31, titleColour);
        // Groove the slide's thumb runs in, with a tick for each step of its range.
        const float y = (float)oct.getCentreY();
        const float left = (float)oct.getX() + 10.0f, right = (float)oct.getRight() - 10.0f;
        // Eleven ticks under the groove, inset 10 px from the octave control's edges; ticks 0, 5
        // and 10 are longer.
        for (int t = 0; t <= 10; ++t)
        {
            const float x = std::round(left + (right - left) * (float)t / 10.0f);
            g.setColour(legendColour.withAlpha(t % 5 == 0 ? 0.85f : 0.4f));
            g.fillRect(x, y + 5.0f, 1.0f, t % 5 == 0 ? 4.0f : 2.0f);
        }
        // A black groove with a light line under it.
        g.setColour(juce::Colours::black);
        g.fillRoundedRectangle(left - 2.0f, y - 1.5f, right - left + 4.0f, 3.0f, 1.5f);
        g.setColour(juce::Colours::white.withAlpha(0.15f));
        g.fillRect(left - 1.0f, y + 1.5f, right - left + 2.0f, 1.0f);
        g.setFont(legendFont(7.0f, false));
        g.setColour(legendColour.withAlpha(0.7f));
        g.drawText("LO", (int)left - 22, (int)y - 4, 12, 9, juce::Justification::centredRight, false);
        g.drawText("HI", (int)right + 10, (int)y - 4, 14, 9, juce::Justification::centredLeft, false);
    }

    // The lower row: one column per section, divided by engraved lines.
    plate(g, juce::Rectangle<float>(6.0f, 162.0f, (float)W - 12.0f, 160.0f));
    struct Column
    {
        std::vector<Section> sections;
        juce::Rectangle<int> area;
    };
    // Listed left to right, with Fazor, Eko and Reverb sharing the last column; this order decides
    // where the dividers go.
    std::vector<Column> columns = {{{Section::lfo}, {}},
                                   {{Section::waveEnv}, {}},
                                   {{Section::filterEnv}, {}},
                                   {{Section::filter}, {}},
                                   {{Section::amp}, {}},
                                   {{Section::korus}, {}},
                                   {{Section::fazor, Section::eko, Section::reverb}, {}}};
    for (auto& col : columns)
        for (auto s : col.sections)
            col.area = col.area.isEmpty() ? extent(all, s) : col.area.getUnion(extent(all, s));
    // The first column starts as far left of its controls as the next divider
    // lies right of them; a vent fills the strip before it.
    const float firstEdge =
        (float)columns[0].area.getX() -
        std::round(((float)columns[1].area.getX() - (float)columns[0].area.getRight()) * 0.5f);
    // The vent runs from x 14 to 8 px before the first edge.
    grille(g, {14.0f, 170.0f, firstEdge - 22.0f, 146.0f});
    engravedLine(g, firstEdge - 0.5f, 166.0f, firstEdge - 0.5f, 318.0f);
    std::vector<float> edges = {firstEdge};
    // Each divider sits halfway between neighbouring columns, rounded. The last edge is the
    // plate's inner right side at W - 12.
    for (size_t i = 1; i < columns.size(); ++i)
        edges.push_back(
            std::round(((float)columns[i - 1].area.getRight() + (float)columns[i].area.getX()) * 0.5f));
    edges.push_back((float)W - 12.0f);
    // Only the inner dividers are drawn: the first line was drawn with the vent, and the last edge
    // is the plate's border.
    for (size_t i = 1; i + 1 < edges.size(); ++i)
        engravedLine(g, edges[i] - 0.5f, 166.0f, edges[i] - 0.5f, 318.0f);

    auto titleOf = [](Section s)
    {
        for (const auto& info : sectionInfos())
            if (info.section == s)
                return juce::String(info.title);
        // An unknown section gets an empty title.
        return juce::String();
    };
    // Most sections carry their title above; Korus sits low, under an empty
    // stretch, and the effects on the right take theirs beside their rows.
    for (size_t i = 0; i + 1 < columns.size(); ++i)
    {
        const auto s = columns[i].sections.front();
        // Titles keep 3 px away from the dividers on each side.
        const float left = edges[i] + 3.0f, right = edges[i + 1] - 3.0f;
        if (s == Section::korus)
        {
            // Korus's title sits 14 px above its controls, and a vent fills the space from y 170
            // down to 28 px above them.
            titleBar(g, titleOf(s), left, right, columns[i].area.getY() - 14);
            grille(g, {left + 6.0f, 170.0f, right - left - 12.0f,
                       (float)columns[i].area.getY() - 28.0f - 170.0f});
        }
        else
            titleBar(g, titleOf(s), left, right, 166);
    }
    {
        const float left = edges[edges.size() - 2] + 3.0f;
        titleBar(g, "EFFECTS", left, (float)W - 12.0f, 166);
        const auto& fx = columns.back();
        float lastBottom = -1.0f;
        for (auto s : fx.sections)
        {
            const auto r = extent(all, s);
            // Each effect's title is centred between 6 px right of the column's controls and 6 px
            // from the panel edge, at most 36 px wide, level with its row.
            const int right = fx.area.getRight() + 6;
            text(g, titleOf(s), titleFont(), std::round(((float)right + (float)W - 6.0f) * 0.5f),
                 r.getCentreY() - 5, titleColour, 36.0f);
            if (lastBottom > 0.0f)
            {
                // A line halfway between the previous section's bottom plus 10 and this section's
                // top. A lastBottom of -1 marks the first section, which gets no line.
                const float y = std::round((lastBottom + (float)r.getY()) * 0.5f) - 0.5f;
                engravedLine(g, left, y, (float)W - 14.0f, y);
            }
            lastBottom = (float)r.getBottom() + 10.0f;
        }
    }

    // Legends and knob scales.
    for (const auto& c : all)
    {
        const juce::String kind(c.def->kind);
        // Harmonics and octave have their own legends and scales, drawn above.
        if (c.section == Section::harmonics || c.section == Section::octave)
            continue;
        if (kind == "knob")
            knobScale(g, c);
        // The legend sits 2 px below a fader and 1 px below any other control.
        const int top = c.def->y + c.def->h + (kind == "fader" ? 2 : 1);
        // Fader legends get the room their neighbours leave; other controls get their width plus 4
        // px.
        const float width = kind == "fader" ? legendRoom(all, c) : (float)c.def->w + 4.0f;
        text(g, legendFor(c), kind == "fader" ? faderLegendFont(all, c.section) : legend,
             (float)c.art.getCentreX(), top, legendColour, width);
    }

    // Footer.
    {
        auto f = legendFont(7.5f, false);
        f.setExtraKerningFactor(0.25f);
        g.setFont(f);
        g.setColour(legendColour.withAlpha(0.55f));
        const auto dot = juce::String(juce::CharPointer_UTF8("  \xc2\xb7  "));
        g.drawText("16 HARMONICS" + dot + "TWO SETS" + dot + "NINE VOICES", 24, 330, 300, 10,
                   juce::Justification::centredLeft, false);
        // Right-aligned, ending 24 px from the right edge.
        g.drawText("VELK 2", W - 124, 330, 100, 10, juce::Justification::centredRight, false);
    }
    return image;
}
} // namespace Skin
