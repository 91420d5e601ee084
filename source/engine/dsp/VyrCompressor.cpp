#include "VyrCompressor.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <xmmintrin.h>

float VyrCompressor::coefficientFor (float seconds, float fs) noexcept
{
    return 1.0f - std::exp (-1.0f / (seconds * fs));
}

void VyrCompressor::setSampleRate (float fs)
{
    assert (fs > 0.0f);
    sampleRate = fs;
    attackCoefficient = coefficientFor (attackSec, fs);
    releaseCoefficient = coefficientFor (releaseSec, fs);

    // The delay is a fraction of 250 ms; the line holds only what that delay reads (the value
    // written delaySamples ago), one sample for no look-ahead. assign() keeps the capacity, so a
    // line no longer than an earlier one allocates nothing.
    const auto fullLength = std::max<std::size_t> ((std::size_t) (fs * 0.25f), 1);
    delaySamples = (std::size_t) std::floor (std::max ((double) std::clamp (delayTimeSec, 0.0f, 1.0f) * ((double) fullLength - 1.0), 1.0))
                   % fullLength;
    delayLine.assign (delaySamples + 1, 0.0f);
    delayWrite = 0;
}

void VyrCompressor::setTimes (float attackSeconds, float releaseSeconds) noexcept
{
    attackSec = attackSeconds;
    releaseSec = releaseSeconds;
    attackCoefficient = coefficientFor (attackSec, sampleRate);
    releaseCoefficient = coefficientFor (releaseSec, sampleRate);
}

void VyrCompressor::processBlock (const float* levelDb, const float* thresholdDb, float* gainDb, int n) noexcept
{
    if (n <= 0)
        return;

    // The characteristic first, over the whole block: it holds no state, and a loop of its own
    // runs several samples at a time.
    for (int i = 0; i < n; ++i)
    {
        // A threshold above 0 dB would give a negative knee width, which has no meaning and would
        // make the gain jump at half the threshold: the knee closes to a hard one instead.
        const float t = thresholdDb[i];
        const float k = std::max (std::min (-t, knee), 0.0f);
        const float d = levelDb[i] - t;

        // All three parts are computed and one is picked, so that the loop has no branch (inside the
        // knee k > 0; elsewhere the parabola may divide by 0 and is not picked).
        const float inside = (d + 0.5f * k) * (d + 0.5f * k) * slope / (2.0f * k);
        gainDb[i] = d <= -0.5f * k ? 0.0f : (d <= 0.5f * k ? inside : d * slope);
    }
    threshold = thresholdDb[n - 1];

    // The envelope's recursion alone, in registers (the delay line could alias it). Near a steady
    // gain the change crosses the envelope at random, so the coefficient is picked by a mask from
    // the comparison, as a mispredicted branch would cost more than the whole step.
    __m128 e = _mm_set_ss (envelope);
    const __m128 release = _mm_set_ss (releaseCoefficient), attack = _mm_set_ss (attackCoefficient);
    for (int i = 0; i < n; ++i)
    {
        const __m128 c = _mm_set_ss (gainDb[i]);
        const __m128 releasing = _mm_cmpge_ps (c, e); // false for a NaN, as c >= e
        const __m128 coefficient = _mm_or_ps (_mm_and_ps (releasing, release), _mm_andnot_ps (releasing, attack));
        e = _mm_add_ss (e, _mm_mul_ss (_mm_sub_ss (c, e), coefficient));
        gainDb[i] = _mm_cvtss_f32 (e);
    }
    envelope = _mm_cvtss_f32 (e);

    if (! delayLine.empty())
    {
        // delaySamples < size (setSampleRate): one wrap at most, without a division per sample.
        const auto size = delayLine.size();
        for (int i = 0; i < n; ++i)
        {
            const auto back = delayWrite + size - delaySamples;
            const float delayed = delayLine[back >= size ? back - size : back];
            delayLine[delayWrite] = gainDb[i];
            gainDb[i] = delayed;
            delayWrite = delayWrite + 1 == size ? 0 : delayWrite + 1;
        }
    }

    for (int i = 0; i < n; ++i)
        gainDb[i] += makeUpGainDb;
}
