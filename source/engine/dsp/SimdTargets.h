#pragma once

/** Kernels compiled for a wider instruction set than the library's x86-64 baseline, chosen at run
    time, so that the library still runs on any x86-64.

    On one processor every kernel of a kind gives the same bits whatever its width: the same double
    operations in the same order. Where the processor has fused multiply-adds (FMA), the section
    kernels of every block path fuse the same ones (explicitly, see FusedSectionStep); elsewhere
    none does. Kernels with multiply-adds switch contraction off, or the compiler would fuse other
    multiplies and adds of its own choosing. */
#if defined (__clang__)
 // Clang ignores the optimize attribute, but honours the standard pragma (to the end of the file).
 #pragma STDC FP_CONTRACT OFF
 #define VYR_FMA __attribute__ ((target ("fma")))
 #define VYR_AVX_FMA __attribute__ ((target ("avx,fma")))
 #define VYR_AVX512 __attribute__ ((target ("avx512f")))
#else
 #define VYR_FMA __attribute__ ((target ("fma"), optimize ("fp-contract=off")))
 #define VYR_AVX_FMA __attribute__ ((target ("avx,fma"), optimize ("fp-contract=off")))
 #define VYR_AVX512 __attribute__ ((target ("avx512f"), optimize ("fp-contract=off")))
#endif

#include <immintrin.h>

namespace simd
{
/** Static initialisation may run before libgcc has read the processor's features, hence the
    explicit init. */
inline const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports ("avx"));
inline const bool hasAvx512 = (__builtin_cpu_init(), __builtin_cpu_supports ("avx512f"));
/** Fused multiply-adds (every processor with AVX-512 has them). */
inline const bool hasFma = (__builtin_cpu_init(), __builtin_cpu_supports ("fma"));
/** AVX and FMA: the width of the paired section kernels, which fuse their multiply-adds. */
inline const bool hasAvxFma = hasAvx && hasFma;

/** Every lane of eight. The unmasked forms of a few AVX-512 intrinsics trip GCC 12's uninitialised-
    value warning in its own header; the masked forms with every lane set are the same instructions. */
constexpr __mmask8 allLanes = 0xff;

/** The first n lanes of eight (all of them for n >= 8). */
constexpr __mmask8 firstLanes (int n) noexcept
{
    return (__mmask8) (n >= 8 ? 0xff : (1u << n) - 1);
}
} // namespace simd
