#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace vyrclap
{
/** The audio-port configurations offered to the host: every combination of mono or stereo main
    input and output and no, mono or stereo side chain that the processor accepts.

    CLAP has no inactive ports: a port the plug-in declares is a port the host can route to. So the
    plug-in starts in the processor's default layout with every bus switched on, and a host that
    wants fewer ports selects another configuration. Main thread only. */
class ClapPortLayouts
{
public:
    explicit ClapPortLayouts (const juce::AudioProcessor& processor);

    //==============================================================================
    [[nodiscard]] uint32_t size() const noexcept { return (uint32_t) layouts.size(); }
    bool fillConfig (uint32_t index, clap_audio_ports_config_t& config) const;

    /** The processor layout of a configuration ID, if the ID is one of ours. */
    [[nodiscard]] std::optional<juce::AudioProcessor::BusesLayout> find (clap_id configId) const;

    /** The layout to start with (see the class comment). */
    [[nodiscard]] juce::AudioProcessor::BusesLayout initial() const { return initialLayout; }

    //==============================================================================
    /** Port record of the processor's enabled bus with this ordinal; false if there is none. */
    static bool fillPortInfo (const juce::AudioProcessor& processor, uint32_t index, bool isInput,
                              clap_audio_port_info_t& info);
    /** Number of enabled buses, which is the number of ports. */
    [[nodiscard]] static uint32_t portCount (const juce::AudioProcessor& processor, bool isInput);
    /** Bus index of the enabled bus with this ordinal, or -1. */
    [[nodiscard]] static int busIndexOfPort (const juce::AudioProcessor& processor, bool isInput, uint32_t port);

private:
    struct Layout
    {
        int mainIns, mainOuts, sideChain;
        [[nodiscard]] clap_id id() const noexcept { return (clap_id) (mainIns * 100 + mainOuts * 10 + sideChain); }
    };

    [[nodiscard]] juce::AudioProcessor::BusesLayout toBusesLayout (const Layout& layout) const;

    const juce::AudioProcessor& processor;
    std::vector<Layout> layouts;
    juce::AudioProcessor::BusesLayout initialLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPortLayouts)
};
}
