#pragma once

#include "FltType.h"

/** A band filter as the engine, the band chain, the solo stage and the curve view drive it.

    Processing, reset and the settings updates run on the audio thread; setSampleRate,
    setGainBuffer and setBufferSize are the only calls that may allocate (prepare time).
*/
class EqFilterBase
{
public:
    virtual ~EqFilterBase() = default;

    //==============================================================================
    /** Per-sample path, one stereo sample in place. */
    virtual void process (float& left, float& right) = 0;

    /** Per-sample path, channel 0 only. */
    virtual void process (float& sample) = 0;

    /** Block path, n stereo samples in place. */
    virtual void processBuffer (float* left, float* right, int n) = 0;

    /** Block path, n mono samples in place. */
    virtual void processBuffer (float* samples, int n) = 0;

    /** Per-sample dynamic gain offsets in dB, at least as long as every block; not owned. A filter
        that has one can turn dynamic, and allocates what its dynamic path reads (prepare time). */
    virtual void setGainBuffer (float* buffer) = 0;

    /** Clears the filter state and snaps the glides to the band record. */
    virtual void reset() = 0;

    /** Sample rate in Hz; prepare time (may allocate). */
    virtual void setSampleRate (float sampleRate) = 0;

    /** Magnitude of the current response at hz, on the display scale of 6 dB per doubling. */
    [[nodiscard]] virtual float getMagnitudeInDecibel (float hz) const = 0;

    /** Designs the coefficients for gainDb and the record's frequency and Q at once (display use). */
    virtual void updateSettingsDirectViewEq (float gainDb) = 0;

    /** Largest block size in samples; prepare time. */
    virtual void setBufferSize (int) {}

    //==============================================================================
    /** Sections of a band filter for a slope index: 1..5 give 2, 3, 4, 6, 8; anything else 1. */
    [[nodiscard]] static constexpr int stagesForDbOctave (int dbOctave) noexcept
    {
        switch (dbOctave)
        {
            case 1: return 2;
            case 2: return 3;
            case 3: return 4;
            case 4: return 6;
            case 5: return 8;
            default: return 1;
        }
    }

    /** Section shape of a band type (EqSetting::Type); unknown types become Bell. */
    [[nodiscard]] static constexpr FLT_TYPE shapeForBandType (int bandType) noexcept
    {
        switch (bandType)
        {
            case 1: return LowShelf;
            case 2: return LowPass;
            case 3: return HighShelf;
            case 4: return HighPass;
            case 5: return Notch;
            case 6: return BandPass;
            case 7: return Tilt;
            case 8: return AllPass;
            default: return Bell;
        }
    }
};
