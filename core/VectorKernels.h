/*
 * Builds, from one inline body, a dispatching function and a separate copy of that body for each
 * instruction set. Each copy carries a target attribute, so the always-inlined body is compiled
 * with that set's instructions. The dispatcher reads vectorIsa() on every call and jumps to the
 * matching copy. The per-set copies are static and private to the translation unit, while name
 * itself has external linkage. Where no x86 kernels are built, both macros collapse to one
 * function that calls the body, so call sites look the same in every build.
 */
#pragma once

#include "core/VectorIsa.h"

// A kernel written once as nameBody, an always-inlined function, and compiled
// for each instruction set; name(...) runs the one of the set in use, so that a
// test or the benchmark can run any of them. The loops are the same float
// operations in every build, so the results do not depend on the set.
//   VELK_KERNEL_EVERY_SET(name, (parameters), (arguments)): plain, AVX2, AVX-512.
//   VELK_KERNEL_UP_TO_AVX2(name, (parameters), (arguments)): plain and AVX2; the
//   AVX-512 choice runs the AVX2 build, for loops that gain nothing wider.
#define VELK_KERNEL_INLINE inline __attribute__((always_inline))

#if VELK_X86_KERNELS
// Shared by both public macros. The body reaches each copy only by being inlined into it: out of
// line, it would be compiled once, for the default instruction set alone.
#define VELK_KERNEL_AVX2_AND_PLAIN(name, parameters, arguments)                                              \
    __attribute__((target("avx2"))) static void name##Avx2 parameters                                        \
    {                                                                                                        \
        name##Body arguments;                                                                                \
    }                                                                                                        \
    static void name##Plain parameters                                                                       \
    {                                                                                                        \
        name##Body arguments;                                                                                \
    }

// The AVX-512 copy is defined first, and the AVX2 and plain copies after it, so the dispatcher
// below can name all three.
#define VELK_KERNEL_EVERY_SET(name, parameters, arguments)                                                   \
    __attribute__((target("avx512f"))) static void name##Avx512 parameters                                   \
    {                                                                                                        \
        name##Body arguments;                                                                                \
    }                                                                                                        \
    VELK_KERNEL_AVX2_AND_PLAIN(name, parameters, arguments)                                                  \
    void name parameters                                                                                     \
    {                                                                                                        \
        switch (Velk::vectorIsa())                                                                           \
        {                                                                                                    \
        case Velk::VectorIsa::avx512:                                                                        \
            name##Avx512 arguments;                                                                          \
            return;                                                                                          \
        case Velk::VectorIsa::avx2:                                                                          \
            name##Avx2 arguments;                                                                            \
            return;                                                                                          \
        case Velk::VectorIsa::plain:                                                                         \
            break;                                                                                           \
        }                                                                                                    \
        name##Plain arguments;                                                                               \
    }

// This macro compiles only two copies per kernel, and every choice other than plain takes the AVX2
// copy.
#define VELK_KERNEL_UP_TO_AVX2(name, parameters, arguments)                                                  \
    VELK_KERNEL_AVX2_AND_PLAIN(name, parameters, arguments)                                                  \
    void name parameters                                                                                     \
    {                                                                                                        \
        if (Velk::vectorIsa() == Velk::VectorIsa::plain)                                                     \
            name##Plain arguments;                                                                           \
        else                                                                                                 \
            name##Avx2 arguments;                                                                            \
    }
#else
// In this build vectorIsa() can only return plain, because processorHas accepts nothing else, so
// the dispatcher is dropped and name calls the body directly.
#define VELK_KERNEL_EVERY_SET(name, parameters, arguments)                                                   \
    void name parameters                                                                                     \
    {                                                                                                        \
        name##Body arguments;                                                                                \
    }
// The two macros are identical in this build.
#define VELK_KERNEL_UP_TO_AVX2(name, parameters, arguments) VELK_KERNEL_EVERY_SET(name, parameters, arguments)
#endif
