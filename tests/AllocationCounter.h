#pragma once

// Counts the heap allocations that the calling thread makes while a scope is
// open; the test program's operator new reports to it.
namespace AllocationCounter
{
struct Scope
{
    Scope();
    ~Scope();
    // Allocations made on this thread since the scope opened.
    long count() const;
};
} // namespace AllocationCounter
