#pragma once

#include "FltType.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <iterator>

/** Second-order state-variable section for NumChannels channels, integrated with the trapezoidal rule.

    The output is m0 * input + m1 * band-pass + m2 * low-pass; state and arithmetic are in double on
    float samples. `update` designs the coefficients with the prewarped (bilinear) trapezoidal design,
    the tangent replaced by a rational approximation. The owner writes `sampleRate`/`invSampleRate`
    and the gain fields (`amplitude`, `amplitudeRoot`, `gainDb`) before calling `update`.

    A plain value type without virtual functions: owners are templates over the kernel, so the
    per-sample step never goes through a virtual call.
*/
template <int NumChannels>
class StateVariableFilterMultiChannel
{
public:
    /** Two channels of one section side by side in one SSE2 register. */
    using Lanes2 = __m128d;

    /** The design frequency stays below this fraction of the sample rate. At half the sample rate the
        rational tangent overflows and can change sign, which would make the section unstable. */
    static constexpr float maxFrequencyRatio = 0.499f;

    /** Starts with the coefficients of the default design (1000 Hz, Q 0.70710677, LowPass at 44.1 kHz). */
    StateVariableFilterMultiChannel() noexcept { update (frequency, q, type); }

    //==============================================================================
    /** One sample of channel 0, in place. */
    void tick (float& x) noexcept { tickOneChannel (x, 0); }

    /** One sample of every channel, in place; the same results as tickOneChannel per channel. */
    void tickAllChannels (float (&x)[NumChannels]) noexcept
    {
        if constexpr (NumChannels == 2)
        {
            Lanes2 s1 = _mm_load_pd (ic1eq), s2 = _mm_load_pd (ic2eq);
            const Lanes2 out = step (Lanes2 { (double) x[0], (double) x[1] }, s1, s2, a1, a2, a3, m0, m1, m2);
            _mm_store_pd (ic1eq, s1);
            _mm_store_pd (ic2eq, s2);
            x[0] = (float) out[0];
            x[1] = (float) out[1];
        }
        else
        {
            for (int c = 0; c < NumChannels; ++c)
                tickOneChannel (x[c], c);
        }
    }

    /** One sample of the given channel (0 .. NumChannels - 1), in place. */
    void tickOneChannel (float& x, int channel) noexcept
    {
        x = (float) step ((double) x, ic1eq[channel], ic2eq[channel], a1, a2, a3, m0, m1, m2);
    }

    /** The kernel step on one lane type (double for one channel, Lanes2 for two). The operation order
        is fixed so that both lane types give bit-identical results. */
    template <typename Lanes>
    static Lanes step (Lanes x, Lanes& s1, Lanes& s2, double c1, double c2, double c3, double w0, double w1, double w2) noexcept
    {
        const Lanes e = x - s2;
        const Lanes bp = c1 * s1 + c2 * e;
        const Lanes lp = s2 + c2 * s1 + c3 * e;
        s1 = 2.0 * bp - s1;
        s2 = 2.0 * lp - s2;
        return w0 * x + w1 * bp + w2 * lp;
    }

    /** Damping: 1 / (q * amplitude) with withAmplitude, else 1 / q. */
    [[nodiscard]] float computeK (float quality, bool withAmplitude) const noexcept
    {
        return withAmplitude ? 1.0f / (quality * amplitude) : 1.0f / quality;
    }

    /** Integration coefficients from the frequency coefficient g and the damping k. */
    void computeA (float gValue, float kValue) noexcept
    {
        const float a1f = 1.0f / (gValue * (gValue + kValue) + 1.0f);
        a1 = a1f;
        a2 = a1 * (double) gValue;
        a3 = a2 * (double) gValue;
    }

    /** computeA with the stored g and k. */
    void updateFast() noexcept { computeA (g, k); }

    /** Trapezoidal design: g, k, a1..a3 and m0..m2 for a frequency in Hz, a quality and a shape.
        The state is left as it is. */
    void update (float newFrequency, float newQ, FLT_TYPE newType) noexcept;

    /** Zeroes the integrator states of every channel; the coefficients stay. */
    void resetState() noexcept
    {
        std::fill (std::begin (ic1eq), std::end (ic1eq), 0.0);
        std::fill (std::begin (ic2eq), std::end (ic2eq), 0.0);
    }

    //==============================================================================
    alignas (16) double ic1eq[NumChannels] = {};
    alignas (16) double ic2eq[NumChannels] = {};
    float frequency = 1000.0f;          ///< Hz, as last given to update
    float q = 0.70710677f;
    FLT_TYPE type = LowPass;
    float sampleRate = 44100.0f;        ///< Hz
    float invSampleRate = 1.0f / 44100.0f;
    double a1 = 1.0, a2 = 0.0, a3 = 0.0; ///< from g and k (computeA)
    double m0 = 0.0, m1 = 0.0, m2 = 1.0;
    float amplitude = 1.0f;             ///< 10^(gainDb / 40)
    float amplitudeRoot = 1.0f;         ///< sqrt (amplitude)
    float gainDb = 0.0f;
    float k = 1.4142135f;
    float g = 0.07135868f;
};

//==============================================================================
template <int NumChannels>
void StateVariableFilterMultiChannel<NumChannels>::update (float newFrequency, float newQ, FLT_TYPE newType) noexcept
{
    frequency = newFrequency;
    q = newQ;
    type = newType;

    // std::min passes NaN through; the comparison below turns it into 0 Hz.
    float f = std::min (newFrequency, sampleRate * maxFrequencyRatio);
    if (! (f > 0.0f))
        f = 0.0f;

    const float x = f * 3.1415927f * invSampleRate;
    const float x2 = x * x;
    g = x * (((x2 - 378.0f) * x2 + 17325.0f) * x2 - 135135.0f)
        / (((28.0f * x2 - 3150.0f) * x2 + 62370.0f) * x2 - 135135.0f);

    const float A = amplitude;
    const float rootA = amplitudeRoot;

    switch (newType)
    {
        case Bell:
        {
            k = computeK (newQ, true);
            computeA (g, k);
            m0 = 1.0;
            m1 = (double) (k * (A * A - 1.0f));
            m2 = 0.0;
            break;
        }
        case LowShelf:
        {
            k = computeK (newQ, false);
            g = g / rootA;
            computeA (g, k);
            m0 = 1.0;
            m1 = (double) (k * (A - 1.0f));
            m2 = (double) (A * A - 1.0f);
            break;
        }
        case LowPass:
            k = computeK (newQ, false);
            computeA (g, k);
            m0 = 0.0; m1 = 0.0; m2 = 1.0;
            break;
        case HighShelf:
        {
            k = computeK (newQ, false);
            g = g * rootA;
            computeA (g, k);
            m0 = (double) (A * A);
            m1 = (double) (k * (1.0f - A) * A);
            m2 = (double) (1.0f - A * A);
            break;
        }
        case HighPass:
            k = computeK (newQ, false);
            computeA (g, k);
            m0 = 1.0; m1 = -(double) k; m2 = -1.0;
            break;
        case Notch:
            k = computeK (newQ, false);
            computeA (g, k);
            m0 = 1.0; m1 = -(double) k; m2 = 0.0;
            break;
        case BandPass:
            k = computeK (newQ, false);
            computeA (g, k);
            m0 = 0.0; m1 = (double) k; m2 = 0.0;
            break;
        case Peak:
            k = computeK (newQ, false);
            computeA (g, k);
            m0 = 1.0; m1 = -(double) k; m2 = -2.0;
            break;
        case AllPass:
            k = computeK (newQ, false);
            computeA (g, k);
            m0 = 1.0; m1 = -2.0 * (double) k; m2 = 0.0;
            break;
        case Tilt:
        {
            // A high shelf of twice the gain scaled down by the gain: -gainDb at DC, +gainDb at Nyquist.
            k = computeK (newQ, false);
            const float vForG = std::exp2 (0.166096404f * gainDb);
            g = g * (vForG > 0.0f ? std::sqrt (vForG) : 0.0f);
            computeA (g, k);
            const double v = (double) std::pow (10.0f, 0.05f * gainDb);
            const double B = (double) std::exp2 (-0.166096404f * gainDb);
            m0 = B * v * v;
            m1 = B * (double) k * v * (1.0 - v);
            m2 = B * (1.0 - v * v);
            break;
        }
        default:
            break; // unknown shapes keep their coefficients; only g follows the frequency
    }
}

extern template class StateVariableFilterMultiChannel<2>;
