/*
 * Checks the editor's control table against the inherited parameter table. Each entry has a kind,
 * and its `param` field depends on that kind: image entries hold -1, the scope holds -2, and every
 * other kind names exactly one parameter row. Fader entries carry the geometry of their sprite
 * set, and every other entry leaves those fields at zero. Later tests pin entries to fixed
 * positions: the pictures and scope first, then Octave, then sixteen harmonic slider pairs.
 */
#include "core/Params.h"
#include "editor/ControlDefs.h"

#include <gtest/gtest.h>

#include <map>

using Velk::controlDefs;

TEST(ControlDefs, KindsAndParameterRowsCoverTheInheritedTable)
{
    std::map<juce::String, int> kinds;
    // Counts per parameter row, zero-initialised, so a row bound twice shows 2 and a row never
    // bound shows 0.
    int seen[Velk::numInheritedParams] = {};
    for (const auto& def : controlDefs)
    {
        ++kinds[def.kind];
        const juce::String kind(def.kind);
        if (kind == "image")
            EXPECT_EQ(def.param, -1);
        else if (kind == "scope")
        {
            EXPECT_EQ(def.param, -2);
            EXPECT_STREQ(def.image, "");
        }
        else
        {
            // ASSERT rather than EXPECT, so an out-of-range index stops the test before it is used
            // to index `seen`.
            ASSERT_GE(def.param, 0);
            ASSERT_LT(def.param, Velk::numInheritedParams);
            ++seen[def.param];
        }
    }
    // Together these counts total 79 entries in the table.
    const std::map<juce::String, int> expected = {{"image", 4},  {"scope", 1}, {"slide", 1},
                                                  {"fader", 51}, {"list", 1},  {"knob", 21}};
    EXPECT_EQ(kinds, expected);
    for (int row = 0; row < Velk::numInheritedParams; ++row)
        EXPECT_EQ(seen[row], 1) << Velk::paramDefs[row].name;
}

TEST(ControlDefs, FadersUseTheirSpritesSetOfFields)
{
    struct Set
    {
        const char* image;
        int travel, thumbOffset, left, top, right, bottom, trackWidth, trackHeight;
    };
    const Set sets[] = {{"Dromo_vslider_med_png", 72, 2, 1, 96, 18, 120, 18, 95},
                        {"Dromo_hslider_med_png", 72, 2, 1, 96, 22, 120, 22, 95},
                        {"Dromo_xslider_png", 46, 1, 0, 61, 25, 72, 25, 60},
                        {"Dromo_Bslider_png", 46, 1, 0, 61, 25, 72, 25, 60}};
    for (const auto& def : controlDefs)
    {
        const int fields[] = {def.travel,     def.thumbOffset, def.thumbLeft,  def.thumbTop,
                              def.thumbRight, def.thumbBottom, def.trackWidth, def.trackHeight};
        // Any entry that is not a fader must leave all eight geometry fields at zero; the message
        // names the kind and position of the failing entry.
        if (juce::String(def.kind) != "fader")
        {
            for (int f : fields)
                EXPECT_EQ(f, 0) << def.kind << " " << def.x << "," << def.y;
            continue;
        }
        const Set* set = nullptr;
        // A fader's sprite name picks its expected set; a name with no matching set fails the
        // check below.
        for (const auto& s : sets)
            if (juce::String(s.image) == def.image)
                set = &s;
        ASSERT_NE(set, nullptr) << def.image;
        const int want[] = {set->travel, set->thumbOffset, set->left,       set->top,
                            set->right,  set->bottom,      set->trackWidth, set->trackHeight};
        for (int f = 0; f < 8; ++f)
            EXPECT_EQ(fields[f], want[f]) << def.image << " field " << f;
        // A fader's own width and height equal its track size.
        EXPECT_EQ(def.w, set->trackWidth);
        EXPECT_EQ(def.h, set->trackHeight);
    }
}

TEST(ControlDefs, HarmonicPairsRunLeftToRightWithEightAndNineSwapped)
{
    // Pair 7 holds harmonic 9 and pair 8 holds harmonic 8; every other pair holds harmonic pair +
    // 1.
    const int harmonicOfPair[16] = {1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16};
    for (int pair = 0; pair < 16; ++pair)
    {
        // Pairs fill indices 6 to 37; for example, pair 2 sits at indices 10 and 11, with x values
        // 139 and 158.
        const auto& a = controlDefs[6 + 2 * pair];
        const auto& b = controlDefs[7 + 2 * pair];
        const juce::String k(harmonicOfPair[pair]);
        EXPECT_EQ(juce::String(Velk::paramDefs[a.param].name), "Harmonic " + k + " A");
        EXPECT_EQ(juce::String(Velk::paramDefs[b.param].name), "Harmonic " + k + " B");
        EXPECT_STREQ(a.image, "Dromo_vslider_med_png");
        EXPECT_STREQ(b.image, "Dromo_hslider_med_png");
        EXPECT_EQ(a.x, 71 + 34 * pair);
        EXPECT_EQ(b.x, 90 + 34 * pair);
    }
}

TEST(ControlDefs, PicturesAroundTheScopeAndTheBackground)
{
    EXPECT_STREQ(controlDefs[0].image, "Dromo_background_png");
    EXPECT_EQ(juce::Rectangle<int>(controlDefs[0].x, controlDefs[0].y, controlDefs[0].w, controlDefs[0].h),
              juce::Rectangle<int>(0, 0, 780, 351));
    EXPECT_STREQ(controlDefs[1].image, "Dromo_OScilBG_png");
    EXPECT_STREQ(controlDefs[2].kind, "scope");
    EXPECT_STREQ(controlDefs[3].image, "Dromo_OscilGrid_png");
    EXPECT_STREQ(controlDefs[4].image, "Dromo_OscilRing_png");
    EXPECT_EQ(juce::String(Velk::paramDefs[controlDefs[5].param].name), "Octave");
    EXPECT_EQ(juce::String(Velk::paramDefs[controlDefs[42].param].name), "LFO Wave");
    EXPECT_EQ(controlDefs[42].frames, 5);
    for (const auto& def : controlDefs)
        if (juce::String(def.kind) == "knob")
        {
            // A knob 32 wide has 31 frames; a knob of any other width has 63.
            EXPECT_EQ(def.frames, def.w == 32 ? 31 : 63);
        }
}
