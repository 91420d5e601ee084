#pragma once

#include <cmath>
#include <complex>
#include <vector>

/** Steady-state response of a stereo block processor to sines, measured from the output's
    fundamental (complex amplitude relative to a unit-amplitude, zero-phase input). */
namespace sine_response
{
constexpr double pi = 3.141592653589793;
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 512;

/** Display scale (6 dB per doubling) to dB. */
inline double displayToDb (double displayDb) { return displayDb * 20.0 * std::log10 (2.0) / 6.0; }

struct StereoPhasors
{
    std::complex<double> left, right;
};

inline std::complex<double> phasorAt (const std::vector<float>& x, int from, int length, double hz)
{
    std::complex<double> sum;
    for (int i = from; i < from + length; ++i)
        sum += (double) x[(size_t) i] * std::polar (1.0, -2.0 * pi * hz * (double) i / sampleRate);
    return 2.0 * sum / (double) length;
}

/** Feeds leftGain * sin and rightGain * sin through process (float* l, float* r, int n) in blocks. */
template <typename Process>
StereoPhasors measure (Process&& process, double hz, double leftGain, double rightGain)
{
    const int settle = (int) sampleRate, length = (int) sampleRate / 2;
    std::vector<float> left ((size_t) (settle + length)), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double s = std::sin (2.0 * pi * hz * (double) i / sampleRate);
        left[i] = (float) (leftGain * s);
        right[i] = (float) (rightGain * s);
    }
    for (size_t i = 0; i < left.size(); i += blockSize)
        process (left.data() + i, right.data() + i, (int) std::min ((size_t) blockSize, left.size() - i));

    // sin has phase -pi/2; report relative to it.
    const auto ref = std::polar (1.0, -pi / 2.0);
    return { phasorAt (left, settle, length, hz) / ref, phasorAt (right, settle, length, hz) / ref };
}

inline double toDb (std::complex<double> h) { return 20.0 * std::log10 (std::max (std::abs (h), 1.0e-12)); }
} // namespace sine_response
