#include "PartitionedConvolver.h"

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

void PartitionedConvolver::Filter::set (const RealFft& fft, const float* leftToLeftResponse, const float* rightToLeftResponse,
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

void PartitionedConvolver::Filter::transform (const RealFft& fft, const float* response, int length, int which)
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
    fft = std::make_unique<RealFft> (2 * size);

    for (int ch = 0; ch < 2; ++ch)
    {
        input[ch].assign ((size_t) (2 * size), 0.0f);
        output[ch].assign ((size_t) size, 0.0f);
        historyReal[ch].assign ((size_t) (numPartitions * numBins), 0.0f);
        historyImag[ch].assign ((size_t) (numPartitions * numBins), 0.0f);
    }

    sumReal.assign ((size_t) numBins, 0.0f);
    sumImag.assign ((size_t) numBins, 0.0f);
    spectrum.assign ((size_t) numBins, {});

    for (auto* buffer : { &timeScratch, &fadeLeft, &fadeRight, &newLeft, &newRight })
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
    for (int j = 0; j < n; ++j)
    {
        const auto at = (size_t) position;
        const auto inLeft = left[j];
        const auto inRight = right[j];
        left[j] = output[0][at];
        right[j] = output[1][at];
        input[0][at + (size_t) partitionSize] = inLeft;
        input[1][at + (size_t) partitionSize] = inRight;

        if (++position == partitionSize)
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

    convolve (*current, newLeft.data(), newRight.data());

    if (previous == nullptr)
    {
        std::copy (newLeft.begin(), newLeft.begin() + partitionSize, output[0].begin());
        std::copy (newRight.begin(), newRight.begin() + partitionSize, output[1].begin());
        return;
    }

    convolve (*previous, fadeLeft.data(), fadeRight.data());
    const auto total = (float) (fadePartitions * partitionSize);

    for (int j = 0; j < partitionSize; ++j)
    {
        // An S curve from the old filter to the new; the two gains sum to one.
        const auto p = (float) (fadeDone * partitionSize + j + 1) / total;
        const auto amount = p * p * (3.0f - 2.0f * p);
        output[0][(size_t) j] = fadeLeft[(size_t) j] + amount * (newLeft[(size_t) j] - fadeLeft[(size_t) j]);
        output[1][(size_t) j] = fadeRight[(size_t) j] + amount * (newRight[(size_t) j] - fadeRight[(size_t) j]);
    }

    if (++fadeDone >= fadePartitions)
        retired = std::exchange (previous, nullptr);
}

void PartitionedConvolver::convolve (const Filter& filter, float* leftOut, float* rightOut) noexcept
{
    const auto accumulate = [this, &filter] (int which, int channel)
    {
        auto* sr = sumReal.data();
        auto* si = sumImag.data();

        for (int p = 0; p < numPartitions; ++p)
        {
            const auto slot = (size_t) (((newest - p + numPartitions) % numPartitions) * numBins);
            const auto* xr = historyReal[channel].data() + slot;
            const auto* xi = historyImag[channel].data() + slot;
            const auto* hr = filter.real[which].data() + (size_t) (p * numBins);
            const auto* hi = filter.imag[which].data() + (size_t) (p * numBins);

            for (int k = 0; k < numBins; ++k)
            {
                sr[k] += hr[k] * xr[k] - hi[k] * xi[k];
                si[k] += hr[k] * xi[k] + hi[k] * xr[k];
            }
        }
    };

    const auto outputOf = [&] (int own, int cross, int ownChannel, float* destination)
    {
        std::fill (sumReal.begin(), sumReal.end(), 0.0f);
        std::fill (sumImag.begin(), sumImag.end(), 0.0f);
        accumulate (own, ownChannel);

        if (filter.hasCross)
            accumulate (cross, 1 - ownChannel);

        for (int k = 0; k < numBins; ++k)
            spectrum[(size_t) k] = { sumReal[(size_t) k], sumImag[(size_t) k] };

        fft->inverse (spectrum.data(), timeScratch.data());
        std::copy (timeScratch.begin() + partitionSize, timeScratch.end(), destination);
    };

    outputOf (leftToLeft, rightToLeft, 0, leftOut);
    outputOf (rightToRight, leftToRight, 1, rightOut);
}
