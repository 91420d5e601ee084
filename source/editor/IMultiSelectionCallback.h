#pragma once

/** A band record's edit, named with the index of the band that reported it, handed to the
    multi-selection. Each operation carries what the record's own report carries. */
class IMultiSelectionCallback
{
public:
    virtual ~IMultiSelectionCallback() = default;

    virtual void setEnabled (int band, bool enabled) = 0;
    virtual void setMode (int band, int mode) = 0;
    virtual void setGain (int band, float gainAtGestureStartDb, float gainDb) = 0;
    /** Previous Q (limited to 0.025..40) minus the requested Q. */
    virtual void setQDelta (int band, float delta) = 0;
    /** Requested frequency divided by max (previous frequency, 1). */
    virtual void setFrequencyFactor (int band, float factor) = 0;
    virtual void setDynamicEnabled (int band, bool enabled) = 0;
    virtual void setDynamicSideGain (int band, bool sideChain) = 0;
    virtual void setDynamicAutoThreshold (int band, bool autoThreshold) = 0;
    /** Previous dynamic range minus the new one, in dB. */
    virtual void setDynamicRangeDelta (int band, float deltaDb) = 0;
    virtual void setDynamicThresholdDb (int band, float thresholdDb) = 0;
    virtual void setDynamicAttack (int band, float attackSec) = 0;
    virtual void setDynamicRelease (int band, float releaseSec) = 0;
    virtual void setDbOctave (int band, int slopeIndex) = 0;
};
