#pragma once

#include <vector>

namespace Velk::Randomise
{
// Patch values: 82 plain floats in table order. Every value the randomiser
// writes passes fitValue, so a patch stays inside the table's ranges.

// v clamped to the row's range, choice rows rounded to whole numbers (halves to
// even). A NaN gives the row's default.
float fitValue(int row, float v);

// The value of a role: 0 when the role has no row, the row's default when the
// vector is too short to hold it.
float roleValue(const std::vector<float>& values, int role);

// Sets a role to the fitted v; nothing when the role has no row or the vector
// is too short.
void setRole(std::vector<float>& values, int role, float v);

// Sets a role to its row's default.
void resetRole(std::vector<float>& values, int role);

// A full patch of 82 fitted values: entry i from values where it has one, the
// row's default otherwise.
std::vector<float> fitted(const std::vector<float>& values);

// The roles of the parameters the older instrument lacks.
constexpr int firstAddedRole = 74, addedRoleCount = 8;
} // namespace Velk::Randomise
