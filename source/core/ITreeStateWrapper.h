#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Parameter lookup by ID, and the factory functions that create host parameters and record them
    in an ID-to-parameter map.

    Never deleted through this base: its destructor is protected and not virtual.
*/
class ITreeStateWrapper
{
public:
    /** Parameter ID to parameter; the processor owns the parameters. */
    using ParameterMap = juce::HashMap<juce::String, juce::RangedAudioParameter*>;

    /** Value to text; the second argument is the host's maximum length, which these texts ignore. */
    using IntToText = std::function<juce::String (int value, int maximumLength)>;
    using TextToInt = std::function<int (const juce::String& text)>;
    using FloatToText = std::function<juce::String (float value, int maximumLength)>;
    using TextToFloat = std::function<float (const juce::String& text)>;

    /** The parameter with this ID, or nullptr when there is none. */
    virtual juce::RangedAudioParameter* getParameter (juce::String parameterId) = 0;

    //==============================================================================
    /** Creates an integer parameter (version hint 1, generic, automatable, discrete) and records it
        in the map under its ID. Empty text functions keep the framework's decimal conversion. */
    static std::unique_ptr<juce::AudioParameterInt> setupParamInt (ParameterMap& map,
                                                                   const juce::String& parameterId,
                                                                   const juce::String& name,
                                                                   int minimum,
                                                                   int maximum,
                                                                   int defaultValue,
                                                                   IntToText valueToText,
                                                                   TextToInt textToValue,
                                                                   bool isMeta);

    /** Creates a float parameter on the plain range 0..1; see the overload with a range. */
    static std::unique_ptr<juce::AudioParameterFloat> setupParam (ParameterMap& map,
                                                                  const juce::String& parameterId,
                                                                  const juce::String& name,
                                                                  float defaultValue,
                                                                  FloatToText valueToText,
                                                                  TextToFloat textToValue,
                                                                  bool isMeta);

    /** Creates a float parameter (version hint 1, generic, automatable) and records it in the map
        under its ID. An empty text-to-value function reads the text's leading number
        (see readNumber); whatever the function returns is limited to the range, so host text
        can never produce a value outside it. */
    static std::unique_ptr<juce::AudioParameterFloat> setupParam (ParameterMap& map,
                                                                  const juce::String& parameterId,
                                                                  const juce::String& name,
                                                                  juce::NormalisableRange<float> range,
                                                                  float defaultValue,
                                                                  FloatToText valueToText,
                                                                  TextToFloat textToValue,
                                                                  bool isMeta);

    /** The number a host text begins with, as juce::String::getFloatValue reads it (0 when the
        text begins with no number); "nan" reads as 0 too, so no text can make a value NaN.
        Infinite values are kept: the parameter ranges limit them. */
    [[nodiscard]] static float readNumber (const juce::String& text) noexcept;

protected:
    ITreeStateWrapper() = default;
    ~ITreeStateWrapper() = default;
};
