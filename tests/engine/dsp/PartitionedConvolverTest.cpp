/*
 * Checks PartitionedConvolver against direct convolution of noise through a 2 x 2 filter matrix.
 * Filters of 150 taps are split into three 64-sample partitions, transformed with a 128-point
 * complex FFT into a Filter, and handed over with offer. process then filters the left and right
 * buffers in place, and the output must be the direct result one partition late. The second test
 * offers a full matrix mid-stream after a filter used on both channels, and requires takeRetired
 * to hand back the old filter.
 */
#include "engine/dsp/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Three partitions of 64 give 192 taps of room for the 150-tap filters.
constexpr int partitionSize = 64, numPartitions = 3, length = 150;

std::vector<float> noise (int n, unsigned seed)
{
    // Fixed seeds make each noise signal repeat from run to run.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = d (generator);
    return x;
}

/** The 2 x 2 matrix by direct convolution: out[c] = sum over inputs of input * filter to c. */
std::array<std::vector<float>, 2> direct (const std::vector<float>& left, const std::vector<float>& right,
                                          const std::array<const std::vector<float>*, 4>& h)
{
    std::array<std::vector<float>, 2> out { std::vector<float> (left.size()), std::vector<float> (left.size()) };
    for (size_t n = 0; n < left.size(); ++n)
        for (size_t j = 0; j < (size_t) length && j <= n; ++j)
        {
            // A null path contributes zero, which is how the diagonal cases leave out the cross
            // terms.
            const auto tap = [&] (int path) { return h[(size_t) path] != nullptr ? (*h[(size_t) path])[j] : 0.0f; };
            // out[0] takes h[0] from left and h[1] from right; out[1] takes h[2] from left and
            // h[3] from right.
            out[0][n] += tap (0) * left[n - j] + tap (1) * right[n - j];
            out[1][n] += tap (2) * left[n - j] + tap (3) * right[n - j];
        }
    return out;
}

struct MatrixCase
{
    const char* name;
    bool sameOnBoth; ///< the right channel takes the left's filter
    bool cross;      ///< each channel takes from the other too
};

const MatrixCase matrixCases[] = {
    { "the same filter on both channels", true, false },
    { "each channel its own filter", false, false },
    { "a full matrix", false, true },
};
} // namespace

TEST (PartitionedConvolverTest, EveryMatrixGivesTheDirectConvolutionOnePartitionLate)
{
    const auto ll = noise (length, 1), rl = noise (length, 2), lr = noise (length, 3), rr = noise (length, 4);
    const auto left = noise (4000, 5), right = noise (4000, 6);

    for (const auto& c : matrixCases)
    {
        SCOPED_TRACE (c.name);
        // Without cross, paths 1 and 2 are null and only the diagonal filters are set; with
        // sameOnBoth, the right output uses ll too.
        const std::array<const std::vector<float>*, 4> h { &ll, c.cross ? &rl : nullptr, c.cross ? &lr : nullptr, c.sameOnBoth ? &ll : &rr };
        const auto expected = direct (left, right, h);

        PartitionedConvolver convolver;
        convolver.prepare (partitionSize, numPartitions, 2);
        // The FFT is twice the partition size, 128 points.
        FftwComplexFft fft (2 * partitionSize);
        PartitionedConvolver::Filter filter;
        filter.resize (partitionSize, numPartitions);
        filter.set (fft, h[0]->data(), c.cross ? h[1]->data() : nullptr, c.cross ? h[2]->data() : nullptr, h[3]->data(), length);
        ASSERT_TRUE (convolver.offer (&filter));

        auto outLeft = left, outRight = right;
        // Blocks of 100 are not a multiple of 64, so block edges fall inside partitions.
        for (size_t start = 0; start < outLeft.size(); start += 100) // blocks across the partitions
            convolver.process (outLeft.data() + start, outRight.data() + start, (int) std::min<size_t> (100, outLeft.size() - start));

        // The first 64 output samples are skipped, since they come before the one-partition delay.
        for (size_t n = partitionSize; n < outLeft.size(); ++n)
        {
            ASSERT_NEAR (outLeft[n], expected[0][n - partitionSize], 1.0e-4f) << "left, sample " << n;
            ASSERT_NEAR (outRight[n], expected[1][n - partitionSize], 1.0e-4f) << "right, sample " << n;
        }
    }
}

TEST (PartitionedConvolverTest, AMatrixTakingOverFromOneFilterForBothRunsOnTheWholeHistory)
{
    // The stereo filter needs no mirrored spectra; the matrix after it needs them for every
    // partition of the past, which the convolver kept no longer.
    const auto ll = noise (length, 1), rl = noise (length, 2), lr = noise (length, 3), rr = noise (length, 4);
    const auto left = noise (6000, 5), right = noise (6000, 6);
    const auto expected = direct (left, right, { &ll, &rl, &lr, &rr });

    PartitionedConvolver convolver;
    convolver.prepare (partitionSize, numPartitions, 1);
    FftwComplexFft fft (2 * partitionSize);
    std::array<PartitionedConvolver::Filter, 2> filters;
    for (auto& f : filters)
        f.resize (partitionSize, numPartitions);
    filters[0].set (fft, ll.data(), nullptr, nullptr, ll.data(), length);
    filters[1].set (fft, ll.data(), rl.data(), lr.data(), rr.data(), length);
    ASSERT_TRUE (convolver.offer (&filters[0]));

    auto outLeft = left, outRight = right;
    // 2000 samples put the change inside the partition covering samples 1984 to 2047, hence the
    // check starting at 2048 + 64.
    convolver.process (outLeft.data(), outRight.data(), 2000);
    ASSERT_TRUE (convolver.offer (&filters[1]));
    convolver.process (outLeft.data() + 2000, outRight.data() + 2000, 4000);
    // The replaced filter comes back from takeRetired after the process call that follows the
    // offer.
    EXPECT_EQ (convolver.takeRetired(), &filters[0]);

    // The partition under way at the change crossfades; from the next one on, the matrix alone.
    for (size_t n = 2048 + partitionSize; n < outLeft.size(); ++n)
    {
        ASSERT_NEAR (outLeft[n], expected[0][n - partitionSize], 1.0e-4f) << "left, sample " << n;
        ASSERT_NEAR (outRight[n], expected[1][n - partitionSize], 1.0e-4f) << "right, sample " << n;
    }
}
