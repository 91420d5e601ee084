#include "FFTAnalyzerKiss.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
// Alpha-max-plus-beta-min magnitude estimate: |z| within -0.47 / +0.22 dB without a square root.
// The constants are single-precision values; the arithmetic is double.
constexpr double magnitudeAlpha = static_cast<double> (0.94754362f);
constexpr double magnitudeBeta = static_cast<double> (0.39248544f);

// Display scale of the bins on top of 1 / binCount.
constexpr double displayGain = 0.2;

// Half the peak of the analysis window: entry j is 18 - 18 cos (2 pi j / N).
constexpr double windowHalfPeak = 18.0;

int checkedFftSize (int fftSize)
{
    if (fftSize < 2 || fftSize > FFTAnalyzerKiss::maxFftSize || fftSize % 2 != 0)
        throw std::invalid_argument ("FFTAnalyzerKiss: the FFT size must be even and at most 16384");

    return fftSize;
}

int checkedHop (int fftSize, int overlap)
{
    if (overlap < 1 || overlap > fftSize)
        throw std::invalid_argument ("FFTAnalyzerKiss: the overlap must be between 1 and the FFT size");

    return fftSize / overlap;
}
} // namespace

FFTAnalyzerKiss::FFTAnalyzerKiss (int fftSizeToUse, int overlap)
    : fftSize (checkedFftSize (fftSizeToUse)),
      binCount (fftSize / 2 + 1),
      binScale (1.0 / binCount),
      hop (checkedHop (fftSize, overlap)),
      keep (fftSize - hop),
      writePosition (keep),
      fft (fftSize),
      window (static_cast<size_t> (fftSize)),
      windowedFrame (static_cast<size_t> (fftSize)),
      spectrum (static_cast<size_t> (binCount)),
      inputBins (static_cast<size_t> (binCount)),
      outputBins (static_cast<size_t> (binCount))
{
    for (auto& ring : inputRings)
        ring.assign (static_cast<size_t> (fftSize), 0.0);

    for (auto& sums : magnitudeSums)
        sums.assign (static_cast<size_t> (binCount), 0.0);

    // Periodic (not symmetric) Hann: shifted copies one hop apart sum to a constant.
    const auto twoPi = 2.0 * std::acos (-1.0);

    for (int j = 0; j < fftSize; ++j)
        window[static_cast<size_t> (j)] = windowHalfPeak - windowHalfPeak * std::cos (twoPi * j / fftSize);
}

//==============================================================================
void FFTAnalyzerKiss::setSampleRate (double sampleRate) noexcept
{
    // Bin k of an N-point transform is centred on k * fs / N; the last bin sits at Nyquist.
    const auto binWidthHz = sampleRate / fftSize;

    for (int k = 0; k < binCount; ++k)
    {
        inputBins[static_cast<size_t> (k)].frequency.store (k * binWidthHz, std::memory_order_relaxed);
        outputBins[static_cast<size_t> (k)].frequency.store (k * binWidthHz, std::memory_order_relaxed);
    }

    clearHistory();
    writePosition = keep;
}

void FFTAnalyzerKiss::clear() noexcept
{
    clearPending.store (true, std::memory_order_release);
}

//==============================================================================
void FFTAnalyzerKiss::pushSamples (double x0, double x1, double x2, double x3) noexcept
{
    carryOutPendingClear();
    write (x0, x1, x2, x3);
}

void FFTAnalyzerKiss::pushBlock (const BlockInput& input, int numSamples, bool active) noexcept
{
    if (! active)
        return;

    carryOutPendingClear();

    for (int j = 0; j < numSamples; ++j)
    {
        // The sums are formed in single precision, like the rest of the signal path.
        const auto left = input.sideChainLeft != nullptr ? input.dryLeft[j] + input.sideChainLeft[j] : input.dryLeft[j];
        const auto right = input.sideChainRight != nullptr ? input.dryRight[j] + input.sideChainRight[j] : input.dryRight[j];

        write (left, right, input.outputLeft[j], input.outputRight[j]);
    }
}

//==============================================================================
void FFTAnalyzerKiss::carryOutPendingClear() noexcept
{
    // The cheap relaxed load keeps the per-sample cost at one predictable branch.
    if (clearPending.load (std::memory_order_relaxed) && clearPending.exchange (false, std::memory_order_acquire))
        clearHistory();
}

void FFTAnalyzerKiss::write (double x0, double x1, double x2, double x3) noexcept
{
    const auto i = static_cast<size_t> (writePosition);
    inputRings[0][i] = x0;
    inputRings[1][i] = x1;
    inputRings[2][i] = x2;
    inputRings[3][i] = x3;

    if (++writePosition == fftSize)
    {
        writePosition = keep;
        processFrame();
    }
}

void FFTAnalyzerKiss::processFrame() noexcept
{
    for (auto& sums : magnitudeSums)
        std::fill (sums.begin(), sums.end(), 0.0);

    for (int c = 0; c < numChannels; ++c)
    {
        auto& ring = inputRings[static_cast<size_t> (c)];

        for (size_t j = 0; j < windowedFrame.size(); ++j)
            windowedFrame[j] = static_cast<float> (ring[j] * window[j]);

        fft.forward (windowedFrame.data(), spectrum.data());

        // Left and right add as magnitudes, not as complex values.
        auto& sums = magnitudeSums[static_cast<size_t> (c / 2)];

        for (size_t k = 0; k < spectrum.size(); ++k)
        {
            const auto a = std::abs (static_cast<double> (spectrum[k].real()));
            const auto b = std::abs (static_cast<double> (spectrum[k].imag()));
            sums[k] += magnitudeAlpha * std::max (a, b) + magnitudeBeta * std::min (a, b);
        }

        std::copy (ring.begin() + hop, ring.end(), ring.begin());
    }

    const auto scale = binScale * displayGain;
    bool changed = false;

    for (size_t k = 0; k < static_cast<size_t> (binCount); ++k)
    {
        const auto in = magnitudeSums[0][k] * scale;
        const auto out = magnitudeSums[1][k] * scale;
        changed = changed || in != inputBins[k].magnitude.load (std::memory_order_relaxed)
                  || out != outputBins[k].magnitude.load (std::memory_order_relaxed);
        inputBins[k].magnitude.store (in, std::memory_order_relaxed);
        outputBins[k].magnitude.store (out, std::memory_order_relaxed);
    }

    // Silence keeps delivering the same spectrum: the view need not hear of it.
    if (changed)
        frameCount.fetch_add (1, std::memory_order_release);
}

void FFTAnalyzerKiss::clearHistory() noexcept
{
    for (auto& ring : inputRings)
        std::fill (ring.begin(), ring.end(), 0.0);

    for (int k = 0; k < binCount; ++k)
    {
        inputBins[static_cast<size_t> (k)].magnitude.store (0.0, std::memory_order_relaxed);
        outputBins[static_cast<size_t> (k)].magnitude.store (0.0, std::memory_order_relaxed);
    }
    frameCount.fetch_add (1, std::memory_order_release);
}
