/*
 * Wraps a parameter of JUCE's LV2 hosting. Writes go straight to it, after snapping to a step.
 * Reads on the message thread first run the exchange callback, so that the value is current. The
 * hosted parameter's value and gesture callbacks are forwarded to this one's listeners until
 * detach removes the listener.
 */
#include "Lv2HostParameter.h"

namespace vyrhost
{
Lv2HostParameter::Lv2HostParameter (juce::AudioProcessorParameter& h, juce::String parameterId, std::function<void()> exchangeChanges)
    : hosted (h), id (std::move (parameterId)), exchange (std::move (exchangeChanges))
{
    hosted.addListener (this);
}

void Lv2HostParameter::setValue (float newValue)
{
    // A stepped parameter's description lists its steps: a host offers only those.
    if (const auto steps = getNumSteps(); isDiscrete() && steps >= 2)
        newValue = std::round (juce::jlimit (0.0f, 1.0f, newValue) * (float) (steps - 1)) / (float) (steps - 1);

    // With 5 steps, 0.6 becomes round(2.4) / 4 = 0.5 before it reaches the hosted parameter.
    hosted.setValue (newValue);
}

float Lv2HostParameter::getValue() const
{
    if (attached && juce::MessageManager::existsAndIsCurrentThread())
        exchange();

    return hosted.getValue();
}

Lv2HostParameter::~Lv2HostParameter()
{
    detach();
}

void Lv2HostParameter::detach()
{
    // The flag makes a second call (the owner's, then the destructor's) leave the listener list
    // alone.
    if (attached)
        hosted.removeListener (this);

    attached = false;
}

void Lv2HostParameter::parameterValueChanged (int, float newValue)
{
    sendValueChangedMessageToListeners (newValue);
}

void Lv2HostParameter::parameterGestureChanged (int, bool starting)
{
    if (starting)
        beginChangeGesture();
    else
        endChangeGesture();
}
}
