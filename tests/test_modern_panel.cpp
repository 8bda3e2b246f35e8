// The modern panel: every child where the layout puts it and bound to its
// parameter, one control per parameter, the Filter card's pages, the copy
// actions as the host sees them, the timer's bookkeeping and a few pixels.
// The random menu and its history are test_modern_menus.cpp's.
#include "AudioChecks.h"
#include "GuiHarness.h"
#include "core/PluginProcessor.h"
#include "modern/Choice.h"
#include "modern/Harmonics.h"
#include "modern/Knob.h"
#include "modern/Palette.h"
#include "modern/Panel.h"
#include "modern/WavePad.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
namespace R = Velk::Role;

// Control categories, told apart by the child's dynamic type in kindOf.
enum class Kind
{
    action,
    knob,
    choice,
    tabs,
    display,
    harmonics,
    pad
};

struct Child
{
    Kind kind;
    int x, y, w, h;
    // Stays -1 for unbound children. Knobs and choices hold a role, which is mapped to its
    // parameter row through Velk::ids().
    int role = -1; // knobs and choices
};

Child knob(int x, int y, int role)
{
    // Knobs always take 52 by 66, because the panel forces that size whatever rectangle it is
    // given.
    return {Kind::knob, x, y, 52, 66, role};
}

// The children in the order they are made.
const std::vector<Child>& layout()
{
    // Built once on the first call. The expected children run in creation order, so the list is
    // compared index by index.
    static const std::vector<Child> all = []
    {
        std::vector<Child> c = {{Kind::action, 196, 16, 168, 28},
                                {Kind::action, 376, 16, 32, 28},
                                {Kind::action, 414, 16, 340, 28},
                                {Kind::action, 760, 16, 32, 28},
                                {Kind::action, 804, 16, 96, 28},
                                {Kind::action, 932, 16, 104, 28},
                                {Kind::action, 1042, 16, 70, 28},
                                {Kind::action, 1124, 16, 140, 28},
                                // Harmonics
                                {Kind::action, 600, 80, 84, 24},
                                {Kind::action, 690, 80, 84, 24},
                                {Kind::action, 780, 80, 100, 24},
                                {Kind::display, 150, 80, 420, 24},
                                {Kind::harmonics, 316, 112, 568, 228},
                                {Kind::pad, 28, 112, 276, 110},
                                {Kind::pad, 28, 230, 276, 110},
                                {Kind::display, 32, 350, 848, 28},
                                // Wave
                                {Kind::display, 924, 100, 324, 150},
                                knob(928, 260, R::detune),
                                knob(986, 260, R::drift),
                                {Kind::display, 1048, 262, 200, 60},
                                {Kind::display, 924, 340, 70, 28},
                                {Kind::choice, 1000, 340, 248, 28, R::octave},
                                // Wave env
                                {Kind::display, 32, 438, 268, 80},
                                knob(30, 528, R::waveAttack),
                                knob(84, 528, R::waveDecay),
                                knob(138, 528, R::waveSustain),
                                knob(192, 528, R::waveRelease),
                                knob(246, 528, R::waveEnvAmount),
                                // Filter
                                {Kind::tabs, 600, 408, 272, 24},
                                {Kind::display, 344, 438, 528, 80},
                                knob(340, 528, R::cutoff1),
                                knob(386, 528, R::resonance),
                                knob(432, 528, R::cutoff2),
                                knob(478, 528, R::shift1),
                                knob(524, 528, R::cutoff3),
                                knob(570, 528, R::shift2),
                                knob(624, 528, R::filterAttack),
                                knob(670, 528, R::filterDecay),
                                knob(716, 528, R::filterSustain),
                                knob(762, 528, R::filterRelease),
                                knob(808, 528, R::filterEnvAmount)};
        // Filter line pages A and B share the same five rectangles. Line B's roles are line A's
        // plus one, so line B must directly follow line A in the role numbering.
        for (int line = 0; line < 2; ++line)
        {
            c.push_back({Kind::display, 344, 530, 330, 16});
            c.push_back({Kind::choice, 344, 552, 330, 30, R::lineAFilter + line});
            c.push_back(knob(700, 528, R::lineACutoff + line));
            c.push_back(knob(760, 528, R::lineAResonance + line));
            c.push_back({Kind::display, 820, 532, 56, 56});
        }
        const std::vector<Child> rest = {// Amp
                                         {Kind::display, 916, 438, 332, 80},
                                         knob(926, 528, R::ampAttack),
                                         knob(990, 528, R::ampDecay),
                                         knob(1054, 528, R::ampSustain),
                                         knob(1118, 528, R::ampRelease),
                                         knob(1182, 528, R::volume),
                                         // LFO / vibrato and the effects
                                         {Kind::choice, 32, 662, 388, 28, R::lfoWave},
                                         knob(34, 708, R::lfoRate),
                                         knob(98, 708, R::lfoToWave),
                                         knob(162, 708, R::lfoToFilter),
                                         knob(226, 708, R::lfoDelay),
                                         knob(290, 708, R::vibratoRate),
                                         knob(354, 708, R::vibratoAmount),
                                         knob(461, 708, R::fazorRate),
                                         knob(515, 708, R::fazorFreq),
                                         knob(569, 708, R::fazorWidth),
                                         knob(623, 708, R::fazorMix),
                                         knob(711, 708, R::korusShift),
                                         knob(765, 708, R::korusMix),
                                         knob(850, 708, R::ekoDelay),
                                         knob(904, 708, R::ekoRepeat),
                                         knob(958, 708, R::ekoMix),
                                         knob(1041, 708, R::reverbSize),
                                         knob(1095, 708, R::reverbWidth),
                                         knob(1149, 708, R::reverbDamp),
                                         knob(1203, 708, R::reverbMix)};
        // The amp and bottom-row controls come after both line pages in creation order.
        c.insert(c.end(), rest.begin(), rest.end());
        return c;
    }();
    return all;
}

Kind kindOf(juce::Component* c)
{
    // The first cast that matches decides the kind. Anything left over must be a WavePad, or the
    // EXPECT fails.
    if (dynamic_cast<Modern::Knob*>(c) != nullptr)
        return Kind::knob;
    if (dynamic_cast<Modern::Choice*>(c) != nullptr)
        return Kind::choice;
    if (dynamic_cast<Modern::Action*>(c) != nullptr)
        return Kind::action;
    if (dynamic_cast<Modern::Tabs*>(c) != nullptr)
        return Kind::tabs;
    if (dynamic_cast<Modern::Display*>(c) != nullptr)
        return Kind::display;
    if (dynamic_cast<Modern::Harmonics*>(c) != nullptr)
        return Kind::harmonics;
    EXPECT_NE(dynamic_cast<Modern::WavePad*>(c), nullptr);
    return Kind::pad;
}

struct ModernPanel : ::testing::Test
{
    VelkProcessor p;
    // The panel's second argument counts switches to the original panel. `p` is declared first so
    // that the panel is built over a constructed processor.
    Modern::Panel panel{p, [this] { ++switches; }};
    int switches = 0;

    Modern::Tabs& tabs()
    {
        for (auto* c : panel.children)
            if (auto* t = dynamic_cast<Modern::Tabs*>(c))
                return *t;
        throw std::runtime_error("no tabs");
    }
    void clickTab(int index)
    {
        auto& t = tabs();
        // The three tabs split the width equally, and the click lands in the middle of one. For
        // example, with a width of 272, index 1 gives 1.5 × 272 / 3 = 136.
        const float x = ((float)index + 0.5f) * (float)t.getWidth() / 3.0f;
        t.mouseDown(GuiHarness::mouseAt(t, {x, 12.0f}, {x, 12.0f}));
    }
    Modern::Action& action(const juce::String& label)
    {
        for (auto* c : panel.children)
            if (auto* a = dynamic_cast<Modern::Action*>(c); a != nullptr && a->label() == label)
                return *a;
        throw std::runtime_error("no action");
    }
    // The bound control under the panel point, as the mouse would find it.
    Modern::Bound* boundAt(int x, int y)
    {
        // getComponentAt finds nothing inside an invisible component, so the panel is shown first.
        panel.setVisible(true); // as inside a shown editor
        return dynamic_cast<Modern::Bound*>(panel.getComponentAt(x, y));
    }
};
} // namespace

TEST_F(ModernPanel, ChildrenFollowTheLayout)
{
    // The panel's fixed design size is 1280 by 888. The layout's coordinates are in this space.
    EXPECT_EQ(panel.getWidth(), 1280);
    EXPECT_EQ(panel.getHeight(), 888);
    const auto& expected = layout();
    ASSERT_EQ(panel.children.size(), (int)expected.size());
    for (int i = 0; i < panel.children.size(); ++i)
    {
        SCOPED_TRACE(i);
        auto* c = panel.children[i];
        const auto& e = expected[(size_t)i];
        EXPECT_EQ(kindOf(c), e.kind);
        EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(e.x, e.y, e.w, e.h));
        EXPECT_EQ(c->getParentComponent(), &panel);
        if (auto* b = dynamic_cast<Modern::Bound*>(c))
        {
            // Bound controls are compared by parameter id string, so a wrong row is caught even if
            // its role lines up.
            EXPECT_STREQ(Velk::paramDef(b->row).id, Velk::paramDef(Velk::ids()[e.role]).id);
        }
        if (auto* a = dynamic_cast<Modern::Action*>(c))
        {
            EXPECT_TRUE(a->boxed);
        }
    }
    ASSERT_NE(panel.keys, nullptr);
    // The keyboard is held apart from `children` and lays out 36 keys across its 1248 px, about
    // 34.67 px each.
    EXPECT_EQ(panel.keys->getBounds(), juce::Rectangle<int>(16, 812, 1248, 64));
    EXPECT_NEAR(panel.keys->getKeyWidth(), 1248.0f / 36.0f, 1e-4f);
    EXPECT_FALSE(panel.children.contains(panel.keys.get()));
    EXPECT_EQ(panel.live.size(), 12u);

    struct Card
    {
        const char* title;
        juce::Rectangle<float> bounds;
        const char* subtitle;
    };
    const Card cards[] = {{"Harmonics", {16, 72, 880, 316}, ""},
                          {"Wave", {908, 72, 356, 316}, "playing voice"},
                          {"Wave env", {16, 400, 300, 212}, "B to A"},
                          {"Filter", {328, 400, 560, 212}, ""},
                          {"Amp", {900, 400, 364, 212}, ""},
                          {"LFO / vibrato", {16, 624, 420, 176}, "Delay holds all three off after each key"},
                          {"Fazor", {448, 624, 240, 176}, "phaser"},
                          {"Korus", {700, 624, 128, 176}, ""},
                          {"Eko", {840, 624, 180, 176}, "delay"},
                          {"Reverb", {1032, 624, 232, 176}, ""}};
    ASSERT_EQ(panel.cards.size(), std::size(cards));
    for (size_t i = 0; i < std::size(cards); ++i)
    {
        EXPECT_EQ(panel.cards[i].title, cards[i].title);
        EXPECT_EQ(panel.cards[i].bounds, cards[i].bounds);
        EXPECT_EQ(panel.cards[i].subtitle, cards[i].subtitle);
    }
}

TEST_F(ModernPanel, KnobsAndPadsKeepTheirSizeWhateverTheRectangle)
{
    // The given rectangles are deliberately off. make keeps only the top-left for knobs and pads,
    // but a Display takes the rectangle as given.
    auto* k = panel.make<Modern::Knob>({10, 20, 5, 500}, p, Velk::ids()[R::volume], juce::String("Volume"));
    EXPECT_EQ(k->getBounds(), juce::Rectangle<int>(10, 20, 52, 66));
    auto* pad = panel.make<Modern::WavePad>({30, 40, 1, 1}, *panel.harmonics, true);
    EXPECT_EQ(pad->getBounds(), juce::Rectangle<int>(30, 40, 276, 110));
    auto* d = panel.make<Modern::Display>({1, 2, 3, 4}, [](juce::Graphics&, juce::Rectangle<float>) {});
    EXPECT_EQ(d->getBounds(), juce::Rectangle<int>(1, 2, 3, 4));
    // The latest child lies on top.
    EXPECT_EQ(panel.getIndexOfChildComponent(d), panel.getIndexOfChildComponent(pad) + 1);
}

TEST_F(ModernPanel, EveryParameterHasOneControl)
{
    std::multiset<int> rows;
    for (auto* c : panel.children)
        if (auto* b = dynamic_cast<Modern::Bound*>(c))
            rows.insert(b->row);
    ASSERT_NE(panel.harmonics, nullptr);
    // The harmonics editor binds the 32 harmonic roles itself, through its attachments rather than
    // child controls.
    ASSERT_EQ(panel.harmonics->attachments.size(), 32u);
    for (int k = 0; k < 32; ++k)
        rows.insert(Velk::ids()[k]);
    for (int row = 0; row < Velk::numParams; ++row)
        EXPECT_EQ(rows.count(row), 1u) << Velk::paramDef(row).name;
    EXPECT_EQ(rows.size(), (size_t)Velk::numParams);
}

TEST_F(ModernPanel, HiddenFilterPagesTakeNoClicks)
{
    struct Probe
    {
        int x, y, role; // the control the mouse finds
    };
    struct Page
    {
        int tab;
        std::vector<Probe> probes;
    };
    const Page pages[] = {
        // Line-page children lie over the Main knobs; hidden, they let the knobs under them work.
        {0,
         {{730, 560, R::filterSustain},
          {360, 560, R::cutoff1},
          {780, 560, R::filterRelease},
          // In the 6-pixel overlap of two Main knobs the later one wins.
          {719, 560, R::filterSustain},
          {388, 560, R::resonance}}},
        {2, {{730, 560, R::lineBCutoff}, {780, 560, R::lineBResonance}, {500, 565, R::lineBFilter}}},
        {1, {{730, 560, R::lineACutoff}, {500, 565, R::lineAFilter}}},
        {0, {{730, 560, R::filterSustain}, {500, 565, R::shift1}}},
    };
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.tab);
        // Page 0 is shown when the panel opens, so it needs no click at the start. Later visits to
        // page 0 click back to it.
        if (page.tab != 0 || panel.filterPage != 0)
            clickTab(page.tab);
        EXPECT_EQ(panel.filterPage, page.tab);
        EXPECT_EQ(tabs().current, page.tab);
        // Only the current page's children may be visible. Invisible controls are skipped by
        // getComponentAt, so covered knobs take the clicks.
        for (int i = 0; i < 3; ++i)
            for (auto* c : panel.filterPages[(size_t)i])
                EXPECT_EQ(c->isVisible(), i == page.tab);
        for (const auto& probe : page.probes)
        {
            auto* b = boundAt(probe.x, probe.y);
            ASSERT_NE(b, nullptr) << probe.x;
            EXPECT_EQ(b->row, Velk::ids()[probe.role]) << probe.x;
        }
        // The response graph stays on every page.
        ASSERT_EQ(panel.live[6]->getBounds(), juce::Rectangle<int>(344, 438, 528, 80));
        EXPECT_TRUE(panel.live[6]->isVisible());
    }
    // Page sizes: page 0 holds the 11 Main knobs, and each line page holds its display, choice,
    // two knobs and second display.
    EXPECT_EQ(panel.filterPages[0].size(), 11u);
    EXPECT_EQ(panel.filterPages[1].size(), 5u);
    EXPECT_EQ(panel.filterPages[2].size(), 5u);
    // The line B page's choice and knobs wear set B's colour.
    for (auto* c : panel.filterPages[2])
        if (auto* b = dynamic_cast<Modern::Bound*>(c))
        {
            EXPECT_EQ(b->colour, Modern::colourB);
        }
}

TEST_F(ModernPanel, CopyActionsWriteEachHarmonicAsAGesture)
{
    for (int k = 0; k < 16; ++k)
    {
        // Only harmonic A1 (10) and B2 (5) are non-zero, so a swap shows clearly in the first two
        // of each set.
        AudioChecks::setRole(p, R::harmonicA + k, k == 0 ? 10.0f : 0.0f);
        AudioChecks::setRole(p, R::harmonicB + k, k == 1 ? 5.0f : 0.0f);
    }
    GuiHarness::pump();
    // The log records gesture begins and ends for each parameter, counting from here.
    GuiHarness::GestureLog log(p);
    auto& swap = action("Swap A / B");
    swap.mouseDown(GuiHarness::mouseAt(swap, {5, 5}, {5, 5}));
    EXPECT_FLOAT_EQ(AudioChecks::roleValue(p, R::harmonicA + 0), 0.0f);
    EXPECT_FLOAT_EQ(AudioChecks::roleValue(p, R::harmonicA + 1), 5.0f);
    EXPECT_FLOAT_EQ(AudioChecks::roleValue(p, R::harmonicB + 0), 10.0f);
    EXPECT_FLOAT_EQ(AudioChecks::roleValue(p, R::harmonicB + 1), 0.0f);
    for (const int role : {R::harmonicA + 0, R::harmonicA + 1, R::harmonicB + 0, R::harmonicB + 1})
    {
        const auto e = log.at(Velk::ids()[role]);
        // Each written harmonic must be wrapped in exactly one begin and one end. Both overall log
        // checks must hold as well.
        EXPECT_EQ(e.begins, 1) << role;
        EXPECT_EQ(e.ends, 1) << role;
    }
    EXPECT_TRUE(log.balanced());
    EXPECT_TRUE(log.bracketed());

    struct Case
    {
        const char* label;
        float a0, b0;
    };
    for (const auto c : {Case{"A > B", 0.0f, 0.0f}, Case{"B > A", 10.0f, 10.0f}})
    {
        // For "A > B", A1 is 0 and B1 is 10, so copying A onto B leaves both at 0. For "B > A", A1
        // is 3 and copying B onto A leaves both at 10.
        AudioChecks::setRole(p, R::harmonicA, c.label[0] == 'A' ? 0.0f : 3.0f);
        AudioChecks::setRole(p, R::harmonicB, 10.0f);
        auto& a = action(c.label);
        a.mouseDown(GuiHarness::mouseAt(a, {5, 5}, {5, 5}));
        EXPECT_FLOAT_EQ(AudioChecks::roleValue(p, R::harmonicA), c.a0) << c.label;
        EXPECT_FLOAT_EQ(AudioChecks::roleValue(p, R::harmonicB), c.b0) << c.label;
    }
}

TEST_F(ModernPanel, TimerFollowsMorphAndProgram)
{
    // Both start at -1 before any tick, so the first tick always counts as a change and records
    // level 0 and program 0.
    EXPECT_EQ(panel.lastLevel, -1.0f);
    EXPECT_EQ(panel.lastProgram, -1);
    panel.timerCallback();
    EXPECT_EQ(panel.lastLevel, 0.0f);
    EXPECT_EQ(panel.lastProgram, 0);

    struct Step
    {
        float morph, lastLevel;
    };
    // A move of 0.004 repaints nothing; once more than 0.005 from the last repaint, it does.
    for (const auto s : {Step{0.004f, 0.0f}, Step{0.0052f, 0.0052f}, Step{0.009f, 0.0052f}, Step{5.0f, 5.0f}})
    {
        p.liveMorph.store(s.morph);
        panel.timerCallback();
        EXPECT_FLOAT_EQ(panel.lastLevel, s.lastLevel) << s.morph;
    }

    p.setCurrentProgram(5);
    panel.timerCallback();
    EXPECT_EQ(panel.lastProgram, 5);
    // Program 5 must show as "006" in an action that is visible.
    EXPECT_TRUE(action("006    " + p.getProgramName(5)).isVisible());

    auto& next = action(">");
    next.mouseDown(GuiHarness::mouseAt(next, {5, 5}, {5, 5}));
    EXPECT_EQ(p.getCurrentProgram(), 6);
    auto& previous = action("<");
    // From program 6, six steps back reach 0 and the seventh wraps to the last program.
    for (int i = 0; i < 7; ++i)
        previous.mouseDown(GuiHarness::mouseAt(previous, {5, 5}, {5, 5}));
    EXPECT_EQ(p.getCurrentProgram(), p.getNumPrograms() - 1); // wrapped from the first

    auto& view = action("Original panel");
    view.mouseDown(GuiHarness::mouseAt(view, {5, 5}, {5, 5}));
    // The "Original panel" action calls the callback given to the panel, once per click.
    EXPECT_EQ(switches, 1);
}

TEST_F(ModernPanel, HeldNoteShowsOnTheMorphStrip)
{
    // The strip sits at (32, 350); its bar runs from x 86 to 764 at y 14.
    struct Case
    {
        float morph;
        int dotX;
    };
    // Morph 0 must put the dot at the bar's left end, 12.5 at its right end, and 5 at its middle
    // (425, which is 339 px from each end).
    for (const auto c : {Case{0.0f, 86}, Case{5.0f, 425}, Case{12.5f, 764}})
    {
        p.liveMorph.store(c.morph);
        p.anyVoiceSounding.store(c.morph > 0.0f);
        const auto image = GuiHarness::paint(panel);
        // The dot is checked on its row, within a tolerance of 24, against the bright colour.
        EXPECT_TRUE(GuiHarness::closeTo(image.getPixelAt(32 + c.dotX, 350 + 14), Modern::bright, 24))
            << c.morph;
    }
    // The top bar and a card face.
    const auto image = GuiHarness::paint(panel);
    // (600, 50) lies in the top bar. (20, 395) falls in the gap between the two card rows, since
    // Harmonics ends at y 388 and the next row starts at 400. (20, 300) is inside the Harmonics
    // card's margin.
    EXPECT_EQ(image.getPixelAt(600, 50), Modern::bar);
    EXPECT_EQ(image.getPixelAt(20, 395), juce::Colour(0xFF0B0D10u));
    EXPECT_EQ(image.getPixelAt(20, 300), Modern::cardFill);
}

TEST_F(ModernPanel, ChoicesShowTheirOptions)
{
    struct Case
    {
        int role;
        float value;
        int index;
    };
    // Values between the options still map to an index. For example, octave 2.5 and 4.22565 both
    // land on index 1.
    const Case cases[] = {{R::octave, 4.22565f, 1},  {R::octave, 2.5f, 1},      {R::octave, 10.0f, 3},
                          {R::lineAFilter, 2.5f, 2}, {R::lineBFilter, 3.5f, 4}, {R::lfoWave, 6.0f, 6}};
    for (const auto& c : cases)
        for (auto* child : panel.children)
            if (auto* choice = dynamic_cast<Modern::Choice*>(child);
                choice && choice->row == Velk::ids()[c.role])
            {
                EXPECT_EQ(choice->indexOf(c.value), c.index) << c.role << " " << c.value;
            }
}

TEST_F(ModernPanel, ProgramAndFileMenus)
{
    struct Item
    {
        juce::String text;
        int id;
        bool ticked;
    };
    // The iterator here does not enter submenus. It counts column breaks and drops separators, so
    // the file items come back as five entries.
    auto items = [](const juce::PopupMenu& menu)
    {
        std::vector<Item> all;
        int columnBreaks = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            columnBreaks += item.shouldBreakAfter ? 1 : 0;
            if (!item.isSeparator)
                all.push_back({item.text, item.itemID, item.isTicked});
        }
        return std::make_pair(all, columnBreaks);
    };

    p.setCurrentProgram(9);
    EXPECT_EQ(panel.programLabel(), "010    " + p.getProgramName(9));
    const auto [programs, breaks] = items(panel.programMenu());
    ASSERT_EQ(programs.size(), 128u);
    EXPECT_EQ(breaks, 3); // four columns of 32
    // Menu entries use two spaces between the number and the name, where the label uses four. Ids
    // are index plus one, so 0 stays free for a dismissed menu.
    EXPECT_EQ(programs[0].text, "001  " + p.getProgramName(0));
    EXPECT_EQ(programs[0].id, 1);
    // Only the current program, index 9, may be ticked.
    for (size_t i = 0; i < programs.size(); ++i)
        EXPECT_EQ(programs[i].ticked, i == 9) << i;

    const auto files = items(panel.fileItems()).first;
    const std::vector<juce::String> texts = {"Built-in bank", "Load bank (.fxb)...", "Save bank (.fxb)...",
                                             "Load patch...", "Save patch..."};
    ASSERT_EQ(files.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(files[i].text, texts[i]);
        EXPECT_EQ(files[i].id, (int)i + 1);
        // Only "Built-in bank" is ticked, since the built-in bank is current.
        EXPECT_EQ(files[i].ticked, i == 0);
    }
    // A dismissed menu does nothing; "Built-in bank" brings it back at its first program.
    panel.filePicked(0);
    EXPECT_EQ(p.getCurrentProgram(), 9);
    // Id 1 reloads the built-in bank even though it is already current, and it moves from program
    // 9 to program 0.
    panel.filePicked(1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(panel.chooser, nullptr);
}
