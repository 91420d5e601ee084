#pragma once

#include "EqFilterAdvanced.h"
#include "EqFilterSimple.h"
#include "MeanSquareWindow.h"
#include "StateVariableFilter.h"
#include "VyrCompressor.h"
#include "core/EqSetting.h"

#include <cstdint>
#include <vector>

/** The detector of one dynamic band: filters the detector signal down to the band's own region (a
    low-pass under a low shelf, a high-pass over a high shelf, a band-pass around a bell), measures
    its level and turns it into a gain change in dB per sample, limited to the band's dynamic range.
    The band filter reads the change from getGainBuffer(); the record's currentDynamicGainDb shows
    the latest one to the curve view.

    setSampleRate and prepare allocate (only beyond the largest rate and block size so far);
    processBuffer runs on the audio thread and never allocates.
*/
class EqDynamicBand
{
public:
    /** band must outlive the detector. */
    explicit EqDynamicBand (EqSetting& band);

    //==============================================================================
    /** Sample rate in Hz (> 0): new level window, threshold follower and delay line; the detectors
        are cleared. */
    void setSampleRate (float fs);

    /** Sizes the gain buffer for blocks of up to maximumBlockSize samples (zeros) and the rate-dependent
        storage for rates up to maximumSampleRate, so that later setSampleRate calls up to that rate
        don't allocate. Restores the current rate's state. */
    void prepare (int maximumBlockSize, float maximumSampleRate);

    /** Filters the n detector samples in place and writes n gains (dB) into the gain buffer.
        detector2 == nullptr means one detector signal. n must not exceed the prepared block size. */
    void processBuffer (float* detector, float* detector2, int n) noexcept;

    /** Writes n zero gains, unless the buffer already holds zeros, and shows 0 dB; for a band whose
        dynamics are not running. */
    void clearGains (int n) noexcept;

    //==============================================================================
    /** The band acts dynamically: on, enabled, a type with dynamics and dynamics switched on. */
    [[nodiscard]] bool isActive() const noexcept;

    /** Per-sample gains in dB of the last block; the storage lives until the next prepare(). */
    [[nodiscard]] float* getGainBuffer() noexcept { return gainBuffer.data(); }

    /** Configures detector for a shelf band: its corner at (or, for Qs below 0.707, beyond) the
        shelf's frequency, eight sections under a sloped shelf and four otherwise. */
    static void setShelfDetector (const EqSetting& band, EqSetting& detector) noexcept;

private:
    /** Samples the gain computer takes at once: its scratch arrays live on the stack. */
    static constexpr int gainChunk = 64;

    /** The settings of the gain computer that hold for one block. */
    struct BlockSettings
    {
        bool autoThreshold;
        float rangeDb;    ///< gainScale x dynamicRange: positive pushes the band up
        float absRangeDb;
    };

    /** The loudest recent level, held 200 ms, then released with a 3 s time constant. */
    struct ThresholdFollower
    {
        float releaseCoefficient = 0.0f;
        std::uint32_t holdLength = 0;
        std::uint32_t holdCounter = 0;
        float state = 1.0f; ///< mean square
    };

    void configureDetectors() noexcept;
    void updateCompressor (const BlockSettings& s) noexcept;
    /** The gain computer over n <= gainChunk samples of the filtered detector signal(s) (detector2 may
        be null): writes the gain changes in dB to gains, limited to the range of s or, while the
        range glides, blended per sample by glideWeights from the gain the old range gives to the one
        the range of s gives. */
    void computeGains (const float* detector, const float* detector2, float* gains, int n, const BlockSettings& s,
                       const float* glideWeights) noexcept;
    /** The weights of the new range for each of the next n <= gainChunk samples of a glide under way. */
    void glideRange (float* weights, int n) noexcept;
    [[nodiscard]] bool isRangeGliding() const noexcept { return rangeGlidePosition < rangeGlideLength; }
    void resetDetectors() noexcept;

    //==============================================================================
    EqSetting* band; ///< the band served; not owned

    // Records before filters: every filter keeps a reference to its record.
    EqSetting highPassDetectorSetting, lowPassDetectorSetting, slopedBandSetting, bandSetting;

    VyrCompressor compressor;
    EqFilterSimple<StateVariableFilter> highPassDetector { highPassDetectorSetting };
    EqFilterSimple<StateVariableFilter> lowPassDetector { lowPassDetectorSetting };
    EqFilterAdvanced slopedBandDetector { slopedBandSetting };
    EqFilterAdvanced bandDetector { bandSetting };

    MeanSquareWindow rmsWindow;
    ThresholdFollower thresholdFollower;
    std::vector<float> gainBuffer;
    bool gainsAreZero = true;
    float sampleRate = 100.0f;

    // A change of the range glides like a change of the band's gain: the limit jumping would click.
    bool rangeSounded = false;   ///< the dynamics ran since they came on
    float targetRangeDb = 0.0f;  ///< gainScale x dynamicRange as last read
    float soundingRangeDb = 0.0f;
    float rangeGlideFromDb = 0.0f;
    int rangeGlideLength = 0;
    int rangeGlidePosition = 0;
};
