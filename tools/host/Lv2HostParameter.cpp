#include "Lv2HostParameter.h"

namespace vyrhost
{
Lv2HostParameter::Lv2HostParameter (juce::AudioProcessorParameter& h, juce::String parameterId, std::function<void()> exchangeChanges)
    : hosted (h), id (std::move (parameterId)), exchange (std::move (exchangeChanges))
{
    hosted.addListener (this);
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
