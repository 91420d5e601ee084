/*
 * Checks the KissFFT-based real transform against a double-precision direct DFT for power-of-two
 * and mixed-radix sizes, with no scaling of the output. A second test requires construction to
 * throw std::invalid_argument for sizes it cannot take: 0, 1, an odd size and a negative one.
 */
#include "engine/dsp/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

namespace
{
const double pi = std::acos (-1.0);

// Computes only bins 0 to n/2, which a real input fully determines; for 30 points that is 16 bins.
std::vector<std::complex<double>> directDft (const std::vector<float>& x)
{
    const auto n = x.size();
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
};

// Powers of two and mixed radices (12 = 4 * 3, 30 = 2 * 3 * 5) take different KissFFT paths.
const FftCase fftCases[] = {
    { "two points", 2 },
    { "eight points", 8 },
    { "sixteen points", 16 },
    { "twelve points", 12 },
    { "thirty points", 30 },
};
} // namespace

TEST (RealFftTest, ForwardMatchesDirectDftWithoutNormalisation)
{
    for (const auto& c : fftCases)
    {
        SCOPED_TRACE (c.name);

        // A deterministic mix of DC, a few partials and an impulse, so every bin carries energy.
        std::vector<float> x (static_cast<size_t> (c.size));
        for (size_t j = 0; j < x.size(); ++j)
            x[j] = static_cast<float> (0.25 + std::sin (0.7 * j) - 0.5 * std::cos (2.3 * j) + (j == 1 ? 1.0 : 0.0));

        RealFft fft (c.size);
        ASSERT_EQ (fft.getSize(), c.size);

        // Sized for the n/2 + 1 bins the reference computes.
        std::vector<std::complex<float>> actual (x.size() / 2 + 1);
        fft.forward (x.data(), actual.data());
        const auto expected = directDft (x);

        for (size_t k = 0; k < expected.size(); ++k)
        {
            SCOPED_TRACE (testing::Message() << "bin " << k);
            // The tolerance grows by 1e-5 per point, so 3e-4 for 30 points.
            EXPECT_NEAR (actual[k].real(), expected[k].real(), 1.0e-5 * c.size);
            EXPECT_NEAR (actual[k].imag(), expected[k].imag(), 1.0e-5 * c.size);
        }
    }
}

TEST (RealFftTest, RejectsSizesTheRealTransformCannotTake)
{
    for (const int size : { 0, 1, 7, -4 })
    {
        SCOPED_TRACE (testing::Message() << "size " << size);
        // The braced temporary puts only the constructor under test.
        EXPECT_THROW (RealFft { size }, std::invalid_argument);
    }
}
