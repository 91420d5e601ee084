#pragma once

#include "FFTAnalyzerKiss.h"

#include <atomic>
#include <memory>

/** The engine's spectrum analyser together with the sample rate it is labelled for.

    The spectrum view holds a reference to this set: it reads the rate to notice a rate change and
    reads the analyser's bins. Construct on the message thread (this allocates the analyser);
    setSampleRate() is allocation-free and runs on the audio thread.
*/
class AnalyzerSet
{
public:
    /** Builds an 8192-point analyser with an overlap of 2, labelled for 44100 Hz. Not real-time safe. */
    AnalyzerSet();

    AnalyzerSet (const AnalyzerSet&) = delete;
    AnalyzerSet& operator= (const AnalyzerSet&) = delete;

    //==============================================================================
    /** Stores the rate (Hz, > 0), then relabels the analyser and restarts its history. Audio thread. */
    void setSampleRate (float sampleRate) noexcept;

    /** The rate of the last setSampleRate() in Hz; any thread. */
    [[nodiscard]] float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    [[nodiscard]] FFTAnalyzerKiss& getAnalyzer() noexcept { return *analyzer; }
    [[nodiscard]] const FFTAnalyzerKiss& getAnalyzer() const noexcept { return *analyzer; }

private:
    std::atomic<float> sampleRate { 44100.0f };
    std::unique_ptr<FFTAnalyzerKiss> analyzer;
};
