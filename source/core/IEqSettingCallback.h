#pragma once

/** Receiver of a band record's edits towards the host parameters.
    Every call runs synchronously on the thread that edited the record. */
class IEqSettingCallback
{
public:
    virtual ~IEqSettingCallback() = default;

    virtual void setOn (bool on) = 0;
    virtual void setEnabled (bool enabled) = 0;
    virtual void setGain (float gainDb) = 0;
    virtual void setGainBeginGesture() = 0;
    virtual void setGainEndGesture() = 0;
    virtual void setFrequency (float frequencyHz) = 0;
    virtual void setFrequencyBeginGesture() = 0;
    virtual void setFrequencyEndGesture() = 0;
    virtual void setQ (float q) = 0;
    virtual void setType (int type) = 0;
    virtual void setDbOctave (int slopeIndex) = 0;
    virtual void setMode (int mode) = 0;
    virtual void setDynamicEnabled (bool enabled) = 0;
    virtual void setDynamicAutoThreshold (bool autoThreshold) = 0;
    virtual void setDynamicRange (float rangeDb) = 0;
    virtual void setDynamicSideChain (bool sideChain) = 0;
    /** Normalised parameter value 0..1, not dB. */
    virtual void setDynamicThresholdDb (float normalised) = 0;
    /** Normalised parameter value 0..1, not seconds. */
    virtual void setDynamicAttackSec (float normalised) = 0;
    /** Normalised parameter value 0..1, not seconds. */
    virtual void setDynamicReleaseSec (float normalised) = 0;
};
