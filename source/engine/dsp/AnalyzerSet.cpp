/*
 * Owns the analyser and sets the stored rate and the analyser's rate together, starting from the
 * default 44100 Hz.
 */
#include "AnalyzerSet.h"

AnalyzerSet::AnalyzerSet()
    : analyzer (std::make_unique<FFTAnalyzerKiss> (8192, 2))
{
    analyzer->setSampleRate (sampleRate.load (std::memory_order_relaxed));
}

void AnalyzerSet::setSampleRate (float newSampleRate) noexcept
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    analyzer->setSampleRate (newSampleRate);
}
