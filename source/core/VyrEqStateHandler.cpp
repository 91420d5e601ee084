#include "VyrEqStateHandler.h"

#include "EqSetting.h"
#include "Params.h"

#include <array>
#include <cmath>

namespace
{
/** The 15 suffixes the handler listens to (the band reserves have no effect), in listening order. */
const std::array<const juce::String*, 15>& listenedSuffixes()
{
    static const std::array<const juce::String*, 15> suffixes {
        &VyrEqStateHandler::paramBandType,
        &VyrEqStateHandler::paramBandQ,
        &VyrEqStateHandler::paramBandGain,
        &VyrEqStateHandler::paramBandFrequency,
        &VyrEqStateHandler::paramBandOctave,
        &VyrEqStateHandler::paramBandMode,
        &VyrEqStateHandler::paramBandOn,
        &VyrEqStateHandler::paramBandEnabled,
        &VyrEqStateHandler::paramDynamicEnabled,
        &VyrEqStateHandler::paramDynamicAutoThreshold,
        &VyrEqStateHandler::paramDynamicSideChain,
        &VyrEqStateHandler::paramDynamicRange,
        &VyrEqStateHandler::paramDynamicThreshold,
        &VyrEqStateHandler::paramDynamicAttack,
        &VyrEqStateHandler::paramDynamicRelease,
    };
    return suffixes;
}

constexpr std::array<int, 6> slopeDb { 12, 24, 36, 48, 72, 96 };
const std::array<const char*, 5> modeNames { "STEREO", "LEFT", "RIGHT", "MID", "SIDE" };

juce::String slopeText (int index, int)
{
    return juce::isPositiveAndBelow (index, (int) slopeDb.size()) ? juce::String (slopeDb[(size_t) index]) + " dB"
                                                                  : juce::String ("Invalid");
}

/** Accepts the slope text ("24 dB") as well as the plain index: no slope in dB is a valid index. */
int slopeIndex (const juce::String& text)
{
    const auto number = text.getIntValue();

    for (size_t i = 0; i < slopeDb.size(); ++i)
        if (number == slopeDb[i])
            return (int) i;

    return number;
}

juce::String modeText (int mode, int)
{
    return juce::isPositiveAndBelow (mode, (int) modeNames.size()) ? juce::String (modeNames[(size_t) mode])
                                                                   : juce::String ("Invalid");
}

/** Accepts the mode text ("MID", any case) as well as the plain index. */
int modeIndex (const juce::String& text)
{
    const auto trimmed = text.trim();

    for (size_t i = 0; i < modeNames.size(); ++i)
        if (trimmed.equalsIgnoreCase (modeNames[i]))
            return (int) i;

    return trimmed.getIntValue();
}

juce::String frequencyText (float hz, int)
{
    return hz < 10000.0f ? juce::String (hz, 2) : juce::String ((int) std::floor (hz + 0.5f));
}

juce::String thresholdText (float v, int)
{
    return juce::String (EqSetting::parameterToThresholdDb (v), 1) + "dB";
}

float thresholdValue (const juce::String& text)
{
    return EqSetting::thresholdDbToParameter (ITreeStateWrapper::readNumber (text));
}

juce::String attackText (float v, int)
{
    return juce::String (EqSetting::parameterToAttackSec (v) * 1000.0f, 1) + "ms";
}

float attackValue (const juce::String& text)
{
    return EqSetting::attackSecToParameter (ITreeStateWrapper::readNumber (text) * 0.001f);
}

juce::String releaseText (float v, int)
{
    return juce::String (EqSetting::parameterToReleaseSec (v) * 1000.0f, 1) + "ms";
}

float releaseValue (const juce::String& text)
{
    return EqSetting::releaseSecToParameter (ITreeStateWrapper::readNumber (text) * 0.001f);
}

// The continuous band parameters have no grid: a host reads back the value it set, and the
// plug-in plays that value. (On the skewed ranges any grid is also coarse near the low end.)
// takeValue keeps a reloaded state from creeping through the skewed conversions; the linear
// gain range converts there and back exactly.
const juce::NormalisableRange<float>& gainRange()
{
    static const juce::NormalisableRange<float> range { -EqSetting::MaximalDbGain, EqSetting::MaximalDbGain };
    return range;
}

const juce::NormalisableRange<float>& qRange()
{
    static const juce::NormalisableRange<float> range { EqSetting::minQ, EqSetting::maxQ, 0.0f, 0.18665241f };
    return range;
}

const juce::NormalisableRange<float>& frequencyRange()
{
    static const juce::NormalisableRange<float> range { EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz, 0.0f, 0.17236994f };
    return range;
}

/** A field that a parameter of this range sets. A field that already gives the parameter's plain
    value keeps its own: it is the value that was set (read from a saved state, say), and the trip
    through the normalised value can move it in the last bit, so a reloaded state would save
    different bytes. */
void takeValue (RelaxedAtomic<float>& field, float plainValue, const juce::NormalisableRange<float>& range) noexcept
{
    if (range.convertFrom0to1 (range.convertTo0to1 (range.snapToLegalValue (field))) != plainValue)
        field = plainValue;
}

void raiseChanged (EqSetting& band) noexcept
{
    band.changed.exchange (true);
}

/** A detector field (dB or seconds) from its normalised parameter value. A field inside the
    parameter's span that already gives this parameter value keeps its own: it is the value that
    was set (read from a saved state, say), and converting back to it from the parameter can be
    off in the last bit, so a reloaded state would save different bytes. */
void takeDetectorValue (RelaxedAtomic<float>& field, float parameterValue, float (*fromParameter) (float), float (*toParameter) (float)) noexcept
{
    const auto inSpan = field >= fromParameter (0.0f) && field <= fromParameter (1.0f);

    if (! inSpan || toParameter (field) != parameterValue)
        field = fromParameter (parameterValue);
}
} // namespace

//==============================================================================
VyrEqStateHandler::VyrEqStateHandler (Params& params, EqSetting* bands, int numBandsToUse)
    : numBands (numBandsToUse),
      settings (bands),
      treeState (params.treeState)
{
    jassert (settings != nullptr && juce::isPositiveAndNotGreaterThan (numBands, Params::numBands));

    for (int band = 0; band < numBands; ++band)
        for (const auto* suffix : listenedSuffixes())
            treeState.addParameterListener (getBandPrefix (band) + *suffix, this);

    for (int band = 0; band < numBands; ++band)
    {
        const auto prefix = getBandPrefix (band);
        heldParameters.push_back ({ treeState.getRawParameterValue (prefix + paramBandGain),
                                    treeState.getRawParameterValue (prefix + paramBandOctave),
                                    treeState.getRawParameterValue (prefix + paramDynamicEnabled) });
    }

    for (int band = 0; band < numBands; ++band)
        settings[band].callback = notifiers.add (new EqSettingsParameterNotify (params.parameterMap,
                                                                                getBandPrefix (band),
                                                                                &params.undo));

    // The parameters are the one source of truth: the records start from their values (their
    // defaults, or whatever was set before the engine existed), not from a record's own.
    for (int band = 0; band < numBands; ++band)
        readParameters (params, settings[band], band);
}

VyrEqStateHandler::~VyrEqStateHandler()
{
    for (int band = 0; band < numBands; ++band)
        for (const auto* suffix : listenedSuffixes())
            treeState.removeParameterListener (getBandPrefix (band) + *suffix, this);

    // A record that outlives the handler must not call into a deleted notifier.
    for (int band = 0; band < numBands; ++band)
        if (settings[band].callback == notifiers[band])
            settings[band].callback = nullptr;

    notifiers.clear();
}

void VyrEqStateHandler::parameterChanged (const juce::String& parameterId, float v)
{
    // "EqNN<suffix>": read the band digits in place, as this may run on the audio thread.
    if (parameterId.length() < 5)
        return;

    const auto tens = (int) (parameterId[2] - '0');
    const auto units = (int) (parameterId[3] - '0');

    if (! juce::isPositiveAndBelow (tens, 10) || ! juce::isPositiveAndBelow (units, 10))
        return;

    const auto band = tens * 10 + units;

    if (! juce::isPositiveAndBelow (band, numBands))
        return;

    const auto& held = heldParameters[(size_t) band];
    const auto plain = [] (const std::atomic<float>* value) { return value != nullptr ? value->load() : 0.0f; };
    applyParameterValue (settings[band], parameterId, v, { plain (held.gain), plain (held.dbOctave), plain (held.dynamicEnabled) });
}

void VyrEqStateHandler::readParameters (const Params& params, EqSetting& r, int band)
{
    const auto prefix = getBandPrefix (band);
    const auto held = readTypeRuledValues (params, band);

    for (const auto* suffix : listenedSuffixes())
    {
        const auto id = prefix + *suffix;

        if (const auto* parameter = params.parameterMap[id])
            applyParameterValue (r, id, parameter->convertFrom0to1 (parameter->getValue()), held);
    }
}

VyrEqStateHandler::TypeRuledValues VyrEqStateHandler::readTypeRuledValues (const Params& params, int band)
{
    const auto prefix = getBandPrefix (band);
    const auto plain = [&] (const juce::String& suffix)
    {
        const auto* parameter = params.parameterMap[prefix + suffix];
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
    };

    return { plain (paramBandGain), plain (paramBandOctave), plain (paramDynamicEnabled) };
}

void VyrEqStateHandler::applyParameterValue (EqSetting& r, const juce::String& parameterId, float v, const TypeRuledValues& held)
{
    const auto isOn = v >= 0.5f;

    // Mirrors the record's setters (limits, flags) without calling its callbacks; `changed` is
    // raised last to publish the fields to the audio thread. A gain, slope or dynamics switch that
    // the band's type ignores plays neutral, and comes back from its parameter when the type uses
    // it again: the record is the type rules applied to the parameters, whatever order a host set
    // them in, so a state of the parameters restores exactly what played.
    if (parameterId.contains (paramBandType))
    {
        r.type = (int) v;
        r.dbOctave = EqSetting::hasDbOctave (r.type) ? (int) held.dbOctave : 0;
        r.gain = EqSetting::hasGain (r.type) ? juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain, held.gain) : 0.0f;

        const auto allowsDynamics = EqSetting::hasDynamics (r.type);
        const auto dynamic = allowsDynamics && held.dynamicEnabled >= 0.5f;

        if (dynamic != r.dynamicEnabled || ! allowsDynamics)
        {
            r.dynamicEnabled = dynamic;
            r.currentDynamicGainDb = 0.0f;
            r.raiseDynamicDirty();
        }

        r.dirty = true;
        raiseChanged (r);
    }
    else if (parameterId.contains (paramBandQ))
    {
        takeValue (r.q, juce::jlimit (EqSetting::minQ, EqSetting::maxQ, v), qRange());
        r.dirty = true;
        raiseChanged (r);
    }
    else if (parameterId.contains (paramBandGain))
    {
        r.gain = EqSetting::hasGain (r.type) ? juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain, v) : 0.0f;
        r.dirty = true;
        raiseChanged (r);
    }
    else if (parameterId.contains (paramBandFrequency))
    {
        takeValue (r.frequency, juce::jlimit (EqSetting::minFrequencyHz, EqSetting::maxFrequencyHz, v), frequencyRange());
        r.dirty = true;
        raiseChanged (r);
    }
    else if (parameterId.contains (paramBandOctave))
    {
        r.dbOctave = EqSetting::hasDbOctave (r.type) ? (int) v : 0;
        r.dirty = true;
        raiseChanged (r);
    }
    else if (parameterId.contains (paramBandMode))
    {
        r.mode = (int) v;
        raiseChanged (r);
    }
    else if (parameterId.contains (paramBandOn))
    {
        r.on = isOn;
        raiseChanged (r);
    }
    else if (parameterId.contains (paramBandEnabled))
    {
        r.enabled = isOn;
        raiseChanged (r);
    }
    else if (parameterId.contains (paramDynamicEnabled))
    {
        r.dynamicEnabled = isOn && EqSetting::hasDynamics (r.type);
        r.currentDynamicGainDb = 0.0f;
        r.dirty = true;
        r.raiseDynamicDirty();
        raiseChanged (r);
    }
    else if (parameterId.contains (paramDynamicAutoThreshold))
    {
        r.dynamicAutoThreshold = isOn;
        r.currentDynamicGainDb = 0.0f;
        r.dirty = true;
        r.raiseDynamicDirty();
    }
    else if (parameterId.contains (paramDynamicRange))
    {
        r.dynamicRange = juce::jlimit (-EqSetting::MaximalDbGain, EqSetting::MaximalDbGain, v);
        r.raiseDynamicDirty();
    }
    else if (parameterId.contains (paramDynamicThreshold))
    {
        takeDetectorValue (r.dynamicThresholdDb, v, EqSetting::parameterToThresholdDb, EqSetting::thresholdDbToParameter);
        r.raiseDynamicDirty();
    }
    else if (parameterId.contains (paramDynamicAttack))
    {
        takeDetectorValue (r.dynamicAttackSec, v, EqSetting::parameterToAttackSec, EqSetting::attackSecToParameter);
        r.raiseDynamicDirty();
    }
    else if (parameterId.contains (paramDynamicRelease))
    {
        takeDetectorValue (r.dynamicReleaseSec, v, EqSetting::parameterToReleaseSec, EqSetting::releaseSecToParameter);
        r.raiseDynamicDirty();
    }
    else if (parameterId.contains (paramDynamicSideChain))
    {
        r.dynamicSideChain = isOn;
        r.raiseDynamicDirty();
    }
}

//==============================================================================
void VyrEqStateHandler::registerAudioParameters (ITreeStateWrapper::ParameterMap& map,
                                                 juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using W = ITreeStateWrapper;

    const auto threeDecimals = [] (float v, int) { return juce::String (v, 3); };
    const auto twoDecimals = [] (float v, int) { return juce::String (v, 2); };
    const auto decibelsOneDecimal = [] (float v, int) { return juce::String (v, 1) + "dB"; };

    for (int band = 0; band < Params::numBands; ++band)
    {
        const auto prefix = getBandPrefix (band);
        const auto add = [&] (auto parameter) { layout.add (std::move (parameter)); };

        add (W::setupParamInt (map, prefix + paramBandType, prefix + "Type", 0, 7, 0, {}, {}, false));
        add (W::setupParam (map, prefix + paramBandQ, prefix + "Q", qRange(), EqSetting::Defaults::q,
                            threeDecimals, W::readNumber, true));
        add (W::setupParam (map, prefix + paramBandGain, prefix + "Gain", gainRange(), 0.0f,
                            twoDecimals, W::readNumber, true));
        add (W::setupParam (map, prefix + paramBandFrequency, prefix + "Frequency", frequencyRange(), EqSetting::Defaults::frequencyHz,
                            frequencyText, W::readNumber, true));
        add (W::setupParamInt (map, prefix + paramBandOctave, prefix + "Octave", 0, 5, 0, slopeText, slopeIndex, false));
        add (W::setupParamInt (map, prefix + paramBandMode, prefix + "Mode", 0, 4, 0, modeText, modeIndex, false));
        add (W::setupParamInt (map, prefix + paramBandOn, prefix + "On", 0, 1, 0, {}, {}, false));
        add (W::setupParamInt (map, prefix + paramBandEnabled, prefix + "Enabled", 0, 1, EqSetting::Defaults::enabled ? 1 : 0, {}, {}, false));
        add (W::setupParamInt (map, prefix + paramDynamicEnabled, prefix + "Dynamic On", 0, 1, 0, {}, {}, false));
        add (W::setupParamInt (map, prefix + paramDynamicAutoThreshold, prefix + "Auto Threshold", 0, 1, EqSetting::Defaults::dynamicAutoThreshold ? 1 : 0, {}, {}, false));
        add (W::setupParamInt (map, prefix + paramDynamicSideChain, prefix + "Dynamic Side-Chain", 0, 1, 0, {}, {}, false));
        add (W::setupParam (map, prefix + paramDynamicRange, prefix + "Dynamic Range", gainRange(), EqSetting::Defaults::dynamicRangeDb,
                            decibelsOneDecimal, W::readNumber, true));
        // The detector parameters are normalised.
        add (W::setupParam (map, prefix + paramDynamicThreshold, prefix + "Threshold",
                            EqSetting::thresholdDbToParameter (EqSetting::Defaults::dynamicThresholdDb),
                            thresholdText, thresholdValue, true));
        add (W::setupParam (map, prefix + paramDynamicAttack, prefix + "Attack",
                            EqSetting::attackSecToParameter (EqSetting::Defaults::dynamicAttackSec),
                            attackText, attackValue, true));
        add (W::setupParam (map, prefix + paramDynamicRelease, prefix + "Release",
                            EqSetting::releaseSecToParameter (EqSetting::Defaults::dynamicReleaseSec),
                            releaseText, releaseValue, true));

        // Spare slots keep the VST2 indices of later bands stable.
        for (const auto& suffix : bandReserveSuffixes())
            add (W::setupParamInt (map, prefix + suffix, prefix + suffix.fromFirstOccurrenceOf ("Band", false, false), 0, 1, 0, {}, {}, true));
    }
}

const juce::StringArray& VyrEqStateHandler::bandReserveSuffixes()
{
    static const juce::StringArray suffixes { "BandReserve06", "BandReserve07", "BandReserve08", "BandReserve09",
                                              "BandReserve10", "BandReserve11", "BandReserve12", "BandReserve13" };
    return suffixes;
}

juce::String VyrEqStateHandler::getBandPrefix (int band)
{
    return "Eq" + juce::String (band).paddedLeft ('0', 2);
}

bool VyrEqStateHandler::isBandParameterId (const juce::String& parameterId)
{
    return parameterId.substring (4, 8) == "Band";
}
