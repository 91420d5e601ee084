#pragma once

#include "PluginSession.h"

#include <vector>

/** The plug-in's parameter at an index of its list; the list has the same order in every format. */
inline juce::AudioProcessorParameter& parameterAt (vyrhost::PluginSession& session, int index)
{
    return *session.getInstance().getParameters()[index];
}

/** The normalised values of the first count parameters, in list order: the plug-in's own, without
    the MIDI controller parameters a VST3 host sees after them. */
inline std::vector<float> parameterValues (vyrhost::PluginSession& session, int count)
{
    std::vector<float> values;

    for (int i = 0; i < count; ++i)
        values.push_back (parameterAt (session, i).getValue());

    return values;
}
