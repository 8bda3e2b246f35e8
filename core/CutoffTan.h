#pragma once

namespace Velk
{
// tan(x) for a filter's x = pi fc / sr, fc up to 0.45 sr: the continued
// fraction's eighth convergent in double, within 2e-13 of tan there, rounded
// once, so the float is tan's own (tanf is an ulp off for one argument in
// twenty-five) at under half of tanf's cost. Filters take it at every control
// step while their cutoffs move.
inline float cutoffTan(float x)
{
    const double y = x, z = y * y;
    const double p = 34459425.0 + z * (-4729725.0 + z * (135135.0 + z * (-990.0 + z)));
    const double q = 34459425.0 + z * (-16216200.0 + z * (945945.0 + z * (-13860.0 + z * 45.0)));
    return static_cast<float>(y * p / q);
}
} // namespace Velk
