#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** Single-precision approximations of log2 and 2^x shared by the band filters, the dynamic bands and
    the curve and spectrum views. Their results are part of the sound and of the drawing, so every
    user must go through these rather than std::log2 / std::exp2.
*/
[[nodiscard]] inline float fastLog2 (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const std::uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F000000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));
    return (float) bits * 1.1920929e-7f - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

/** 2^p. Below -126 the result stays at the smallest normal float; above 127 at about 2^127, where the
    bit pattern would otherwise overflow into infinities or NaNs. NaN gives the smallest normal float. */
[[nodiscard]] inline float fastPow2 (float p) noexcept
{
    const float offset = p < 0.0f ? 1.0f : 0.0f;
    const float pc = std::fmin (std::fmax (p, -126.0f), 127.0f); // also maps NaN to -126
    const float z = pc - std::trunc (pc) + offset;
    const auto bits = (std::uint32_t) (std::int32_t) ((pc + 121.274055f + 27.7280235f / (4.84252548f - z) - 1.49012911f * z) * 8388608.0f);
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

/** Constants shared by the width and Q mappings of the band filters. */
class EqCalculationUtility
{
public:
    /** Skew that puts Q = 1 at the middle of the Q range 0.025 .. 40: ln 0.5 / ln((1 - 0.025) / (40 - 0.025)). */
    static const float SkewFactorPrecalculated;
};
