/*
 * Copies a band record and applies the rules that tie a band's slope, gain and dynamics to its
 * type. The copy constructor runs the assignment operator, which copies the audible settings field
 * by field but clears callbacks, pending flags and editor-only state. setType, reset and
 * restoreDefaults change fields only through the setters, so every change they cause is reported
 * to the host parameters and to a multi-selection like any other edit.
 */
#include "EqSetting.h"

// The fields first take their in-class initialisers, then the assignment overwrites them, so a
// copy never inherits the other record's callbacks.
EqSetting::EqSetting (const EqSetting& other) noexcept
{
    *this = other;
}

EqSetting& EqSetting::operator= (const EqSetting& other) noexcept
{
    // Without this check, assigning a record to itself would clear its own callbacks, solo and
    // gesture state.
    if (this == &other)
        return *this;

    // A copy is a private snapshot: it reports to nobody and keeps none of the editor-only state.
    callback = nullptr;
    multiSelectionCallback = nullptr;
    // A change the source has raised but its filter has not taken yet stays raised in the copy;
    // dirty starts clear.
    changed.store (other.changed.load());
    dirty.store (false);
    on = other.on;
    enabled = other.enabled;
    gain = other.gain;
    dbOctave = other.dbOctave;
    mode = other.mode;
    frequency = other.frequency;
    q = other.q;
    solo = false;
    dynamicEnabled = other.dynamicEnabled;
    dynamicAutoThreshold = other.dynamicAutoThreshold;
    dynamicRange = other.dynamicRange;
    // With dynamicChangesCollected false, the copy's takeDynamicChange reads dynamicDirty directly
    // until a detector calls collectDynamicChange on it.
    dynamicDirty.store (false);
    dynamicChangesCollected = false;
    keptDynamicChange = false;
    dynamicSideChain = other.dynamicSideChain;
    dynamicThresholdDb = other.dynamicThresholdDb;
    dynamicAttackSec = other.dynamicAttackSec;
    dynamicReleaseSec = other.dynamicReleaseSec;
    gainScale = other.gainScale;
    // Reset to 34 dB on every copy, whatever the source shows.
    visibleDecibelRange = 34.0f;
    useCrossoverQ = other.useCrossoverQ;
    type = other.type;
    gainAtGestureStart = 0.0f;
    currentDynamicGainDb = 0.0f;
    return *this;
}

bool EqSetting::hasDbOctave (int t) noexcept
{
    switch (t)
    {
        case Bell: case LowShelf: case LowPass: case HighShelf: case HighPass: case BandPass: case AllPass:
            return true;
        default:
            return false;
    }
}

bool EqSetting::hasGain (int t) noexcept
{
    return t == Bell || t == LowShelf || t == HighShelf || t == Tilt;
}

bool EqSetting::hasDynamics (int t) noexcept
{
    return t == Bell || t == LowShelf || t == HighShelf;
}

void EqSetting::setType (int t)
{
    type = t;

    // For example, switching a Bell to Notch fails all three tests: slope, gain and dynamics are
    // each reset through their setters, and each reports its own change before the type is
    // reported.
    if (! hasDbOctave (t))
        setDbOctave (0);

    if (! hasGain (t))
        setGain (0.0f);

    if (! hasDynamics (t))
        setDynamicEnabled (false);

    raiseChanged();
    dirty = true;
    // The type goes to the callback last, after the reports of the values it forced.
    if (callback != nullptr)
        callback->setType (type);
}

void EqSetting::reset()
{
    // Cleared first, so the curve view shows no leftover dynamic gain while the setters run.
    currentDynamicGainDb = 0.0f;
    setOn (false);
    setEnabled (false);
    setGain (0.0f);
    // These reset values are not the Defaults: Q is 0.707 rather than 0.7071, auto threshold is
    // on, and range, threshold and enabled differ.
    setQ (0.707f);
    setFrequency (1000.0f);
    // Bell has a slope, gain and dynamics, so setType leaves them alone here and the setters that
    // follow set them explicitly.
    setType (Bell);
    setDbOctave (0);
    setMode (Stereo);
    setDynamicEnabled (false);
    setDynamicAutoThreshold (true);
    setDynamicRange (-3.0f);
    setDynamicThresholdDb (-20.0f);
    setDynamicAttackSec (0.025f);
    setDynamicReleaseSec (0.1f);
    setDynamicSideChain (false);
    setUseCrossoverQ (false);
    // gainScale stays: it follows the global "gainScale" parameter, like every other band's, so
    // that a new band plays at the level it shows, and keeps it across a state reload.
}

void EqSetting::restoreDefaults()
{
    currentDynamicGainDb = 0.0f;
    setOn (false);
    // Same order as reset, but with the values a new band's parameters start at.
    setEnabled (Defaults::enabled);
    setGain (0.0f);
    setQ (Defaults::q);
    setFrequency (Defaults::frequencyHz);
    setType (Bell);
    setDbOctave (0);
    setMode (Stereo);
    setDynamicEnabled (false);
    setDynamicAutoThreshold (Defaults::dynamicAutoThreshold);
    setDynamicRange (Defaults::dynamicRangeDb);
    setDynamicThresholdDb (Defaults::dynamicThresholdDb);
    setDynamicAttackSec (Defaults::dynamicAttackSec);
    setDynamicReleaseSec (Defaults::dynamicReleaseSec);
    setDynamicSideChain (false);
    setUseCrossoverQ (false);
    // gainScale follows the global "gainScale" parameter, which the records must not contradict.
}
