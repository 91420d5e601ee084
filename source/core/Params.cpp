#include "Params.h"

#include "VyrEqStateHandler.h"

#include <cmath>

namespace
{
constexpr float minusInfinityDb = -100.0f;

/** Drops a label that the value text puts before the number, so that a host that hands the
    displayed text back gets the displayed value. */
juce::String withoutPrefix (const juce::String& text, const juce::String& prefix)
{
    const auto trimmed = text.trimStart();
    return trimmed.startsWithIgnoreCase (prefix) ? trimmed.substring (prefix.length()) : trimmed;
}

/** Volume-style parameters: gain (2v)², shown in dB with "-INF" at -100 dB and below. */
juce::String levelText (float v)
{
    const auto gain = 4.0f * v * v;
    const auto dB = gain > 0.0f ? std::max (20.0f * std::log10 (gain), minusInfinityDb) : minusInfinityDb;
    return juce::Decibels::toString (dB, 2, minusInfinityDb);
}

float levelValue (const juce::String& text)
{
    const auto dB = ITreeStateWrapper::readNumber (text);
    const auto gain = dB > minusInfinityDb ? std::pow (10.0f, dB / 20.0f) : 0.0f;
    return std::sqrt (gain) * 0.5f;
}

ITreeStateWrapper::FloatToText prefixedLevelText (const juce::String& prefix)
{
    return [prefix] (float v, int) { return prefix + levelText (v); };
}

ITreeStateWrapper::TextToFloat prefixedLevelValue (const juce::String& prefix)
{
    return [prefix] (const juce::String& text) { return levelValue (withoutPrefix (text, prefix)); };
}

/** The integer part of a percentage. A value parsed from a typed whole number may lie a float
    rounding below it (31 % parses to 0.65499997): that still shows the number typed, not one less. */
int wholePercent (float percent)
{
    const auto nearest = std::round (percent);
    return (int) (std::abs (percent - nearest) < 1.0e-3f ? nearest : percent);
}

juce::String panText (float v, int)
{
    return juce::String (wholePercent (v * 200.0f - 100.0f)) + " %";
}

juce::String processingText (int mode, int)
{
    return juce::isPositiveAndBelow (mode, ProcessingMode::numModes) ? juce::String (ProcessingMode::names[(size_t) mode])
                                                                     : juce::String ("Invalid");
}

/** Accepts the mode's text (any case) as well as the plain index. */
int processingIndex (const juce::String& text)
{
    const auto trimmed = text.trim();

    for (int i = 0; i < ProcessingMode::numModes; ++i)
        if (trimmed.equalsIgnoreCase (ProcessingMode::names[(size_t) i]))
            return i;

    return trimmed.getIntValue();
}

float panValue (const juce::String& text)
{
    return ITreeStateWrapper::readNumber (text) * 0.005f + 0.5f;
}

juce::String scaleText (float v, int)
{
    return "SCALE " + juce::String (wholePercent (v * 200.0f)) + " %";
}

float scaleValue (const juce::String& text)
{
    return ITreeStateWrapper::readNumber (withoutPrefix (text, "SCALE")) * 0.005f;
}
} // namespace

//==============================================================================
Params::Params (juce::AudioProcessor& processor)
    : treeState (processor, &undoManager, "VYR-EQ", createParameterLayout()),
      midiMap (processor.getParameters())
{
}

Params::~Params()
{
    parameterMap.clear();
}

juce::RangedAudioParameter* Params::getParameter (juce::String parameterId)
{
    return parameterMap[parameterId];
}

ProcessingMode::Mode Params::processingMode() const noexcept
{
    const auto* parameter = parameterMap[paramProcessing];
    return ProcessingMode::fromIndex (juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())));
}

juce::AudioProcessorValueTreeState::ParameterLayout Params::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto& map = parameterMap;

    layout.add (setupParamInt (map, paramBypass, "On / Off", 0, 1, 0, {}, {}, false));
    layout.add (setupParam (map, paramVolume, "Volume", 0.5f, prefixedLevelText ({}), levelValue, false));
    layout.add (setupParam (map, paramPan, "Pan", 0.5f, panText, panValue, false));
    layout.add (setupParamInt (map, paramPhase, "Phase", 0, 1, 0, {}, {}, false));
    layout.add (setupParamInt (map, paramMiddleSideVolumeEnabled, "MS Enabled", 0, 1, 0, {}, {}, false));
    layout.add (setupParam (map, paramMiddleVolume, "Mid Vol", 0.5f, prefixedLevelText ("M "), prefixedLevelValue ("M"), false));
    layout.add (setupParam (map, paramSideVolume, "Side Vol", 0.5f, prefixedLevelText ("S "), prefixedLevelValue ("S"), false));
    layout.add (setupParam (map, paramGainScale, "Gain Scale", 0.5f, scaleText, scaleValue, false));
    layout.add (setupParamInt (map, paramShowSpectrum, "Show Spectrum", 0, 1, 1, {}, {}, false));
    layout.add (setupParamInt (map, paramSelectedBand, "Selected Band", 0, numBands - 1, 0, {}, {}, false));
    layout.add (setupParamInt (map, paramMidiLearn, "Midi Learn", 0, 1, 0, {}, {}, true));
    layout.add (setupParamInt (map, paramMidiClear, "Midi Clear", 0, 1, 0, {}, {}, true));
    layout.add (setupParamInt (map, paramMidiLock, "Midi Lock", 0, 1, 0, {}, {}, true));
    layout.add (setupParamInt (map, paramMidiEditSelected, "Edit Selected", 0, 1, 0, {}, {}, true));

    // Spare slots keep the VST2 indices of later parameters stable.
    for (int i = 0; i < 8; ++i)
    {
        const auto number = juce::String (i).paddedLeft ('0', 2);
        layout.add (setupParamInt (map, "Reserve" + number, "Reserve " + number, 0, 1, 0, {}, {}, true));
    }

    VyrEqStateHandler::registerAudioParameters (map, layout);

    // After the bands, so that no earlier index moves.
    layout.add (setupParamInt (map, paramProcessing, "Processing", 0, ProcessingMode::numModes - 1, ProcessingMode::zeroLatency,
                               processingText, processingIndex, false));
    return layout;
}
