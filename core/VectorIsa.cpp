/*
 * Keeps the vector instruction set that the kernels dispatch on in one process-wide atomic. Its
 * first read runs initialChoice, which takes VELK_VECTOR_ISA only where it names a set this
 * processor has, and otherwise the widest set present. Every later read and switch goes through
 * that same atomic with relaxed order, since the value guards no other data. processorHas is
 * checked before every switch, so a set the processor lacks is never stored.
 */
#include "core/VectorIsa.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Velk
{
namespace
{
bool processorHas(VectorIsa isa)
{
#if VELK_X86_KERNELS
    // The supports queries need this first when they can run before static constructors, as the
    // static in choice() may.
    __builtin_cpu_init();
    switch (isa)
    {
    case VectorIsa::avx512:
        return __builtin_cpu_supports("avx512f");
    case VectorIsa::avx2:
        // The voices' AVX2 kernels fuse multiply-adds: the processors that
        // have AVX2 have FMA too, but nothing promises it.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case VectorIsa::plain:
        return true;
    }
    return false;
#else
    return isa == VectorIsa::plain;
#endif
}

VectorIsa widest()
{
    // Widest first, so AVX-512 is taken over AVX2 where the processor has both.
    for (auto isa : {VectorIsa::avx512, VectorIsa::avx2})
        if (processorHas(isa))
            return isa;
    return VectorIsa::plain;
}

VectorIsa initialChoice()
{
    // An unknown name, or a set the processor lacks, falls through to the widest set without
    // notice.
    if (const char* asked = std::getenv("VELK_VECTOR_ISA"))
        for (auto isa : {VectorIsa::plain, VectorIsa::avx2, VectorIsa::avx512})
            if (std::strcmp(asked, vectorIsaName(isa)) == 0 && processorHas(isa))
                return isa;
    return widest();
}

std::atomic<VectorIsa>& choice()
{
    // A function-local static is initialised once, on first use, and that initialisation is
    // thread-safe.
    static std::atomic<VectorIsa> chosen{initialChoice()};
    return chosen;
}
} // namespace

const char* vectorIsaName(VectorIsa isa)
{
    switch (isa)
    {
    case VectorIsa::avx512:
        return "avx512";
    case VectorIsa::avx2:
        return "avx2";
    case VectorIsa::plain:
        // Falling out to the shared return means any other value also names itself plain.
        break;
    }
    return "plain";
}

std::vector<VectorIsa> availableVectorIsas()
{
    std::vector<VectorIsa> sets;
    for (auto isa : {VectorIsa::plain, VectorIsa::avx2, VectorIsa::avx512})
        if (processorHas(isa))
            sets.push_back(isa);
    return sets;
}

VectorIsa vectorIsa()
{
    return choice().load(std::memory_order_relaxed);
}

bool useVectorIsa(VectorIsa isa)
{
    if (!processorHas(isa))
        return false;
    choice().store(isa, std::memory_order_relaxed);
    return true;
}

void forEachVectorIsa(const std::function<void(VectorIsa)>& body)
{
    struct Restore
    {
        VectorIsa before = vectorIsa();
        // The earlier set comes back in the destructor, so it is restored even when body throws.
        ~Restore() { useVectorIsa(before); }
    } restore;
    for (auto isa : availableVectorIsas())
    {
        useVectorIsa(isa);
        body(isa);
    }
}
} // namespace Velk
