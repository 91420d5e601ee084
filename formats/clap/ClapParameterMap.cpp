#include "ClapParameterMap.h"

#include <cmath>
#include <functional>

namespace vyrclap
{
namespace
{
// Parameters without an ID string (plain AudioProcessorParameter) are identified by their index,
// as JUCE's own clients do.
juce::String parameterIdOf (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    return juce::String (parameter.getParameterIndex());
}

juce::String groupPathOf (juce::AudioProcessor& processor, juce::AudioProcessorParameter& parameter)
{
    juce::StringArray names;

    for (const auto* group : processor.getParameterTree().getGroupsForParameter (&parameter))
        names.add (group->getName());

    return names.joinIntoString ("/");
}

void copyText (const juce::String& text, char* destination, size_t capacity)
{
    text.copyToUTF8 (destination, capacity);
}
}

ClapParameterMap::ClapParameterMap (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    entries.reserve ((size_t) parameters.size());
    indexById.reserve ((size_t) parameters.size());

    for (auto* parameter : parameters)
    {
        const auto id = idForParameterId (parameterIdOf (*parameter));

        // Two ID strings with one hash would make one of them unreachable; rename one of them.
        jassert (indexById.count (id) == 0);

        indexById.emplace (id, entries.size());
        entries.push_back ({ parameter, id, groupPathOf (processor, *parameter) });
    }
}

clap_id ClapParameterMap::idForParameterId (const juce::String& parameterId) noexcept
{
    return static_cast<clap_id> (parameterId.hashCode()) & 0x7fffffffu;
}

bool ClapParameterMap::fillInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= entries.size())
        return false;

    const auto& entry = entries[index];
    const auto& parameter = *entry.parameter;
    const auto steps = steppedCount (parameter);

    info = {};
    info.id = entry.id;
    info.cookie = const_cast<Entry*> (&entry);
    info.flags = (parameter.isAutomatable() ? (uint32_t) CLAP_PARAM_IS_AUTOMATABLE : 0u)
               | (steps > 0 ? (uint32_t) CLAP_PARAM_IS_STEPPED : 0u);
    copyText (parameter.getName ((int) CLAP_NAME_SIZE - 1), info.name, CLAP_NAME_SIZE);
    copyText (entry.module, info.module, CLAP_PATH_SIZE);
    info.min_value = 0.0;
    info.max_value = steps > 0 ? (double) (steps - 1) : 1.0;
    info.default_value = toClapValue (parameter, parameter.getDefaultValue());
    return true;
}

juce::AudioProcessorParameter* ClapParameterMap::find (clap_id id, const void* cookie) const noexcept
{
    // A host hands back the cookie of the info record (the entry's address); trust it only when
    // it points into the table and matches the ID.
    const auto* first = entries.data();
    const auto* entry = static_cast<const Entry*> (cookie);

    if (entry != nullptr && std::less_equal<const Entry*>() (first, entry)
        && std::less<const Entry*>() (entry, first + entries.size()) && entry->id == id)
        return entry->parameter;

    const auto found = indexById.find (id);
    return found != indexById.end() ? entries[found->second].parameter : nullptr;
}

clap_id ClapParameterMap::idAtIndex (int parameterIndex) const noexcept
{
    return juce::isPositiveAndBelow (parameterIndex, (int) entries.size()) ? entries[(size_t) parameterIndex].id
                                                                         : CLAP_INVALID_ID;
}

float ClapParameterMap::toNormalised (const juce::AudioProcessorParameter& parameter, double clapValue) noexcept
{
    if (! std::isfinite (clapValue))
        return parameter.getValue();

    const auto steps = steppedCount (parameter);
    const auto normalised = steps > 0 ? std::round (clapValue) / (double) (steps - 1) : clapValue;
    return (float) juce::jlimit (0.0, 1.0, normalised);
}

double ClapParameterMap::toClapValue (const juce::AudioProcessorParameter& parameter, float normalised) noexcept
{
    const auto steps = steppedCount (parameter);
    const auto clamped = (double) juce::jlimit (0.0f, 1.0f, normalised);
    return steps > 0 ? std::round (clamped * (steps - 1)) : clamped;
}

int ClapParameterMap::steppedCount (const juce::AudioProcessorParameter& parameter) noexcept
{
    // JUCE reports continuous parameters with a huge step count; only a discrete parameter with a
    // countable number of steps is offered as stepped.
    constexpr int maximumSteps = 1 << 16;
    const auto steps = parameter.getNumSteps();
    return (parameter.isDiscrete() || parameter.isBoolean()) && steps >= 2 && steps <= maximumSteps ? steps : 0;
}
}
