#pragma once

namespace Velk
{
// The widest vector instruction set the processor offers, asked once.
enum class VectorIsa
{
    plain,
    avx2,
    avx512
};

inline VectorIsa vectorIsa()
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    static const VectorIsa isa = []
    {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return VectorIsa::avx512;
        if (__builtin_cpu_supports("avx2"))
            return VectorIsa::avx2;
        return VectorIsa::plain;
    }();
    return isa;
#else
    return VectorIsa::plain;
#endif
}
} // namespace Velk
