#pragma once

#include <functional>
#include <vector>

// The x86 kernels are compiled where the compiler can build them for x86-64;
// VELK_NO_X86_KERNELS leaves them out, so that the plain path alone is built,
// as on arm64.
#if !defined(VELK_NO_X86_KERNELS) && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define VELK_X86_KERNELS 1
#else
#define VELK_X86_KERNELS 0
#endif

namespace Velk
{
// The vector instruction sets the voices and effects have kernels for, narrowest first.
enum class VectorIsa
{
    plain,
    avx2,
    avx512
};

const char* vectorIsaName(VectorIsa isa);

// The sets available here, narrowest first.
std::vector<VectorIsa> availableVectorIsas();

// The set in use. The first call makes the choice: VELK_VECTOR_ISA (plain, avx2
// or avx512) where it names an available set, otherwise the widest available.
// Later calls only read the choice, so that the audio thread never reads the
// environment.
VectorIsa vectorIsa();

// Switches to another set, for tests and the benchmark; false, with nothing
// changed, where it is not available. Not while anything renders: a switch
// takes effect at the next block, and voices held in lanes are handed back then.
bool useVectorIsa(VectorIsa isa);

// Runs body under each available set in turn, narrowest first, then switches
// back to the set in use before.
void forEachVectorIsa(const std::function<void(VectorIsa)>& body);
} // namespace Velk
