#include "EqDynamicBand.h"

#include "GainComputerMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr float butterworthQ = 0.70710677f;

/** State of the threshold follower after a restart: a level of about -50 dB, so that the first
    signal takes it over at once. */
constexpr float followerRestartState = 9.9856e-06f;

/** Gain-computer settings once a band is configured: a 10:1 soft knee 20 dB wide. */
constexpr float dynamicSlope = -0.9f;
constexpr float dynamicKneeDb = 20.0f;

void raise (EqSetting& r) noexcept
{
    r.dirty = true;
    r.changed.exchange (true);
}

/** Enables r with a slope, corner and Q; touches (and so redesigns) it only when something differs,
    so that a gain change of the band does not restart its detector. Returns whether it changed. */
bool assignDetector (EqSetting& r, int dbOctave, float hz, float q) noexcept
{
    if (r.enabled && r.dbOctave == dbOctave && r.frequency == hz && r.q == q)
        return false;

    r.enabled = true;
    r.dbOctave = dbOctave;
    r.frequency = hz;
    r.q = q;
    raise (r);
    return true;
}

bool disableDetector (EqSetting& r) noexcept
{
    if (! r.enabled)
        return false;

    r.enabled = false;
    raise (r);
    return true;
}

float limitFrequency (float hz) noexcept
{
    return std::clamp (hz, EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz);
}

float limitQ (float q) noexcept
{
    return std::clamp (q, EqSetting::minQ, EqSetting::maxQ);
}

/** A time from the record in seconds; negative or NaN values would make the envelope diverge. */
float safeSeconds (float s) noexcept
{
    return s > 0.0f ? s : 0.0f;
}

void makeDetectorRecord (EqSetting& r, EqSetting::Type type, int dbOctave)
{
    r.setType (type);
    r.dbOctave = dbOctave;
    r.q = butterworthQ;
    r.on = true;
    r.enabled = true;
}
} // namespace

//==============================================================================
EqDynamicBand::EqDynamicBand (EqSetting& b)
    : band (&b)
{
    makeDetectorRecord (highPassDetectorSetting, EqSetting::HighPass, 4);
    makeDetectorRecord (lowPassDetectorSetting, EqSetting::LowPass, 4);
    makeDetectorRecord (slopedBandSetting, EqSetting::BandPass, 0);
    makeDetectorRecord (bandSetting, EqSetting::BandPass, 5);

    compressor.setSampleRate (44100.0f);
    setSampleRate (100.0f);
}

//==============================================================================
void EqDynamicBand::setSampleRate (float fs)
{
    assert (fs > 0.0f);
    sampleRate = fs;
    compressor.setSampleRate (fs);

    thresholdFollower.releaseCoefficient = std::exp (-0.333333313f / fs); // 3 s
    thresholdFollower.holdLength = (std::uint32_t) (200.0f * fs * 0.001f);  // 200 ms

    for (auto* f : { static_cast<EqFilterBase*> (&highPassDetector), static_cast<EqFilterBase*> (&lowPassDetector),
                     static_cast<EqFilterBase*> (&slopedBandDetector), static_cast<EqFilterBase*> (&bandDetector) })
        f->setSampleRate (fs);

    // The detectors' own slow leak keeps a band-pass from holding a DC offset after a loud passage.
    slopedBandDetector.setStateLeak (true);
    bandDetector.setStateLeak (true);

    rmsWindow.setLength ((std::uint64_t) (fs * 0.05f)); // 50 ms
    resetDetectors();
    compressor.envelope = 0.0f;
    thresholdFollower.holdCounter = 0;
    thresholdFollower.state = 9.9999997e-06f;
}

void EqDynamicBand::prepare (int maximumBlockSize, float maximumSampleRate)
{
    assert (maximumBlockSize > 0);
    gainBuffer.assign ((size_t) std::max (maximumBlockSize, 1), 0.0f);
    gainsAreZero = true;

    if (maximumSampleRate > sampleRate)
    {
        // Grow the rate-dependent storage once, then go back to the current rate.
        rmsWindow.setLength ((std::uint64_t) (maximumSampleRate * 0.05f));
        compressor.setSampleRate (maximumSampleRate);
        compressor.setSampleRate (sampleRate);
        rmsWindow.setLength ((std::uint64_t) (sampleRate * 0.05f));
    }
}

void EqDynamicBand::resetDetectors() noexcept
{
    highPassDetector.reset();
    lowPassDetector.reset();
    slopedBandDetector.reset();
    bandDetector.reset();
}

//==============================================================================
bool EqDynamicBand::isActive() const noexcept
{
    return band->on && band->enabled && band->dynamicEnabled && EqSetting::hasDynamics (band->type);
}

void EqDynamicBand::setShelfDetector (const EqSetting& shelf, EqSetting& detector) noexcept
{
    if (shelf.dbOctave != 0)
    {
        assignDetector (detector, 5, limitFrequency (shelf.frequency), butterworthQ);
        return;
    }

    // A soft shelf (Q below 0.707) starts acting further from its corner; the detector follows it.
    const float q = std::clamp (shelf.q.load(), EqSetting::minQ, butterworthQ);
    float corner = shelf.frequency;
    if (q < 0.707f)
        corner *= shelf.type == EqSetting::HighShelf ? std::exp2 (-std::log2 (0.707f / q)) : 0.707f / q;

    assignDetector (detector, 3, limitFrequency (corner), butterworthQ);
}

void EqDynamicBand::configureDetectors() noexcept
{
    const EqSetting& b = *band;
    EqSetting* target = nullptr;
    bool moved = false;

    switch (b.type)
    {
        case EqSetting::LowShelf:
            target = &lowPassDetectorSetting;
            break;
        case EqSetting::HighShelf:
            target = &highPassDetectorSetting;
            break;
        case EqSetting::Bell:
            // A flat-top bell is heard through a band-pass of its own slope and width; a plain bell
            // through a four-section one.
            target = b.dbOctave != 0 ? &slopedBandSetting : &bandSetting;
            break;
        default:
            break;
    }

    for (auto* r : { &highPassDetectorSetting, &lowPassDetectorSetting, &slopedBandSetting, &bandSetting })
    {
        if (r != target)
        {
            moved = disableDetector (*r) || moved;
            continue;
        }

        if (b.type == EqSetting::Bell)
            moved = assignDetector (*r, b.dbOctave != 0 ? b.dbOctave.load() : 3, limitFrequency (b.frequency), limitQ (b.q)) || moved;
        else
        {
            const bool wasEnabled = r->enabled;
            const int dbOctave = r->dbOctave;
            const float hz = r->frequency, q = r->q;
            setShelfDetector (b, *r);
            moved = moved || ! wasEnabled || dbOctave != r->dbOctave || hz != r->frequency || q != r->q;
        }
    }

    // A detector that now listens elsewhere makes the held level meaningless.
    if (moved)
    {
        thresholdFollower.holdCounter = 0;
        thresholdFollower.state = followerRestartState;
    }
}

//==============================================================================
void EqDynamicBand::clearGains (int n) noexcept
{
    assert (n <= (int) gainBuffer.size());
    band->currentDynamicGainDb = 0.0f;
    if (gainsAreZero)
        return;

    std::fill (gainBuffer.begin(), gainBuffer.begin() + std::clamp (n, 0, (int) gainBuffer.size()), 0.0f);
    gainsAreZero = n >= (int) gainBuffer.size();
}

void EqDynamicBand::updateCompressor (const BlockSettings& s) noexcept
{
    if (s.autoThreshold)
        compressor.knee = dynamicKneeDb;

    // Collected for this block by the detector stage; the band filter takes the same change.
    if (! band->hasKeptDynamicChange())
        return;

    compressor.setTimes (safeSeconds (band->dynamicAttackSec), safeSeconds (band->dynamicReleaseSec));
    compressor.slope = dynamicSlope;
    compressor.knee = dynamicKneeDb;
    if (! s.autoThreshold)
        compressor.threshold = band->dynamicThresholdDb;
}

void EqDynamicBand::processBuffer (float* detector, float* detector2, int n) noexcept
{
    assert (n <= (int) gainBuffer.size());
    n = std::min (n, (int) gainBuffer.size());
    if (n <= 0)
        return;

    if (! isActive())
    {
        clearGains (n);
        rangeSounded = false;
        return;
    }

    if (band->changed.load())
        configureDetectors();

    for (auto* f : { static_cast<EqFilterBase*> (&highPassDetector), static_cast<EqFilterBase*> (&lowPassDetector),
                     static_cast<EqFilterBase*> (&bandDetector), static_cast<EqFilterBase*> (&slopedBandDetector) })
    {
        if (detector2 != nullptr)
            f->processBuffer (detector, detector2, n);
        else
            f->processBuffer (detector, n);
    }

    // A NaN or infinity from the input would stay in the detectors' states for good.
    if (! std::isfinite (detector[n - 1]) || (detector2 != nullptr && ! std::isfinite (detector2[n - 1])))
        resetDetectors();

    const EqSetting& b = *band;
    const float range = b.gainScale * std::clamp (b.dynamicRange.load(), -EqSetting::MaximalDbGain, EqSetting::MaximalDbGain);
    const BlockSettings settings { b.dynamicAutoThreshold, range, std::abs (range) };
    updateCompressor (settings);

    if (! rangeSounded || range != targetRangeDb)
    {
        rangeGlideFromDb = soundingRangeDb;
        rangeGlidePosition = 0;
        rangeGlideLength = rangeSounded ? std::max (1, (int) std::ceil (EqFilterAdvanced::Filter::glideSeconds * sampleRate)) : 0;
        soundingRangeDb = targetRangeDb = range;
        rangeSounded = true;
    }

    for (int start = 0; start < n; start += gainChunk)
    {
        const int m = std::min (gainChunk, n - start);
        float weights[gainChunk];
        const bool gliding = isRangeGliding();
        if (gliding)
            glideRange (weights, m);
        computeGains (detector + start, detector2 != nullptr ? detector2 + start : nullptr, gainBuffer.data() + start, m, settings,
                      gliding ? weights : nullptr);
    }

    gainsAreZero = false;
    band->currentDynamicGainDb = gainBuffer[(size_t) n - 1];
}

void EqDynamicBand::glideRange (float* weights, int n) noexcept
{
    // Along an S curve that leaves and reaches its ends flat, as the band's gain glides.
    for (int i = 0; i < n; ++i)
    {
        float t = 1.0f;
        if (isRangeGliding())
        {
            ++rangeGlidePosition;
            const float p = (float) rangeGlidePosition / (float) rangeGlideLength;
            t = isRangeGliding() ? p * p * (3.0f - 2.0f * p) : 1.0f;
        }
        soundingRangeDb = rangeGlideFromDb + t * (targetRangeDb - rangeGlideFromDb);
        weights[i] = t;
    }
}

void EqDynamicBand::computeGains (const float* detector, const float* detector2, float* gains, int n, const BlockSettings& s,
                                  const float* glideWeights) noexcept
{
    assert (n <= gainChunk);
    // Zeroed, or the compiler cannot tell that the first loop fills what the level window reads.
    float level[gainChunk] = {};
    float x[gainChunk], threshold[gainChunk], work[gainChunk];

    for (int i = 0; i < n; ++i)
    {
        const float l = detector2 != nullptr ? std::max (std::abs (detector[i]), std::abs (detector2[i])) : std::abs (detector[i]);
        level[i] = std::isfinite (l) ? l : 0.0f;
    }

    // Three times the RMS over 50 ms: a crest-tolerant level that a steady sine's peak never exceeds.
    rmsWindow.processBlock (level, work, n);
    GainComputerMath::fastLog2 (work, x, n);
    for (int i = 0; i < n; ++i)
        x[i] *= 0.5f;
    GainComputerMath::fastPow2 (x, x, n);
    for (int i = 0; i < n; ++i)
        x[i] *= 3.0f;

    if (s.autoThreshold)
    {
        auto& f = thresholdFollower;
        for (int i = 0; i < n; ++i)
        {
            float v = std::max (0.00316f, x[i]);
            v *= v;

            if (v > f.state)
            {
                f.state = v;
                f.holdCounter = f.holdLength;
            }
            else if (f.holdCounter > 0)
            {
                --f.holdCounter;
            }
            else
            {
                f.state = (f.state - v) * f.releaseCoefficient + v;
            }
            threshold[i] = std::max (std::sqrt (f.state), 1.0e-8f);
        }

        GainComputerMath::log10 (threshold, threshold, n);
        for (int i = 0; i < n; ++i)
            threshold[i] = 20.0f * threshold[i] - s.absRangeDb;
    }
    else
    {
        std::fill (threshold, threshold + n, compressor.threshold);
    }

    // The peak in dB, at least -100 dB (silence reads -100 dB; its logarithm is left unused).
    for (int i = 0; i < n; ++i)
        work[i] = std::max (x[i], level[i]);
    for (int i = 0; i < n; ++i)
        level[i] = work[i] > 0.0f ? work[i] : 1.0f;
    GainComputerMath::log10 (level, level, n);
    for (int i = 0; i < n; ++i)
        level[i] = work[i] > 0.0f ? std::max (20.0f * level[i], -100.0f) : -100.0f;

    compressor.processBlock (level, threshold, x, n);

    // The change as a linear gain (silent from -100 dB), then in dB as the band filters take it.
    for (int i = 0; i < n; ++i)
        work[i] = 0.16609323f * x[i];
    GainComputerMath::fastPow2 (work, work, n);
    for (int i = 0; i < n; ++i)
        work[i] = (x[i] > -100.0f ? work[i] : 0.0f) + 0.000001f;
    GainComputerMath::log10 (work, work, n);

    if (glideWeights != nullptr)
    {
        // The gains under the old and the new range, each limited where it always was, blended: a
        // limit that moved would bend the gain's course where it let go of it.
        const float from = rangeGlideFromDb, absFrom = std::abs (from);
        for (int i = 0; i < n; ++i)
        {
            const float gainDb = 20.0f * work[i];
            const float before = std::clamp (from > 0.0f ? -gainDb : gainDb, -absFrom, absFrom);
            const float after = std::clamp (s.rangeDb > 0.0f ? -gainDb : gainDb, -s.absRangeDb, s.absRangeDb);
            gains[i] = before + glideWeights[i] * (after - before);
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float gainDb = 20.0f * work[i];
        const float g = s.rangeDb > 0.0f ? -gainDb : gainDb;
        gains[i] = std::clamp (g, -s.absRangeDb, s.absRangeDb);
    }
}
