/*
 * Adapts one CLAP parameter to JUCE's hosted-parameter interface, converting between JUCE's 0..1
 * position and the plug-in's own range in both directions. The cached normalised value is atomic;
 * setValue stores the value actually sent and passes it to the owner's sender, while
 * updateFromPlugin only stores and notifies listeners, so plug-in reports are not echoed back.
 * Texts and parsing go through the plug-in's callbacks with numeric fallbacks.
 */
#include "ClapHostParameter.h"

#include <limits>

namespace vyrhost
{
ClapHostParameter::ClapHostParameter (const clap_plugin_t& p, const clap_plugin_params_t& ps,
                                      const clap_param_info_t& info, Sender sender)
    : plugin (p),
      params (ps),
      id (info.id),
      cookie (info.cookie),
      name (juce::String::fromUTF8 (info.name)),
      minimum (info.min_value),
      maximum (info.max_value),
      defaultValue (info.default_value),
      stepped ((info.flags & CLAP_PARAM_IS_STEPPED) != 0),
      automatable ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0),
      sendToPlugin (std::move (sender)),
      value (0.0f)
{
    double current = defaultValue;
    // Starts from the plug-in's current value when get_value exists and succeeds, otherwise from
    // the declared default.
    value = toNormalised (params.get_value != nullptr && params.get_value (&plugin, id, &current) ? current : defaultValue);
}

double ClapHostParameter::toClapValue (float normalised) const noexcept
{
    const auto clamped = juce::jlimit (0.0f, 1.0f, normalised);

    // As JUCE maps its whole-number parameters (in float, half steps to the even step), so one host
    // position means the same step in the VST3 and the CLAP module.
    if (stepped)
        return (double) juce::roundToInt ((float) minimum + clamped * (float) (maximum - minimum));

    return minimum + (double) clamped * (maximum - minimum);
}

float ClapHostParameter::toNormalised (double clapValue) const noexcept
{
    // A range with maximum not above minimum always maps to 0; with range -1..1 the value 0 maps
    // to 0.5.
    return maximum > minimum ? (float) juce::jlimit (0.0, 1.0, (clapValue - minimum) / (maximum - minimum)) : 0.0f;
}

double ClapHostParameter::readFromPlugin() const
{
    double current = std::numeric_limits<double>::quiet_NaN();
    // NaN marks a missing callback or a failed read.
    return params.get_value != nullptr && params.get_value (&plugin, id, &current) ? current : std::numeric_limits<double>::quiet_NaN();
}

void ClapHostParameter::updateFromPlugin (double clapValue)
{
    const auto normalised = toNormalised (clapValue);
    // Storing before notifying means listeners reading getValue() see the new value.
    value = normalised;
    sendValueChangedMessageToListeners (normalised);
}

void ClapHostParameter::setValue (float newValue)
{
    // A host holds what it sent: for a stepped parameter the whole number, not the position between.
    value = toNormalised (toClapValue (newValue));
    sendToPlugin (id, cookie, toClapValue (newValue));
}

juce::String ClapHostParameter::getText (float normalised, int maximumStringLength) const
{
    // Zero-initialised so the text stays terminated if the plug-in writes nothing.
    char text[CLAP_NAME_SIZE] {};

    if (params.value_to_text != nullptr && params.value_to_text (&plugin, id, toClapValue (normalised), text, sizeof (text)))
        return juce::String::fromUTF8 (text).substring (0, maximumStringLength);

    // Without plug-in text the CLAP value is shown as a plain number.
    return juce::String (toClapValue (normalised)).substring (0, maximumStringLength);
}

float ClapHostParameter::getValueForText (const juce::String& text) const
{
    double result = 0.0;

    if (params.text_to_value != nullptr && params.text_to_value (&plugin, id, text.toRawUTF8(), &result))
        return toNormalised (result);

    // Unparseable text leaves the value where it is.
    return getValue();
}

int ClapHostParameter::getNumSteps() const
{
    // Counts whole numbers inclusive, so range 0..4 has 5 steps.
    return stepped ? (int) (maximum - minimum) + 1 : juce::AudioProcessor::getDefaultNumParameterSteps();
}
}
