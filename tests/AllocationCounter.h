#pragma once

// Counts the heap allocations and frees that the calling thread makes while a
// scope is open, at malloc's level: operator new and the framework's own heap
// blocks alike.
namespace AllocationCounter
{
struct Scope
{
    Scope();
    ~Scope();
    // Allocations made on this thread since the scope opened.
    long count() const;
    // Blocks freed on this thread since the scope opened.
    long frees() const;
};
} // namespace AllocationCounter
