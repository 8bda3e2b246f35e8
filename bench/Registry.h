// Further benchmark cases register themselves from their own files, so that
// each stage's cost lives beside the others without one long list in main.
#pragma once

#include "core/SetParameter.h"

#include <functional>
#include <vector>

namespace Bench
{
// Thread CPU time in seconds: what one core spent, whatever else runs.
double cpuSeconds();

struct Case
{
    const char* name;
    std::function<void()> run; // prints its own lines
};

std::vector<Case>& registered();

struct Register
{
    Register(const char* name, std::function<void()> run) { registered().push_back({name, std::move(run)}); }
};

// Sets the parameter of `role` to a plain value, as a host would.
using Velk::setRole;

// Runs `call` `count` times and returns each call's milliseconds, sorted.
std::vector<double> millisecondsOf(int count, const std::function<void()>& call);
} // namespace Bench
