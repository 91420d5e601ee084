#pragma once

/** Kernels compiled for a wider instruction set than the library's x86-64 baseline, chosen at run
    time, so that the library still runs on any x86-64.

    Every kernel gives the same bits as the baseline code it replaces: the same double operations in
    the same order. AVX alone has no multiply-add; AVX-512 has, so its kernels switch contraction
    off, or the compiler would fuse a multiply and an add into one differently rounded operation. */
#if defined (__clang__)
 // Clang ignores the optimize attribute, but honours the standard pragma (to the end of the file).
 #pragma STDC FP_CONTRACT OFF
 #define VYR_AVX __attribute__ ((target ("avx")))
 #define VYR_AVX512 __attribute__ ((target ("avx512f")))
#else
 #define VYR_AVX __attribute__ ((target ("avx")))
 #define VYR_AVX512 __attribute__ ((target ("avx512f"), optimize ("fp-contract=off")))
#endif

#include <immintrin.h>

namespace simd
{
/** Static initialisation may run before libgcc has read the processor's features, hence the
    explicit init. */
inline const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports ("avx"));
inline const bool hasAvx512 = (__builtin_cpu_init(), __builtin_cpu_supports ("avx512f"));

/** Every lane of eight. The unmasked forms of a few AVX-512 intrinsics trip GCC 12's uninitialised-
    value warning in its own header; the masked forms with every lane set are the same instructions. */
constexpr __mmask8 allLanes = 0xff;

/** The first n lanes of eight (all of them for n >= 8). */
constexpr __mmask8 firstLanes (int n) noexcept
{
    return (__mmask8) (n >= 8 ? 0xff : (1u << n) - 1);
}
} // namespace simd
