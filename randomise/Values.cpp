/*
 * Reads and writes patch values by table row or by role. ids() maps each role to a row, and a
 * negative row means the role has none. Every write passes through fitValue, so stored values stay
 * inside each row's range.
 */
#include "randomise/Values.h"

#include "core/Params.h"

#include <cmath>

namespace Velk::Randomise
{
float fitValue(int row, float v)
{
    const auto& def = paramDef(row);
    if (std::isnan(v))
        return def.defaultValue;
    // With a range of 0 to 1, v = 1.7 becomes 1. On a choice row the rounding comes after the
    // clamp, so 2.5 gives 2 and 3.5 gives 4.
    float r = v < def.minValue ? def.minValue : std::min(def.maxValue, v);
    if (def.isChoice)
        r = std::nearbyint(r); // the default rounding mode rounds halves to even
    return r;
}

float roleValue(const std::vector<float>& values, int role)
{
    const int row = ids()[role];
    if (row < 0)
        return 0.0f;
    return (size_t)row < values.size() ? values[(size_t)row] : paramDef(row).defaultValue;
}

void setRole(std::vector<float>& values, int role, float v)
{
    const int row = ids()[role];
    if (row >= 0 && (size_t)row < values.size())
        values[(size_t)row] = fitValue(row, v);
}

void resetRole(std::vector<float>& values, int role)
{
    const int row = ids()[role];
    if (row >= 0)
        setRole(values, role, paramDef(row).defaultValue);
}

std::vector<float> fitted(const std::vector<float>& values)
{
    // The output always has numParams entries. Missing entries are filled with defaults, and input
    // beyond numParams is dropped.
    std::vector<float> out((size_t)numParams);
    for (int row = 0; row < numParams; ++row)
        out[(size_t)row] =
            fitValue(row, (size_t)row < values.size() ? values[(size_t)row] : paramDef(row).defaultValue);
    return out;
}
} // namespace Velk::Randomise
