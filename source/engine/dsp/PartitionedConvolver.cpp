/*
 * Runs a stereo pair through a 2 x 2 FIR matrix by packing left and right into one complex signal
 * and convolving it partition by partition. Filter::set turns four impulse responses into
 * per-partition spectra P and Q. process() gathers input a partition at a time and hands each full
 * partition to runPartition(), which transforms it into the history ring and calls convolve() for
 * the current filter and, during a crossfade, the previous one. offer() and takeRetired() pass
 * filters in and out; a new filter cannot be offered until the retired one has been taken back.
 */
#include "PartitionedConvolver.h"

#include "SimdTargets.h"
#include "SwitchFade.h"

#include <algorithm>
#include <cassert>
#include <cstring>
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

/** sum = the sum over the terms of h * x, split complex spectra of n bins (a multiple of the
    lanes), the lanes of V at a time: the sums stay in registers over all the terms, which is
    nearly all of the convolution's arithmetic. */
template <typename V>
__attribute__ ((always_inline)) inline void sumProducts (const PartitionedConvolver::Term* terms, int count, float* sr, float* si,
                                                          int n) noexcept
{
    // Four or eight lanes; numBins is a power of two of at least 32, so n always splits into whole
    // groups.
    constexpr int lanes = (int) (sizeof (V) / sizeof (float));

    for (int k = 0; k < n; k += lanes)
    {
        V real {}, imag {}, hr, hi, xr, xi;
        for (int t = 0; t < count; ++t)
        {
            const auto& term = terms[t];
            std::memcpy (&hr, term.hr + k, sizeof (V));
            std::memcpy (&hi, term.hi + k, sizeof (V));
            std::memcpy (&xr, term.xr + k, sizeof (V));
            std::memcpy (&xi, term.xi + k, sizeof (V));
            // Complex multiply-accumulate of h and x, in split form.
            real += hr * xr - hi * xi;
            imag += hr * xi + hi * xr;
        }
        std::memcpy (sr + k, &real, sizeof (V));
        std::memcpy (si + k, &imag, sizeof (V));
    }
}

typedef float FourLanes __attribute__ ((vector_size (16)));
typedef float EightLanes __attribute__ ((vector_size (32)));

void sumProductsNarrow (const PartitionedConvolver::Term* terms, int count, float* sr, float* si, int n) noexcept
{
    sumProducts<FourLanes> (terms, count, sr, si, n);
}

/** Where the processor has eight lanes. */
VYR_AVX_FMA void sumProductsWide (const PartitionedConvolver::Term* terms, int count, float* sr, float* si, int n) noexcept
{
    sumProducts<EightLanes> (terms, count, sr, si, n);
}
} // namespace

//==============================================================================
void PartitionedConvolver::Filter::resize (int size, int partitions)
{
    partitionSize = size;
    numPartitions = partitions;
    // Twice the partition size, so each partition's response is zero-padded for overlap-save.
    numBins = 2 * size;

    for (auto* parts : { &directReal, &directImag, &mirrorReal, &mirrorImag })
        parts->assign ((size_t) (numPartitions * numBins), 0.0f);

    timeScratch.assign ((size_t) numBins, {});
    for (auto& spectrum : spectra)
        spectrum.assign ((size_t) numBins, {});
}

void PartitionedConvolver::Filter::set (const FftwComplexFft& fft, const float* leftToLeftResponse, const float* rightToLeftResponse,
                                        const float* leftToRightResponse, const float* rightToRightResponse, int length)
{
    assert (fft.getSize() == numBins && length <= numPartitions * partitionSize);

    const float* responses[4] { leftToLeftResponse, rightToLeftResponse, leftToRightResponse, rightToRightResponse };
    // The inverse transform's factor of 2 * partitionSize is taken out here, once per filter.
    const auto scale = 0.5f / (float) numBins;
    const std::complex<float> i (0.0f, 1.0f);
    mirrored = false;

    for (int p = 0; p < numPartitions; ++p)
    {
        const auto start = p * partitionSize;
        // Partitions past the end of the response get count 0 and become all zero; e.g. length
        // 1000 with four partitions of 256 gives 232 taps in the last one.
        const auto count = std::clamp (length - start, 0, partitionSize);

        for (int which = 0; which < 4; ++which)
        {
            // Only the first partitionSize points are ever filled, so the second half stays as
            // zero padding.
            std::fill (timeScratch.begin(), timeScratch.end(), std::complex<float>());
            if (responses[which] != nullptr)
                std::copy (responses[which] + start, responses[which] + start + count, timeScratch.begin());
            fft.forward (timeScratch.data(), spectra[which].data());
        }

        for (int k = 0; k < numBins; ++k)
        {
            const auto ll = spectra[leftToLeft][(size_t) k], rl = spectra[rightToLeft][(size_t) k];
            const auto lr = spectra[leftToRight][(size_t) k], rr = spectra[rightToRight][(size_t) k];
            // With z = l + i r, the output pair's spectrum works out to ((LL + RR + i(LR - RL)) Z
            // + (LL - RR + i(LR + RL)) M) / 2, and scale folds in that 1/2 with the inverse's
            // 1/numBins.
            const auto direct = scale * (ll + rr + i * (lr - rl));
            const auto mirror = scale * (ll - rr + i * (lr + rl));
            const auto at = (size_t) (p * numBins + k);
            directReal[at] = direct.real();
            directImag[at] = direct.imag();
            mirrorReal[at] = mirror.real();
            mirrorImag[at] = mirror.imag();
            // Any bin that is not exactly zero makes the filter need the mirror terms.
            mirrored = mirrored || mirror != std::complex<float>();
        }
    }
}

//==============================================================================
void PartitionedConvolver::prepare (int size, int partitions, int fade)
{
    // A power of two from 16 up: the bins come in whole groups of eight lanes.
    assert (size >= 16 && (size & (size - 1)) == 0 && partitions >= 1);
    partitionSize = size;
    numPartitions = partitions;
    numBins = 2 * size;
    fadePartitions = std::max (fade, 1);
    fft = std::make_unique<FftwComplexFft> (numBins);

    for (auto* frame : { &input, &output, &fadeOutput, &spectrum })
        frame->assign ((size_t) numBins, {});
    for (auto* parts : { &historyReal, &historyImag, &mirrorReal, &mirrorImag })
        parts->assign ((size_t) (numPartitions * numBins), 0.0f);

    terms.resize ((size_t) (2 * numPartitions));
    sumReal.assign ((size_t) numBins, 0.0f);
    sumImag.assign ((size_t) numBins, 0.0f);

    // Filters offered before this call are dropped and never returned by takeRetired().
    current = previous = retired = nullptr;
    reset();
}

void PartitionedConvolver::reset() noexcept
{
    std::fill (input.begin(), input.end(), std::complex<float>());
    std::fill (output.begin(), output.end(), std::complex<float>());
    for (auto* parts : { &historyReal, &historyImag, &mirrorReal, &mirrorImag })
        std::fill (parts->begin(), parts->end(), 0.0f);

    position = 0;
    newest = 0;
    // All-zero mirrors already match the all-zero history.
    mirrorsKept = true; // all zero, as the history
}

bool PartitionedConvolver::offer (const Filter* filter) noexcept
{
    // A crossfade uses the only free slot, and a retired filter must be taken back before another
    // can start fading.
    if (filter == nullptr || previous != nullptr || retired != nullptr)
        return false;

    assert (filter->partitionSize == partitionSize && filter->numPartitions == numPartitions);

    // A filter that needs the mirrors finds them for the whole history.
    if (filter->mirrored && ! mirrorsKept)
    {
        for (int slot = 0; slot < numPartitions; ++slot)
            mirrorSlot (slot);
        mirrorsKept = true;
    }

    // The first filter takes over at once, with no crossfade.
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
        // New input goes into the second half of the frame, and the output read from the same
        // position comes from the previous partition, so the signal is one partition late.
        auto* in = input.data() + partitionSize + position;
        const auto* out = output.data() + partitionSize + position;

        for (int j = 0; j < count; ++j)
        {
            // Each input sample is read before its output overwrites it; with equal pointers the
            // right output is written last and wins.
            in[j] = { left[j], right[j] };
            left[j] = out[j].real();
            right[j] = out[j].imag();
        }

        left += count;
        right += count;
        n -= count;

        // Only a full partition is transformed, so blocks of any size give the same output.
        if ((position += count) == partitionSize)
        {
            runPartition();
            position = 0;
        }
    }
}

void PartitionedConvolver::mirrorSlot (int slot) noexcept
{
    // M[k] = conj(Z[N - k]), with bin 0 mapping to itself; with 32 bins, M[1] = conj(Z[31]).
    const auto at = (size_t) (slot * numBins);
    const auto* zr = historyReal.data() + at;
    const auto* zi = historyImag.data() + at;
    auto* mr = mirrorReal.data() + at;
    auto* mi = mirrorImag.data() + at;

    mr[0] = zr[0];
    mi[0] = -zi[0];
    for (int k = 1; k < numBins; ++k)
    {
        mr[k] = zr[numBins - k];
        mi[k] = -zi[numBins - k];
    }
}

void PartitionedConvolver::runPartition() noexcept
{
    // The ring advances first, so the oldest slot is the one overwritten.
    newest = (newest + 1) % numPartitions;
    const auto slot = (size_t) (newest * numBins);

    // The frame holds the previous partition and the one just gathered.
    fft->forward (input.data(), spectrum.data());
    for (int k = 0; k < numBins; ++k)
    {
        historyReal[slot + (size_t) k] = spectrum[(size_t) k].real();
        historyImag[slot + (size_t) k] = spectrum[(size_t) k].imag();
    }

    // The mirrors are kept up only while a filter takes them.
    if ((current != nullptr && current->mirrored) || (previous != nullptr && previous->mirrored))
        mirrorSlot (newest);
    else
        mirrorsKept = false;

    // Overlap-save: the partition just gathered is the older half of the next frame.
    std::copy (input.begin() + partitionSize, input.end(), input.begin());

    // The history is still kept with no filter, so the first filter offered starts with the whole
    // past in place.
    if (current == nullptr)
        return;

    convolve (*current, output.data());

    if (previous == nullptr)
        return;

    convolve (*previous, fadeOutput.data());
    // With 4 fade partitions of 256 samples, p runs from 1/1024 up to exactly 1 on the last sample
    // of the fade.
    const auto total = (float) (fadePartitions * partitionSize);

    for (int j = 0; j < partitionSize; ++j)
    {
        // An S curve from the old filter to the new; the two gains sum to one.
        const auto p = (float) (fadeDone * partitionSize + j + 1) / total;
        const auto amount = SwitchFade::shape (p);
        const auto from = fadeOutput[(size_t) (partitionSize + j)];
        auto& to = output[(size_t) (partitionSize + j)];
        // This equals (1 - amount) * old + amount * new.
        to = from + amount * (to - from);
    }

    // The filter waits in retired so the owner can take it back and reuse it.
    if (++fadeDone >= fadePartitions)
        retired = std::exchange (previous, nullptr);
}

void PartitionedConvolver::convolve (const Filter& filter, std::complex<float>* frame) noexcept
{
    // Each partition of the filter times the input spectrum as many partitions old.
    auto count = 0;
    for (int p = 0; p < numPartitions; ++p)
    {
        // The slot p partitions old; e.g. with newest 1, p 2 and 4 slots, (1 - 2 + 4) % 4 = 3.
        const auto slot = (size_t) (((newest - p + numPartitions) % numPartitions) * numBins);
        const auto at = (size_t) (p * numBins);
        terms[(size_t) count++] = { filter.directReal.data() + at, filter.directImag.data() + at, historyReal.data() + slot,
                                    historyImag.data() + slot };
        // terms holds 2 * numPartitions entries, enough for a direct and a mirror term per
        // partition.
        if (filter.mirrored)
            terms[(size_t) count++] = { filter.mirrorReal.data() + at, filter.mirrorImag.data() + at, mirrorReal.data() + slot,
                                        mirrorImag.data() + slot };
    }

    // The wide version runs only where the processor reports AVX and FMA.
    if (simd::hasAvxFma)
        sumProductsWide (terms.data(), count, sumReal.data(), sumImag.data(), numBins);
    else
        sumProductsNarrow (terms.data(), count, sumReal.data(), sumImag.data(), numBins);

    // The forward spectrum has already been copied into the history, so this buffer is free to
    // reuse.
    for (int k = 0; k < numBins; ++k)
        spectrum[(size_t) k] = { sumReal[(size_t) k], sumImag[(size_t) k] };

    // The first half of the frame carries circular wrap-around and is ignored; only the second
    // half is read as output.
    fft->inverse (spectrum.data(), frame);
}
