/*
 * Builds the framework's integer and float host parameters with shared attributes (generic
 * category, automatable, the caller's meta flag) and records each one in the caller's
 * ID-to-parameter map before handing ownership back. The map keeps only a raw pointer, so whoever
 * takes the returned parameter, such as the processor's layout, must keep it alive for as long as
 * the map is read. Float parameters run host text through a parse step that turns NaN into the
 * range start and limits every other value to the range. Integer parameters keep their text
 * functions as given.
 */
#include "ITreeStateWrapper.h"

#include "SteppedParameterInt.h"

#include <cmath>

namespace
{
// Applies the attributes both parameter kinds share; one template serves both attribute types
// because each builder call returns its own type.
template <typename Attributes>
Attributes commonAttributes (Attributes attributes, bool isMeta)
{
    return attributes.withCategory (juce::AudioProcessorParameter::genericParameter)
                     .withMeta (isMeta)
                     .withAutomatable (true);
}

// Stores the raw pointer under the parameter's ID and passes ownership straight back; a second
// parameter with the same ID replaces the earlier map entry, since HashMap::set overwrites.
template <typename Parameter>
std::unique_ptr<Parameter> record (ITreeStateWrapper::ParameterMap& map, std::unique_ptr<Parameter> parameter)
{
    map.set (parameter->getParameterID(), parameter.get());
    return parameter;
}
} // namespace

std::unique_ptr<juce::AudioParameterInt> ITreeStateWrapper::setupParamInt (ParameterMap& map,
                                                                           const juce::String& parameterId,
                                                                           const juce::String& name,
                                                                           int minimum,
                                                                           int maximum,
                                                                           int defaultValue,
                                                                           IntToText valueToText,
                                                                           TextToInt textToValue,
                                                                           bool isMeta)
{
    auto attributes = commonAttributes (juce::AudioParameterIntAttributes(), isMeta)
                          .withStringFromValueFunction (std::move (valueToText))
                          .withValueFromStringFunction (std::move (textToValue));

    // Held through the framework base type so that record deduces, and returns, exactly the
    // declared return type.
    std::unique_ptr<juce::AudioParameterInt> parameter = std::make_unique<SteppedParameterInt> (juce::ParameterID { parameterId, 1 },
                                                                                                name,
                                                                                                minimum,
                                                                                                maximum,
                                                                                                defaultValue,
                                                                                                attributes);
    return record (map, std::move (parameter));
}

std::unique_ptr<juce::AudioParameterFloat> ITreeStateWrapper::setupParam (ParameterMap& map,
                                                                          const juce::String& parameterId,
                                                                          const juce::String& name,
                                                                          float defaultValue,
                                                                          FloatToText valueToText,
                                                                          TextToFloat textToValue,
                                                                          bool isMeta)
{
    // Forwards with the plain 0..1 range, so parsed host text is limited to 0..1: text reading 1.5
    // stores 1.
    return setupParam (map, parameterId, name, { 0.0f, 1.0f }, defaultValue, std::move (valueToText), std::move (textToValue), isMeta);
}

std::unique_ptr<juce::AudioParameterFloat> ITreeStateWrapper::setupParam (ParameterMap& map,
                                                                          const juce::String& parameterId,
                                                                          const juce::String& name,
                                                                          juce::NormalisableRange<float> range,
                                                                          float defaultValue,
                                                                          FloatToText valueToText,
                                                                          TextToFloat textToValue,
                                                                          bool isMeta)
{
    // With no parser the lambda below would have nothing to call; readNumber takes its place so
    // the limit to the range always applies.
    if (textToValue == nullptr)
        textToValue = readNumber;

    // The framework's normalisation asserts on values outside the range, and NaN would pass
    // through it untouched: limit host text here, where the range is known.
    auto limitedTextToValue = [start = range.start, end = range.end, parse = std::move (textToValue)] (const juce::String& text)
    {
        const auto value = parse (text);
        // Example on a range of -24..24: text "30" parses to 30 and is limited to 24, while NaN
        // from a caller's parser gives -24, the range start.
        return std::isnan (value) ? start : juce::jlimit (start, end, value);
    };

    auto attributes = commonAttributes (juce::AudioParameterFloatAttributes(), isMeta)
                          .withStringFromValueFunction (std::move (valueToText))
                          .withValueFromStringFunction (std::move (limitedTextToValue));

    return record (map, std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { parameterId, 1 },
                                                                    name,
                                                                    range,
                                                                    defaultValue,
                                                                    attributes));
}

float ITreeStateWrapper::readNumber (const juce::String& text) noexcept
{
    const auto value = text.getFloatValue();
    // Replacing NaN with 0 keeps any text from yielding NaN; infinities pass through for the range
    // limit in setupParam to catch.
    return std::isnan (value) ? 0.0f : value;
}
