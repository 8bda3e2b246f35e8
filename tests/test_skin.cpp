/*
 * Checks the skin's sprite images that are embedded as named resources. Each must decode at its
 * listed size with a height that divides into whole frames, keep the columns and rows that
 * neighbouring controls cover fully transparent, match what the skin generator draws now to within
 * two levels, and, for knobs, sweep the pointer clockwise from lower left through the top to lower
 * right. Two helpers serve every test: one decodes a resource by name, the other looks up its
 * frame count in the control table. The generator test needs its fonts ready before it renders
 * anything.
 */
#include "GuiHarness.h"
#include "VelkAssets.h"
#include "editor/ControlDefs.h"
#include "tools/skin/SkinArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
// An unknown name gives null data and so an invalid image, which the callers' isValid assertions
// report with the resource name instead of reading through a null pointer.
juce::Image decoded(const char* name)
{
    int size = 0;
    const char* data = VelkAssets::getNamedResource(name, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom(data, (size_t)size) : juce::Image();
}

// Takes the first control definition whose image matches. jmax turns a count of zero into one so
// the modulo check never divides by zero, and a sprite missing from the table counts as one frame,
// so any height passes for it.
int framesOf(const juce::String& name)
{
    for (const auto& def : Velk::controlDefs)
        if (name == def.image)
            return juce::jmax(1, (int)def.frames);
    return 1;
}
} // namespace

TEST(SkinImages, DecodeAtTheirSizesWithWholeFrames)
{
    // Pins the sprite list, so adding or removing a sprite also means changing this count.
    ASSERT_EQ(Skin::sprites().size(), 12u);
    for (const auto& sprite : Skin::sprites())
    {
        const auto image = decoded(sprite.resource);
        ASSERT_TRUE(image.isValid()) << sprite.resource;
        EXPECT_EQ(image.getWidth(), sprite.width) << sprite.resource;
        EXPECT_EQ(image.getHeight(), sprite.height) << sprite.resource;
        // For example, 31 frames of 32 rows give a height of 992, which leaves no remainder.
        EXPECT_EQ(image.getHeight() % framesOf(sprite.resource), 0) << sprite.resource;
        EXPECT_STREQ(VelkAssets::getNamedResourceOriginalFilename(sprite.resource), sprite.file);
    }
}

TEST(SkinImages, CoveredColumnsAndRowsAreClear)
{
    // What the table's overlaps give: the set-B harmonic fader under the next
    // set-A fader, the lower faders under their right neighbours, the bezel over
    // the octave slide.
    const std::pair<const char*, Skin::Clear> expected[] = {
        {"Dromo_hslider_med_png", {7, 0}}, {"Dromo_xslider_png", {11, 0}},
        {"Dromo_OscilRing_png", {0, 3}},   {"Dromo_vslider_med_png", {0, 0}},
        {"Dromo_Bslider_png", {0, 0}},     {"Dromo_OscilGrid_png", {0, 0}},
        {"Dromo_knob_sm_png", {0, 0}},     {"Dromo_PitchSlideKnob_png", {0, 0}}};
    // The first loop checks the overlaps that clearFor derives; the second checks that the pixels
    // in those areas really are empty.
    for (const auto& [name, clear] : expected)
    {
        const auto derived = Skin::clearFor(name);
        EXPECT_EQ(derived.columns, clear.columns) << name;
        EXPECT_EQ(derived.rows, clear.rows) << name;
    }
    for (const auto& sprite : Skin::sprites())
    {
        const auto image = decoded(sprite.resource);
        ASSERT_TRUE(image.isValid());
        const auto clear = Skin::clearFor(sprite.resource);
        int opaque = 0;
        // A pixel is covered if it lies in the rightmost clear.columns columns or the top
        // clear.rows rows. With {7, 0}, that means the last seven columns on every row; with {0,
        // 0}, no pixel is checked.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if ((x >= image.getWidth() - clear.columns || y < clear.rows) &&
                    image.getPixelAt(x, y).getAlpha() != 0)
                    ++opaque;
        EXPECT_EQ(opaque, 0) << sprite.resource;
    }
}

TEST(SkinImages, TheGeneratorDrawsTheCommittedImages)
{
    juce::String error;
    ASSERT_TRUE(Skin::fontsReady(error)) << error;
    for (const auto& sprite : Skin::sprites())
    {
        const auto committed = decoded(sprite.resource);
        const auto drawn = Skin::render(sprite.resource);
        ASSERT_TRUE(drawn.isValid()) << sprite.resource;
        // Sizes are compared first so that largestDifference only ever sees images of equal
        // bounds.
        ASSERT_EQ(drawn.getBounds(), committed.getBounds()) << sprite.resource;
        // Pixels, not bytes: another PNG encoder may pack the same picture differently.
        EXPECT_LE(GuiHarness::largestDifference(drawn, committed), 2)
            << sprite.resource << ": run velk_skin resources and commit the images";
    }
}

// The pointer's light pixels lie in the direction the knob points.
TEST(SkinImages, KnobFramesRunFromLowestToHighest)
{
    struct Knob
    {
        const char* name;
        int size, frames;
    };
    // The small knob has 31 frames of 32 by 32 pixels and the medium knob 63 frames of 40 by 40,
    // stacked vertically; frame f starts at row f * size.
    for (const auto& knob : {Knob{"Dromo_knob_sm_png", 32, 31}, Knob{"Dromo_knob_med_png", 40, 63}})
    {
        const auto* name = knob.name;
        const int size = knob.size, frames = knob.frames;
        const auto image = decoded(name);
        ASSERT_TRUE(image.isValid());
        // Sums the offsets from the frame centre of bright, nearly opaque pixels, so the sum
        // points toward the pointer. atan2(sx, -sy) flips y because image rows grow downwards; a
        // pointer straight to the right gives sx > 0 and sy near 0, which is 90 degrees.
        auto pointerAngle = [&](int frame)
        {
            double sx = 0, sy = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const auto c = image.getPixelAt(x, frame * size + y);
                    if (c.getBrightness() > 0.85f && c.getAlpha() > 200)
                    {
                        sx += x + 0.5 - size * 0.5;
                        sy += y + 0.5 - size * 0.5;
                    }
                }
            return std::atan2(sx, -sy) * 180.0 / juce::MathConstants<double>::pi; // 0 = up, clockwise
        };
        // Together these expect a 270-degree sweep: frame 0 at -135, the middle frame (15 of 31,
        // 31 of 63) at 0, and the last at 135, each within 12 degrees.
        EXPECT_NEAR(pointerAngle(0), -135.0, 12.0) << name;
        EXPECT_NEAR(pointerAngle(frames / 2), 0.0, 12.0) << name;
        EXPECT_NEAR(pointerAngle(frames - 1), 135.0, 12.0) << name;
        // Starting below any possible angle, every frame must point strictly further clockwise
        // than the one before it.
        double last = -180.0;
        for (int f = 0; f < frames; ++f)
        {
            const double a = pointerAngle(f);
            EXPECT_GT(a, last) << name << " frame " << f;
            last = a;
        }
    }
}
