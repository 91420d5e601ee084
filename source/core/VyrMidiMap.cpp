/*
 * Translates MIDI controller numbers into positions in the processor's parameter list, and
 * positions back into IDs. The constructor builds the ID-to-position table once. After that, each
 * controller slot and the learn target is a single atomic int, so getParameterIndex and learn on
 * the audio thread only load and store. An ID that no parameter has is stored as text beside a
 * sentinel slot value. The state writer can then save it back, while the slot still drives
 * nothing.
 */
#include "VyrMidiMap.h"

VyrMidiMap::VyrMidiMap (const juce::Array<juce::AudioProcessorParameter*>& hostParameters)
{
    parameters.ensureStorageAllocated (hostParameters.size());

    for (auto* parameter : hostParameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        jassert (ranged != nullptr);

        if (ranged == nullptr)
            continue;

        // parameters.size() before the add is the new parameter's position, so the two tables stay
        // aligned. If two parameters share an ID, emplace keeps the first one's position.
        indexById.emplace (ranged->getParameterID(), parameters.size());
        parameters.add (ranged);
    }

    // Every slot starts unmapped.
    for (auto& slot : parameterIndices)
        slot.store (noParameter, std::memory_order_relaxed);
}

//==============================================================================
juce::String VyrMidiMap::getParameterId (int controller) const
{
    // This acquire load pairs with the release store in setParameterId, so the foreign ID text
    // written before that store is visible here.
    if (isController (controller) && parameterIndices[(size_t) controller].load (std::memory_order_acquire) == foreignParameter)
        return foreignIds[(size_t) controller].load();

    if (const auto* parameter = getParameter (getParameterIndex (controller)))
        return parameter->getParameterID();

    return {};
}

bool VyrMidiMap::setParameterId (int controller, const juce::String& parameterId)
{
    if (! isController (controller))
        return false;

    // For example, a known ID at position 40 stores 40 and returns true. An unknown ID stores
    // foreignParameter and returns false. An empty ID stores noParameter and returns true.
    const auto index = parameterId.isEmpty() ? noParameter : indexOf (parameterId);
    const auto isForeign = parameterId.isNotEmpty() && index == noParameter;

    // The text first: a writer that sees the foreign slot value must find its ID.
    if (isForeign)
        foreignIds[(size_t) controller].store (parameterId);

    parameterIndices[(size_t) controller].store (isForeign ? foreignParameter : index, std::memory_order_release);
    return ! isForeign;
}

void VyrMidiMap::clear() noexcept
{
    for (auto& slot : parameterIndices)
        slot.store (noParameter, std::memory_order_relaxed);
}

//==============================================================================
void VyrMidiMap::setLearnTarget (const juce::String& parameterId) noexcept
{
    // An unknown ID stores noParameter, so learn then maps nothing.
    learnTarget.store (indexOf (parameterId), std::memory_order_relaxed);
}

juce::String VyrMidiMap::getLearnTarget() const
{
    if (const auto* parameter = getParameter (learnTarget.load (std::memory_order_relaxed)))
        return parameter->getParameterID();

    return {};
}

//==============================================================================
int VyrMidiMap::getParameterIndex (int controller) const noexcept
{
    if (! isController (controller))
        return noParameter;

    // A foreign entry drives nothing.
    const auto index = parameterIndices[(size_t) controller].load (std::memory_order_relaxed);
    return index == foreignParameter ? noParameter : index;
}

void VyrMidiMap::learn (int controller) noexcept
{
    if (! isController (controller) || ! learnEnabled.load (std::memory_order_relaxed))
        return;

    // This overwrites whatever the slot held, including a foreign entry.
    if (const auto target = learnTarget.load (std::memory_order_relaxed); target != noParameter)
        parameterIndices[(size_t) controller].store (target, std::memory_order_relaxed);
}

int VyrMidiMap::indexOf (const juce::String& parameterId) const noexcept
{
    const auto found = indexById.find (parameterId);
    return found != indexById.end() ? found->second : noParameter;
}

juce::RangedAudioParameter* VyrMidiMap::getParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters.getUnchecked (index) : nullptr;
}
