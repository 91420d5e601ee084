/*
 * Checks the FFTW-based real transform against a double-precision direct DFT on sizes from 2 to
 * 2048. In some cases the caller's time and bin arrays sit at the start of their vectors, in
 * others they are shifted off it. The inverse must then return the input scaled by the size. A
 * second test requires construction to throw for a set of unusable sizes, each case running under
 * a trace that names it.
 */
#include "engine/dsp/FftwRealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

namespace
{
const double pi = std::acos (-1.0);

// Sums n terms for each of the n/2 + 1 bins a real input determines, in double precision; the
// 2048-point case costs 1025 times 2048 products.
std::vector<std::complex<double>> directDft (const float* x, size_t n)
{
    std::vector<std::complex<double>> result (n / 2 + 1);

    for (size_t k = 0; k < result.size(); ++k)
        for (size_t j = 0; j < n; ++j)
            result[k] += static_cast<double> (x[j]) * std::polar (1.0, -2.0 * pi * static_cast<double> (k * j) / static_cast<double> (n));

    return result;
}

struct FftCase
{
    const char* name;
    int size;
    /** Floats by which the caller's arrays start past an aligned address: FFTW's vectorised plans
        take aligned arrays directly and others through the object's own buffers. */
    int offset;
};

const FftCase fftCases[] = {
    { "two points", 2, 0 },
    { "sixteen points", 16, 0 },
    { "sixteen points, arrays off alignment", 16, 1 },
    { "a partition's 2048 points", 2048, 0 },
    { "2048 points, arrays off alignment", 2048, 3 },
};
} // namespace

TEST (FftwRealFftTest, ForwardMatchesDirectDftAndInverseGivesSizeTimesTheInput)
{
    for (const auto& c : fftCases)
    {
        SCOPED_TRACE (c.name);
        const auto n = static_cast<size_t> (c.size);
        const auto offset = static_cast<size_t> (c.offset);

        // A deterministic mix of DC, a few partials and an impulse, so every bin carries energy.
        std::vector<float> time (n + 4);
        float* x = time.data() + offset;
        for (size_t j = 0; j < n; ++j)
            x[j] = static_cast<float> (0.25 + std::sin (0.7 * j) - 0.5 * std::cos (2.3 * j) + (j == 1 ? 1.0 : 0.0));

        FftwRealFft fft (c.size);
        ASSERT_EQ (fft.getSize(), c.size);

        std::vector<std::complex<float>> bins (n / 2 + 2);
        // Moving the bins one complex element along puts them off the vector's start, so the
        // shifted cases move the output as well as the input.
        auto* X = bins.data() + (c.offset > 0 ? 1 : 0);
        fft.forward (x, X);
        const auto expected = directDft (x, n);

        for (size_t k = 0; k < expected.size(); ++k)
        {
            SCOPED_TRACE (testing::Message() << "bin " << k);
            // The tolerance grows with size at 1e-5 per point, 0.02 for 2048 points, since each
            // bin sums that many rounded products.
            ASSERT_NEAR (X[k].real(), expected[k].real(), 1.0e-5 * c.size);
            ASSERT_NEAR (X[k].imag(), expected[k].imag(), 1.0e-5 * c.size);
        }

        std::vector<float> back (n + 4);
        float* y = back.data() + offset;
        // The inverse is unnormalised, so the 16-point case must return 16 times each input
        // sample.
        fft.inverse (X, y);

        for (size_t j = 0; j < n; ++j)
            ASSERT_NEAR (y[j], static_cast<float> (c.size) * x[j], 1.0e-4 * c.size) << "sample " << j;
    }
}

TEST (FftwRealFftTest, RejectsSizesOtherThanPowersOfTwo)
{
    for (const int size : { 0, 1, 12, -4 })
    {
        SCOPED_TRACE (testing::Message() << "size " << size);
        // The braced temporary makes the constructor the only call under test.
        EXPECT_THROW (FftwRealFft { size }, std::invalid_argument);
    }
}
