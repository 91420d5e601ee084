#pragma once

#include "RealFft.h"
#include "SpectrumBin.h"

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

/** The spectrum analyser: a windowed, overlapping real FFT of four signals, reduced to two spectra.

    Channels 0 and 1 are the left and right signal before the equalizer, channels 2 and 3 the left
    and right signal after it. Every hop (fftSize / overlap samples) the latest fftSize samples of
    each channel are weighted with a periodic Hann window, transformed, and the magnitudes of left
    and right are summed into the input and output bins.

    Everything is allocated by the constructor: the transform length does not depend on the sample
    rate, so setSampleRate() only relabels the bins and restarts the history, and the whole feeding
    path is allocation-free. Windowing and magnitude sums run in double, the transform in float.

    Threading: construct on the message thread; setSampleRate(), pushSamples() and pushBlock() on
    the audio thread; clear() on any thread; the bins are read by the spectrum view while the audio
    thread writes them (see SpectrumBin).
*/
class FFTAnalyzerKiss
{
public:
    static constexpr int numChannels = 4;
    static constexpr int maxFftSize = 16384;

    /** The signals of one block in the engine's metering stage. The side-chain pointers may be
        null; the left and right pointers may be equal (mono). */
    struct BlockInput
    {
        const float* dryLeft = nullptr;
        const float* dryRight = nullptr;
        const float* sideChainLeft = nullptr;
        const float* sideChainRight = nullptr;
        const float* outputLeft = nullptr;
        const float* outputRight = nullptr;
    };

    /** Allocates all buffers and the transform state for fftSize points (even, 2 to maxFftSize;
        throws std::invalid_argument otherwise) with a new frame every fftSize / overlap samples
        (overlap 1 to fftSize). Not real-time safe. Bin frequencies stay 0 until setSampleRate(). */
    explicit FFTAnalyzerKiss (int fftSize = 8192, int overlap = 2);

    FFTAnalyzerKiss (const FFTAnalyzerKiss&) = delete;
    FFTAnalyzerKiss& operator= (const FFTAnalyzerKiss&) = delete;

    //==============================================================================
    /** Labels the bins for sampleRate (Hz, > 0) and forgets history and magnitudes; the first frame
        follows after one hop, with silence in its older part. Allocation-free; audio thread. */
    void setSampleRate (double sampleRate) noexcept;

    /** Requests that the history and the magnitudes be forgotten. Safe from any thread: the audio
        thread carries it out before it feeds its next sample. Bin frequencies, display levels and
        the frame timing are kept. */
    void clear() noexcept;

    //==============================================================================
    /** Feeds one sample of each channel, in channel order; analyses a frame when a hop is complete.
        Audio thread. */
    void pushSamples (double x0, double x1, double x2, double x3) noexcept;

    /** Feeds numSamples samples of a block: channel 0 is dryLeft plus sideChainLeft (dryLeft alone
        when that pointer is null), channel 1 likewise on the right, channels 2 and 3 are the output.
        Does nothing unless active (the engine passes "editor showing and spectrum on"). Audio thread. */
    void pushBlock (const BlockInput& input, int numSamples, bool active) noexcept;

    //==============================================================================
    [[nodiscard]] int getFftSize() const noexcept { return fftSize; }
    [[nodiscard]] int getHopSize() const noexcept { return hop; }
    /** Number of bins in each spectrum: fftSize / 2 + 1. */
    [[nodiscard]] int getBinCount() const noexcept { return binCount; }

    /** The analysis window, fftSize entries: a periodic Hann window with a peak of 36. */
    [[nodiscard]] const std::vector<double>& getWindow() const noexcept { return window; }

    /** Counts the times the bins' magnitudes changed (a frame that differs from the one before, or
        the history forgotten): while it stands still, so do the spectra. Any thread. */
    [[nodiscard]] std::uint32_t getFrameCount() const noexcept { return frameCount.load (std::memory_order_acquire); }

    /** Spectrum of channels 0 and 1 (before the equalizer), getBinCount() records. The view writes
        their displayLevel; everything else is the analyser's. */
    [[nodiscard]] SpectrumBin* getInputBins() noexcept { return inputBins.data(); }
    [[nodiscard]] const SpectrumBin* getInputBins() const noexcept { return inputBins.data(); }

    /** Spectrum of channels 2 and 3 (after the equalizer), getBinCount() records. */
    [[nodiscard]] SpectrumBin* getOutputBins() noexcept { return outputBins.data(); }
    [[nodiscard]] const SpectrumBin* getOutputBins() const noexcept { return outputBins.data(); }

private:
    //==============================================================================
    void carryOutPendingClear() noexcept;
    void write (double x0, double x1, double x2, double x3) noexcept;
    void processFrame() noexcept;
    void clearHistory() noexcept;

    //==============================================================================
    int fftSize;
    int binCount;
    double binScale;
    int hop;
    int keep;
    int writePosition;

    RealFft fft;
    std::vector<double> window;
    std::array<std::vector<double>, numChannels> inputRings;
    std::vector<float> windowedFrame;
    std::vector<std::complex<float>> spectrum;
    std::array<std::vector<double>, 2> magnitudeSums;

    std::vector<SpectrumBin> inputBins;
    std::vector<SpectrumBin> outputBins;

    std::atomic<bool> clearPending { false };
    std::atomic<std::uint32_t> frameCount { 0 };
};
