// Every velk_snap sheet against its committed picture in tests/snapshots: a
// change to anything drawn shows here. After an intended change, redraw the
// pictures with
//   build/tools/snap/velk_snap all tests/snapshots
// and look at them before committing. A sheet that differs leaves what it
// drew and the difference (brighter where it differs more) in
// build/tests/snapshots/.
#include "GuiHarness.h"
#include "tools/snap/Fonts.h"
#include "tools/snap/Sheets.h"

#include <gtest/gtest.h>

namespace
{
// Levels per channel that antialiasing may move; a changed picture moves far more.
constexpr int tolerance = 3;

std::vector<std::string> sheetNames()
{
    std::vector<std::string> names;
    for (const auto& s : Snap::sheets())
        names.emplace_back(s.name);
    return names;
}

void write(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

juce::Image difference(const juce::Image& a, const juce::Image& b)
{
    juce::Image d(juce::Image::RGB, a.getWidth(), a.getHeight(), true);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            auto channel = [](int u, int v) { return (juce::uint8)juce::jmin(255, 4 * std::abs(u - v)); };
            d.setPixelAt(x, y,
                         juce::Colour(channel(p.getRed(), q.getRed()), channel(p.getGreen(), q.getGreen()),
                                      channel(p.getBlue(), q.getBlue())));
        }
    return d;
}

struct Snapshot : ::testing::TestWithParam<std::string>
{
};
} // namespace

TEST_P(Snapshot, MatchesItsReference)
{
    const Snap::FixedFonts fonts;
    juce::String missing;
    ASSERT_TRUE(fonts.ready(missing)) << missing.toStdString();
    const Snap::Sheet* sheet = nullptr;
    for (const auto& s : Snap::sheets())
        if (GetParam() == s.name)
            sheet = &s;
    ASSERT_NE(sheet, nullptr);

    const auto drawn = sheet->paint({});
    ASSERT_TRUE(drawn.isValid());
    const auto reference = juce::ImageFileFormat::loadFrom(
        juce::File(VELK_SOURCE_DIR "/tests/snapshots").getChildFile(GetParam() + ".png"));
    const auto out = juce::File(VELK_SNAPSHOT_OUT);
    const bool same = reference.isValid() && reference.getBounds() == drawn.getBounds() &&
                      GuiHarness::largestDifference(reference, drawn) <= tolerance;
    if (!same)
    {
        out.createDirectory();
        write(drawn, out.getChildFile(GetParam() + ".png"));
        if (reference.isValid() && reference.getBounds() == drawn.getBounds())
            write(difference(reference, drawn), out.getChildFile(GetParam() + "-difference.png"));
    }
    ASSERT_TRUE(reference.isValid()) << "no tests/snapshots/" << GetParam()
                                     << ".png: run build/tools/snap/velk_snap all tests/snapshots";
    ASSERT_EQ(reference.getBounds(), drawn.getBounds());
    EXPECT_LE(GuiHarness::largestDifference(reference, drawn), tolerance)
        << "see " << out.getChildFile(GetParam()).getFullPathName() << "{,-difference}.png";
}

namespace
{
std::string testName(const ::testing::TestParamInfo<std::string>& sheet)
{
    return juce::String(sheet.param).replaceCharacter('-', '_').toStdString();
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Sheets, Snapshot, ::testing::ValuesIn(sheetNames()), testName);
