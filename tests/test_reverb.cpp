#include "VectorPaths.h"

#include "core/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The framework's reverb is the reference: ours must give its output bit for
// bit, through parameter glides, odd block sizes, line wraps, a reset and a
// second preparation.
struct ReverbCase
{
    double rate;
    std::vector<int> blocks; // repeated until the run is long enough
};

void expectSameBits(const float* a, const float* b, int n, const char* what, int at)
{
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
        {
            ADD_FAILURE() << what << " differs at sample " << at + i << ": " << a[i] << " vs " << b[i];
            return;
        }
}
} // namespace

class ReverbOnEveryPath : public OnEveryVectorPath
{
};
VELK_ON_EVERY_VECTOR_PATH(ReverbOnEveryPath);

TEST_P(ReverbOnEveryPath, GivesTheFrameworksOutputBitForBit)
{
    const ReverbCase cases[] = {
        {44100.0, {512}}, {48000.0, {1, 7, 33, 256, 1000}}, {96000.0, {32}}, {22050.0, {3, 64}},
        {8000.0, {17}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        juce::Reverb reference;
        Velk::Reverb ours;
        reference.setSampleRate(c.rate);
        ours.setSampleRate(c.rate);

        juce::Random random(42);
        const int total = static_cast<int>(c.rate * 0.6); // past every line's end more than once
        std::vector<float> l1(4096), r1(4096), l2(4096), r2(4096);
        int done = 0, blockIndex = 0;
        while (done < total)
        {
            const int n = c.blocks[static_cast<size_t>(blockIndex++) % c.blocks.size()];
            const int phase = done * 4 / total; // four stretches with other settings
            juce::Reverb::Parameters params;
            params.roomSize = 0.2f + 0.25f * static_cast<float>(phase);
            params.damping = phase == 2 ? 0.9f : 0.3f;
            params.wetLevel = 0.33f * (0.5f * static_cast<float>(phase % 2) + 0.2f);
            params.dryLevel = 0.5f - 0.1f * static_cast<float>(phase);
            params.width = phase == 1 ? 0.3f : 1.0f;
            params.freezeMode = phase == 3 && blockIndex % 3 == 0 ? 1.0f : 0.0f;
            reference.setParameters(params);
            ours.setParameters(params);

            for (int i = 0; i < n; ++i)
            {
                // Tiny values too, where the framework's guard against denormals rounds.
                const float scale = (done / 997) % 5 == 0 ? 1.0e-30f : 0.8f;
                l1[static_cast<size_t>(i)] = l2[static_cast<size_t>(i)] =
                    scale * (2.0f * random.nextFloat() - 1.0f);
                r1[static_cast<size_t>(i)] = r2[static_cast<size_t>(i)] =
                    scale * (2.0f * random.nextFloat() - 1.0f);
            }
            reference.processStereo(l1.data(), r1.data(), n);
            ours.processStereo(l2.data(), r2.data(), n);
            expectSameBits(l1.data(), l2.data(), n, "left", done);
            expectSameBits(r1.data(), r2.data(), n, "right", done);
            if (HasFailure())
                return;
            done += n;

            // Half way: the lines cleared, then prepared again at the same rate
            // (each line keeps its position, as the framework's do).
            if (done >= total / 2 && done - n < total / 2)
            {
                reference.reset();
                ours.reset();
                reference.setSampleRate(c.rate);
                ours.setSampleRate(c.rate);
            }
        }
    }
}

TEST_P(ReverbOnEveryPath, AnyRateGivesLinesToRun)
{
    // The framework's sizes would be zero here, and its index arithmetic divide by it.
    for (double rate : {1.0, 10.0, 300.0})
    {
        Velk::Reverb ours;
        ours.setSampleRate(rate);
        float left[64], right[64];
        for (int i = 0; i < 64; ++i)
            left[i] = right[i] = i % 2 == 0 ? 0.5f : -0.5f;
        ours.processStereo(left, right, 64);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_TRUE(std::isfinite(left[i]));
            EXPECT_TRUE(std::isfinite(right[i]));
        }
    }
}

TEST(VectorPaths, ReverbGivesTheSameBitsOnEverySet)
{
    // Full runs of sixteen samples and shorter ones, under every instruction set.
    std::vector<std::vector<float>> outputs;
    Velk::forEachVectorIsa(
        [&](Velk::VectorIsa)
        {
            Velk::Reverb reverb;
            reverb.setSampleRate(44100.0);
            juce::Reverb::Parameters params;
            params.roomSize = 0.9f;
            params.width = 0.7f;
            reverb.setParameters(params);
            juce::Random random(8);
            std::vector<float> out;
            float left[300], right[300];
            for (int block = 0; block < 200; ++block)
            {
                const int n = 1 + random.nextInt(300);
                for (int i = 0; i < n; ++i)
                {
                    left[i] = random.nextFloat() - 0.5f;
                    right[i] = random.nextFloat() - 0.5f;
                }
                reverb.processStereo(left, right, n);
                out.insert(out.end(), left, left + n);
                out.insert(out.end(), right, right + n);
            }
            outputs.push_back(std::move(out));
        });
    for (size_t k = 1; k < outputs.size(); ++k)
        expectSameBits(outputs[k].data(), outputs[0].data(), static_cast<int>(outputs[0].size()), "output",
                       0);
}
