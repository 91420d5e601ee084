/*
 * Turns a band record's setter reports into changes of the band's host parameters. The constructor
 * finds each parameter by joining the band prefix with a parameter name. Discrete edits go through
 * setInGesture, which opens an undo transaction, begins a gesture, sends the limited and
 * normalised value and ends the gesture. Gain and frequency go through setPlain alone and rely on
 * their begin-gesture calls to have opened the transaction and the gesture. Each pointer is bound
 * once here and never changes, so a parameter missing from the map stays ignored for the object's
 * whole life.
 */
#include "EqSettingsParameterNotify.h"

#include "VyrEqStateHandler.h"

#include <cmath>

// The names come from VyrEqStateHandler's constants, so a renamed constant changes which parameter
// each pointer finds.
EqSettingsParameterNotify::EqSettingsParameterNotify (const ITreeStateWrapper::ParameterMap& map,
                                                      const juce::String& prefix,
                                                      UndoOnMessageThread* undoToUse)
    : onParameter (map[prefix + VyrEqStateHandler::paramBandOn]),
      enabledParameter (map[prefix + VyrEqStateHandler::paramBandEnabled]),
      gainParameter (map[prefix + VyrEqStateHandler::paramBandGain]),
      frequencyParameter (map[prefix + VyrEqStateHandler::paramBandFrequency]),
      qParameter (map[prefix + VyrEqStateHandler::paramBandQ]),
      typeParameter (map[prefix + VyrEqStateHandler::paramBandType]),
      dbOctaveParameter (map[prefix + VyrEqStateHandler::paramBandOctave]),
      modeParameter (map[prefix + VyrEqStateHandler::paramBandMode]),
      dynamicEnabledParameter (map[prefix + VyrEqStateHandler::paramDynamicEnabled]),
      dynamicAutoThresholdParameter (map[prefix + VyrEqStateHandler::paramDynamicAutoThreshold]),
      dynamicRangeParameter (map[prefix + VyrEqStateHandler::paramDynamicRange]),
      dynamicSideChainParameter (map[prefix + VyrEqStateHandler::paramDynamicSideChain]),
      dynamicThresholdParameter (map[prefix + VyrEqStateHandler::paramDynamicThreshold]),
      dynamicAttackParameter (map[prefix + VyrEqStateHandler::paramDynamicAttack]),
      dynamicReleaseParameter (map[prefix + VyrEqStateHandler::paramDynamicRelease]),
      undo (undoToUse)
{
}

//==============================================================================
void EqSettingsParameterNotify::setOn (bool on)                         { setInGesture (onParameter, on ? 1.0f : 0.0f); }
// Booleans are sent as the plain values 0 and 1, which the parameter's range then normalises.
void EqSettingsParameterNotify::setEnabled (bool enabled)               { setInGesture (enabledParameter, enabled ? 1.0f : 0.0f); }
void EqSettingsParameterNotify::setQ (float q)                          { setInGesture (qParameter, q); }
// Integer choices are sent as their plain index, so HighShelf (3) goes out as 3.0f before
// normalisation.
void EqSettingsParameterNotify::setType (int type)                      { setInGesture (typeParameter, (float) type); }
void EqSettingsParameterNotify::setDbOctave (int slopeIndex)            { setInGesture (dbOctaveParameter, (float) slopeIndex); }
void EqSettingsParameterNotify::setMode (int mode)                      { setInGesture (modeParameter, (float) mode); }
void EqSettingsParameterNotify::setDynamicEnabled (bool enabled)        { setInGesture (dynamicEnabledParameter, enabled ? 1.0f : 0.0f); }
void EqSettingsParameterNotify::setDynamicAutoThreshold (bool autoThreshold) { setInGesture (dynamicAutoThresholdParameter, autoThreshold ? 1.0f : 0.0f); }
void EqSettingsParameterNotify::setDynamicSideChain (bool sideChain)    { setInGesture (dynamicSideChainParameter, sideChain ? 1.0f : 0.0f); }

// Gain and frequency are dragged: their values join the gesture the begin operations opened.
void EqSettingsParameterNotify::setGain (float gainDb)                  { setPlain (gainParameter, gainDb); }
// If no begin call came first, this value is sent with no gesture open.
void EqSettingsParameterNotify::setFrequency (float frequencyHz)        { setPlain (frequencyParameter, frequencyHz); }
// The record has no gesture operations for the detector values (their knobs attach to the
// parameters directly), so each record edit of them (a duplicated band, a group member, a load)
// is a discrete edit in a gesture of its own.
void EqSettingsParameterNotify::setDynamicRange (float rangeDb)         { setInGesture (dynamicRangeParameter, rangeDb); }
// The detector parameters span 0..1, so the record's normalised values are their plain values.
void EqSettingsParameterNotify::setDynamicThresholdDb (float normalised) { setInGesture (dynamicThresholdParameter, normalised); }
// The record has already converted these: an attack of 0.025 s arrives as its square root, about
// 0.158, and a release of 0.1 s as sqrt ((0.1 - 0.01) / 0.99), about 0.30.
void EqSettingsParameterNotify::setDynamicAttackSec (float normalised)  { setInGesture (dynamicAttackParameter, normalised); }
void EqSettingsParameterNotify::setDynamicReleaseSec (float normalised) { setInGesture (dynamicReleaseParameter, normalised); }

void EqSettingsParameterNotify::setGainBeginGesture()
{
    // The transaction opens before the gesture, so the values sent during the drag belong to one
    // undo step.
    beginTransaction();

    if (gainParameter != nullptr)
        gainParameter->beginChangeGesture();
}

void EqSettingsParameterNotify::setGainEndGesture()
{
    // Ending the gesture leaves the transaction open; the next beginTransaction closes it.
    if (gainParameter != nullptr)
        gainParameter->endChangeGesture();
}

void EqSettingsParameterNotify::setFrequencyBeginGesture()
{
    beginTransaction();

    if (frequencyParameter != nullptr)
        frequencyParameter->beginChangeGesture();
}

void EqSettingsParameterNotify::setFrequencyEndGesture()
{
    if (frequencyParameter != nullptr)
        frequencyParameter->endChangeGesture();
}

//==============================================================================
void EqSettingsParameterNotify::beginTransaction()
{
    // With no undo manager, edits are still sent, only not grouped for undo.
    if (undo != nullptr)
        undo->beginNewTransaction();
}

void EqSettingsParameterNotify::setInGesture (juce::RangedAudioParameter* parameter, float plainValue)
{
    // The transaction opens before the checks below, so a null parameter or a NaN still starts a
    // new undo step.
    beginTransaction();

    // A NaN is never sent (setPlain drops it), so it opens no gesture either.
    if (parameter == nullptr || std::isnan (plainValue))
        return;

    // Begin and end wrap this single value, so the host records a discrete edit as one complete
    // gesture.
    parameter->beginChangeGesture();
    setPlain (parameter, plainValue);
    parameter->endChangeGesture();
}

void EqSettingsParameterNotify::setPlain (juce::RangedAudioParameter* parameter, float plainValue)
{
    // A NaN would pass the range's normalisation unchanged and reach the host and the engine.
    if (parameter == nullptr || std::isnan (plainValue))
        return;

    // Limiting to the range's start and end first means an out-of-range value reaches the host as
    // the nearest edge: with a range of -36..36, a gain of 40 is sent as 36, which normalises to
    // 1.
    const auto& range = parameter->getNormalisableRange();
    // The host is notified with the normalised value; the change then reaches the record again
    // through the state handler's listener.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (range.start, range.end, plainValue)));
}
