#pragma once

/** Receiver of a band record's edits towards the other bands of a multi-selection.
    Relative operations carry deltas or factors so that each grouped band keeps its own offset. */
class IEqMultiSelectionCallback
{
public:
    virtual ~IEqMultiSelectionCallback() = default;

    virtual void setEnabled (bool enabled) = 0;
    virtual void setMode (int mode) = 0;
    virtual void setGain (float gainAtGestureStartDb, float gainDb) = 0;
    /** Previous Q (limited to 0.025..40) minus the requested Q. */
    virtual void setQDelta (float delta) = 0;
    /** Requested frequency divided by max (previous frequency, 1). */
    virtual void setFrequencyFactor (float factor) = 0;
    virtual void setDynamicEnabled (bool enabled) = 0;
    virtual void setDynamicSideGain (bool sideChain) = 0;
    virtual void setDynamicAutoThreshold (bool autoThreshold) = 0;
    /** Previous dynamic range minus the new one, in dB. */
    virtual void setDynamicRangeDelta (float deltaDb) = 0;
    virtual void setDynamicThresholdDb (float thresholdDb) = 0;
    virtual void setDynamicAttackSec (float attackSec) = 0;
    virtual void setDynamicReleaseSec (float releaseSec) = 0;
    virtual void setDbOctave (int slopeIndex) = 0;
};
