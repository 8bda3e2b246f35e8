#pragma once

#include <vector>

namespace Velk
{
struct FazorStage
{
    float coefficient = 0.0f;
    float state = 0.0f;
};

struct DcBlocker
{
    float coefficient = 0.999f;
    float lastInput = 0.0f;
    float lastOutput = 0.0f;
};

// Six delay-line pitch shifters in three cascaded pairs.
struct Korus
{
    struct Line
    {
        std::vector<float> buffer;
        int write = 0;
        float maxDelay = 2880.0f;
        float phase = 0.0f;
    };
    Line lines[6];
};
} // namespace Velk
