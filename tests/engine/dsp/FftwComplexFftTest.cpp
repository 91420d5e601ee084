/*
 * Tests for FftwComplexFft: the forward transform is checked against a direct DFT computed in
 * double, and the inverse must return the input scaled by the size, with no 1/n normalisation. The
 * arrays are checked both aligned and shifted one point off alignment. Sizes that are not powers
 * of two must be rejected.
 */
#include "engine/dsp/FftwComplexFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

namespace
{
const double pi = std::acos (-1.0);

std::vector<std::complex<double>> directDft (const std::complex<float>* x, size_t n)
{
    // The n twiddles once; k j wraps round them.
    std::vector<std::complex<double>> twiddles (n), result (n);
    for (size_t m = 0; m < n; ++m)
        twiddles[m] = std::polar (1.0, -2.0 * pi * static_cast<double> (m) / static_cast<double> (n));

    // Example: n = 16, k = 3, j = 7 reads twiddles[21 % 16] = twiddles[5].
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
            result[k] += std::complex<double> (x[j]) * twiddles[(k * j) % n];

    return result;
}

struct FftCase
{
    const char* name;
    int size;
    /** Points by which the caller's arrays start past an aligned address: FFTW's vectorised plans
        take aligned arrays directly and others through the object's own buffers. */
    int offset;
};

// Each array holds n + 2 points, so an offset of 1 stays in bounds.
const FftCase fftCases[] = {
    { "two points", 2, 0 },
    { "sixteen points", 16, 0 },
    { "sixteen points, arrays off alignment", 16, 1 },
    { "a partition's 4096 points", 4096, 0 },
    { "4096 points, arrays off alignment", 4096, 1 },
};
} // namespace

TEST (FftwComplexFftTest, ForwardMatchesDirectDftAndInverseGivesSizeTimesTheInput)
{
    for (const auto& c : fftCases)
    {
        SCOPED_TRACE (c.name);
        const auto n = static_cast<size_t> (c.size);
        const auto offset = static_cast<size_t> (c.offset);

        // A deterministic mix of DC, a few partials and an impulse, both parts, so every bin carries energy.
        std::vector<std::complex<float>> time (n + 2);
        auto* x = time.data() + offset;
        for (size_t j = 0; j < n; ++j)
            x[j] = { static_cast<float> (0.25 + std::sin (0.7 * j) - 0.5 * std::cos (2.3 * j) + (j == 1 ? 1.0 : 0.0)),
                     static_cast<float> (std::cos (0.3 * j) + (j == 2 ? 0.5 : 0.0)) };

        FftwComplexFft fft (c.size);
        ASSERT_EQ (fft.getSize(), c.size);

        std::vector<std::complex<float>> bins (n + 2);
        auto* X = bins.data() + offset;
        fft.forward (x, X);
        const auto expected = directDft (x, n);

        for (size_t k = 0; k < n; ++k)
        {
            // The tolerance grows with the size, since each bin adds up n float products.
            ASSERT_NEAR (X[k].real(), expected[k].real(), 1.0e-5 * c.size) << "bin " << k;
            ASSERT_NEAR (X[k].imag(), expected[k].imag(), 1.0e-5 * c.size) << "bin " << k;
        }

        std::vector<std::complex<float>> back (n + 2);
        auto* y = back.data() + offset;
        fft.inverse (X, y);

        for (size_t j = 0; j < n; ++j)
        {
            // The inverse is unnormalised, so the forward then inverse round trip gives n times
            // each input point.
            ASSERT_NEAR (y[j].real(), static_cast<float> (c.size) * x[j].real(), 1.0e-4 * c.size) << "point " << j;
            ASSERT_NEAR (y[j].imag(), static_cast<float> (c.size) * x[j].imag(), 1.0e-4 * c.size) << "point " << j;
        }
    }
}

TEST (FftwComplexFftTest, RejectsSizesOtherThanPowersOfTwo)
{
    // The list includes 1, which is 2^0 but must still throw.
    for (const int size : { 0, 1, 12, -4 })
    {
        SCOPED_TRACE (testing::Message() << "size " << size);
        EXPECT_THROW (FftwComplexFft { size }, std::invalid_argument);
    }
}
