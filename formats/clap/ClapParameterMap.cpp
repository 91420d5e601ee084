#include "ClapParameterMap.h"

#include <cmath>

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
    const auto steps = steppedRange (parameter);

    info = {};
    info.id = entry.id;
    info.cookie = const_cast<Entry*> (&entry);
    info.flags = (parameter.isAutomatable() ? (uint32_t) CLAP_PARAM_IS_AUTOMATABLE : 0u)
               | (steps.isEmpty() ? 0u : (uint32_t) CLAP_PARAM_IS_STEPPED);
    copyText (parameter.getName ((int) CLAP_NAME_SIZE - 1), info.name, CLAP_NAME_SIZE);
    copyText (entry.module, info.module, CLAP_PATH_SIZE);
    info.min_value = steps.isEmpty() ? 0.0 : (double) steps.getStart();
    info.max_value = steps.isEmpty() ? 1.0 : (double) steps.getEnd();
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

    const auto steps = steppedRange (parameter);

    if (steps.isEmpty())
        return (float) juce::jlimit (0.0, 1.0, clapValue);

    const auto step = std::round (juce::jlimit ((double) steps.getStart(), (double) steps.getEnd(), clapValue));

    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return juce::jlimit (0.0f, 1.0f, ranged->convertTo0to1 ((float) step));

    return (float) ((step - steps.getStart()) / (double) steps.getLength());
}

double ClapParameterMap::toClapValue (const juce::AudioProcessorParameter& parameter, float normalised) noexcept
{
    const auto clamped = juce::jlimit (0.0f, 1.0f, normalised);
    const auto steps = steppedRange (parameter);

    if (steps.isEmpty())
        return (double) clamped;

    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
    const auto value = ranged != nullptr ? (double) ranged->convertFrom0to1 (clamped)
                                         : steps.getStart() + (double) clamped * steps.getLength();
    return juce::jlimit ((double) steps.getStart(), (double) steps.getEnd(), std::round (value));
}

juce::Range<int> ClapParameterMap::steppedRange (const juce::AudioProcessorParameter& parameter) noexcept
{
    // Whole-number parameters travel as their own values (a band type 0..7, a switch 0..1), so a
    // host offers exactly those and reads back what it set.
    if (const auto* integer = dynamic_cast<const juce::AudioParameterInt*> (&parameter))
        return { integer->getRange().getStart(), integer->getRange().getEnd() };

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return { 0, 1 };

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return { 0, juce::jmax (1, choice->choices.size() - 1) };

    // Any other discrete parameter as its step index. JUCE reports continuous parameters with a
    // huge step count; only a countable number of steps is offered as stepped.
    constexpr int maximumSteps = 1 << 16;
    const auto steps = parameter.getNumSteps();
    return (parameter.isDiscrete() || parameter.isBoolean()) && steps >= 2 && steps <= maximumSteps ? juce::Range<int> { 0, steps - 1 }
                                                                                                      : juce::Range<int>();
}
}
