#include "PartitionedConvolver.h"

#include "SimdTargets.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace
{
enum Path
{
    leftToLeft = 0,
    rightToLeft,
    leftToRight,
    rightToRight
};

/** Bins from..n of sum = the sum over the terms of h * x, split complex spectra; the terms in
    order, so that every bin, whichever code takes it, adds the same products in the same order. */
__attribute__ ((always_inline)) inline void sumProducts (const PartitionedConvolver::Term* terms, int count, float* sr, float* si,
                                                          int from, int n) noexcept
{
    for (int k = from; k < n; ++k)
    {
        auto real = 0.0f, imag = 0.0f;
        for (int t = 0; t < count; ++t)
        {
            const auto& term = terms[t];
            real += term.hr[k] * term.xr[k] - term.hi[k] * term.xi[k];
            imag += term.hr[k] * term.xi[k] + term.hi[k] * term.xr[k];
        }
        sr[k] = real;
        si[k] = imag;
    }
}

/** The same four bins at a time: the sums stay in registers over all the terms, which is nearly
    all of the convolution's arithmetic. */
void sumProductsNarrow (const PartitionedConvolver::Term* terms, int count, float* sr, float* si, int n) noexcept
{
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        auto real = _mm_setzero_ps(), imag = _mm_setzero_ps();
        for (int t = 0; t < count; ++t)
        {
            const auto& term = terms[t];
            const auto hr = _mm_loadu_ps (term.hr + k), hi = _mm_loadu_ps (term.hi + k);
            const auto xr = _mm_loadu_ps (term.xr + k), xi = _mm_loadu_ps (term.xi + k);
            real = _mm_add_ps (real, _mm_sub_ps (_mm_mul_ps (hr, xr), _mm_mul_ps (hi, xi)));
            imag = _mm_add_ps (imag, _mm_add_ps (_mm_mul_ps (hr, xi), _mm_mul_ps (hi, xr)));
        }
        _mm_storeu_ps (sr + k, real);
        _mm_storeu_ps (si + k, imag);
    }
    sumProducts (terms, count, sr, si, k, n);
}

/** Eight bins at a time with fused multiply-adds, where the processor has them; the last bins as
    in sumProducts (a different rounding on one bin of a spectrum is no audible difference, and
    a processor always takes the same path). */
VYR_AVX_FMA void sumProductsWide (const PartitionedConvolver::Term* terms, int count, float* sr, float* si, int n) noexcept
{
    int k = 0;
    for (; k + 8 <= n; k += 8)
    {
        auto real = _mm256_setzero_ps(), imag = _mm256_setzero_ps();
        for (int t = 0; t < count; ++t)
        {
            const auto& term = terms[t];
            const auto hr = _mm256_loadu_ps (term.hr + k), hi = _mm256_loadu_ps (term.hi + k);
            const auto xr = _mm256_loadu_ps (term.xr + k), xi = _mm256_loadu_ps (term.xi + k);
            real = _mm256_fnmadd_ps (hi, xi, _mm256_fmadd_ps (hr, xr, real));
            imag = _mm256_fmadd_ps (hi, xr, _mm256_fmadd_ps (hr, xi, imag));
        }
        _mm256_storeu_ps (sr + k, real);
        _mm256_storeu_ps (si + k, imag);
    }
    sumProducts (terms, count, sr, si, k, n);
}
} // namespace

//==============================================================================
void PartitionedConvolver::Filter::resize (int size, int partitions)
{
    partitionSize = size;
    numPartitions = partitions;
    numBins = size + 1;

    for (int which = 0; which < 4; ++which)
    {
        real[which].assign ((size_t) (numPartitions * numBins), 0.0f);
        imag[which].assign ((size_t) (numPartitions * numBins), 0.0f);
    }

    timeScratch.assign ((size_t) (2 * size), 0.0f);
    binScratch.assign ((size_t) numBins, {});
}

void PartitionedConvolver::Filter::set (const FftwRealFft& fft, const float* leftToLeftResponse, const float* rightToLeftResponse,
                                        const float* leftToRightResponse, const float* rightToRightResponse, int length)
{
    assert (fft.getSize() == 2 * partitionSize && length <= numPartitions * partitionSize);

    hasCross = rightToLeftResponse != nullptr && leftToRightResponse != nullptr;
    transform (fft, leftToLeftResponse, length, leftToLeft);
    transform (fft, rightToRightResponse, length, rightToRight);

    if (hasCross)
    {
        transform (fft, rightToLeftResponse, length, rightToLeft);
        transform (fft, leftToRightResponse, length, leftToRight);
    }
}

void PartitionedConvolver::Filter::transform (const FftwRealFft& fft, const float* response, int length, int which)
{
    // The inverse transform's factor of 2 * partitionSize is taken out here, once per filter.
    const auto scale = 1.0f / (float) (2 * partitionSize);

    for (int p = 0; p < numPartitions; ++p)
    {
        std::fill (timeScratch.begin(), timeScratch.end(), 0.0f);
        const auto start = p * partitionSize;
        const auto count = std::clamp (length - start, 0, partitionSize);
        std::copy (response + start, response + start + count, timeScratch.begin());
        fft.forward (timeScratch.data(), binScratch.data());

        for (int k = 0; k < numBins; ++k)
        {
            real[which][(size_t) (p * numBins + k)] = binScratch[(size_t) k].real() * scale;
            imag[which][(size_t) (p * numBins + k)] = binScratch[(size_t) k].imag() * scale;
        }
    }
}

//==============================================================================
void PartitionedConvolver::prepare (int size, int partitions, int fade)
{
    assert (size >= 16 && (size & (size - 1)) == 0 && partitions >= 1);
    partitionSize = size;
    numPartitions = partitions;
    numBins = size + 1;
    fadePartitions = std::max (fade, 1);
    fft = std::make_unique<FftwRealFft> (2 * size);

    for (int ch = 0; ch < 2; ++ch)
    {
        input[ch].assign ((size_t) (2 * size), 0.0f);
        output[ch].assign ((size_t) (2 * size), 0.0f);
        historyReal[ch].assign ((size_t) (numPartitions * numBins), 0.0f);
        historyImag[ch].assign ((size_t) (numPartitions * numBins), 0.0f);
    }

    terms.resize ((size_t) (2 * numPartitions));
    sumReal.assign ((size_t) numBins, 0.0f);
    sumImag.assign ((size_t) numBins, 0.0f);
    spectrum.assign ((size_t) numBins, {});

    for (auto* buffer : { &fadeLeft, &fadeRight })
        buffer->assign ((size_t) (2 * size), 0.0f);

    current = previous = retired = nullptr;
    reset();
}

void PartitionedConvolver::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (input[ch].begin(), input[ch].end(), 0.0f);
        std::fill (output[ch].begin(), output[ch].end(), 0.0f);
        std::fill (historyReal[ch].begin(), historyReal[ch].end(), 0.0f);
        std::fill (historyImag[ch].begin(), historyImag[ch].end(), 0.0f);
    }

    position = 0;
    newest = 0;
}

bool PartitionedConvolver::offer (const Filter* filter) noexcept
{
    if (filter == nullptr || previous != nullptr || retired != nullptr)
        return false;

    assert (filter->partitionSize == partitionSize && filter->numPartitions == numPartitions);

    if (current != nullptr)
    {
        previous = current;
        fadeDone = 0;
    }

    current = filter;
    return true;
}

const PartitionedConvolver::Filter* PartitionedConvolver::takeRetired() noexcept
{
    return std::exchange (retired, nullptr);
}

//==============================================================================
void PartitionedConvolver::process (float* left, float* right, int n) noexcept
{
    while (n > 0)
    {
        // Up to the end of the partition being gathered: its input in, the last one's output out.
        const auto count = std::min (n, partitionSize - position);
        std::copy (left, left + count, input[0].data() + partitionSize + position);
        std::copy (right, right + count, input[1].data() + partitionSize + position);
        const auto* outLeft = output[0].data() + partitionSize + position;
        const auto* outRight = output[1].data() + partitionSize + position;
        std::copy (outLeft, outLeft + count, left);
        std::copy (outRight, outRight + count, right);
        left += count;
        right += count;
        n -= count;

        if ((position += count) == partitionSize)
        {
            runPartition();
            position = 0;
        }
    }
}

void PartitionedConvolver::runPartition() noexcept
{
    newest = (newest + 1) % numPartitions;
    const auto slot = (size_t) (newest * numBins);

    for (int ch = 0; ch < 2; ++ch)
    {
        fft->forward (input[ch].data(), spectrum.data());

        for (int k = 0; k < numBins; ++k)
        {
            historyReal[ch][slot + (size_t) k] = spectrum[(size_t) k].real();
            historyImag[ch][slot + (size_t) k] = spectrum[(size_t) k].imag();
        }

        // Overlap-save: the partition just gathered is the older half of the next frame.
        std::copy (input[ch].begin() + partitionSize, input[ch].end(), input[ch].begin());
    }

    if (current == nullptr)
        return;

    convolve (*current, output[0].data(), output[1].data());

    if (previous == nullptr)
        return;

    convolve (*previous, fadeLeft.data(), fadeRight.data());
    const auto total = (float) (fadePartitions * partitionSize);

    for (int j = partitionSize; j < 2 * partitionSize; ++j)
    {
        // An S curve from the old filter to the new; the two gains sum to one.
        const auto p = (float) (fadeDone * partitionSize + j - partitionSize + 1) / total;
        const auto amount = p * p * (3.0f - 2.0f * p);
        auto& newLeft = output[0][(size_t) j];
        auto& newRight = output[1][(size_t) j];
        newLeft = fadeLeft[(size_t) j] + amount * (newLeft - fadeLeft[(size_t) j]);
        newRight = fadeRight[(size_t) j] + amount * (newRight - fadeRight[(size_t) j]);
    }

    if (++fadeDone >= fadePartitions)
        retired = std::exchange (previous, nullptr);
}

void PartitionedConvolver::convolve (const Filter& filter, float* leftOut, float* rightOut) noexcept
{
    const auto outputOf = [&] (int own, int cross, int ownChannel, float* destination)
    {
        // Each partition of the filter times the input spectrum as many partitions old.
        auto count = 0;
        const auto addTerms = [&] (int which, int channel)
        {
            for (int p = 0; p < numPartitions; ++p)
            {
                const auto slot = (size_t) (((newest - p + numPartitions) % numPartitions) * numBins);
                const auto at = (size_t) (p * numBins);
                terms[(size_t) count++] = { filter.real[which].data() + at, filter.imag[which].data() + at,
                                            historyReal[channel].data() + slot, historyImag[channel].data() + slot };
            }
        };

        addTerms (own, ownChannel);
        if (filter.hasCross)
            addTerms (cross, 1 - ownChannel);

        if (simd::hasAvxFma)
            sumProductsWide (terms.data(), count, sumReal.data(), sumImag.data(), numBins);
        else
            sumProductsNarrow (terms.data(), count, sumReal.data(), sumImag.data(), numBins);

        for (int k = 0; k < numBins; ++k)
            spectrum[(size_t) k] = { sumReal[(size_t) k], sumImag[(size_t) k] };

        fft->inverse (spectrum.data(), destination);
    };

    outputOf (leftToLeft, rightToLeft, 0, leftOut);
    outputOf (rightToRight, leftToRight, 1, rightOut);
}
