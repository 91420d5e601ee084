/*
 * Works out which audio-port configurations a JUCE processor accepts and answers CLAP port queries
 * from that list and from the processor's current buses. The constructor tries every mono or
 * stereo main input and output, each with a stereo, mono or no side chain, and keeps the ones the
 * processor accepts. It also picks a starting layout in which every disabled bus is switched on.
 * fillConfig and find read the stored list, by index or by an ID built from the three channel
 * counts. The static helpers read the processor's live buses and count only enabled buses as
 * ports.
 */
#include "ClapPortLayouts.h"

namespace vyrclap
{
namespace
{
// Only 1 and 2 give a real channel set; 0, meaning no side chain, gives disabled, which switches
// that bus off in toBusesLayout.
juce::AudioChannelSet channelSetFor (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono()
         : channels == 2 ? juce::AudioChannelSet::stereo()
                         : juce::AudioChannelSet::disabled();
}

const char* portTypeFor (int channels)
{
    return channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : nullptr;
}

// Any count other than 1 reads as "stereo"; the callers pass only 1 or 2.
juce::String describe (int channels)
{
    return channels == 1 ? "mono" : "stereo";
}
}

ClapPortLayouts::ClapPortLayouts (const juce::AudioProcessor& p)
    : processor (p)
{
    // Without a second input bus only the sideChain 0 combinations are tried.
    const auto hasSideChain = processor.getBusCount (true) > 1;

    // This loop order fixes the config indices: stereo side chain first, and within each,
    // stereo-to-stereo, stereo-to-mono, mono-to-stereo, then mono-to-mono.
    for (const auto sideChain : { 2, 1, 0 })
        for (const auto mainIns : { 2, 1 })
            for (const auto mainOuts : { 2, 1 })
                if ((hasSideChain || sideChain == 0)
                    && processor.checkBusesLayoutSupported (toBusesLayout ({ mainIns, mainOuts, sideChain })))
                    layouts.push_back ({ mainIns, mainOuts, sideChain });

    auto everyBusOn = processor.getBusesLayout();

    for (const auto isInput : { true, false })
        for (int bus = 0; bus < processor.getBusCount (isInput); ++bus)
            if (auto& set = (isInput ? everyBusOn.inputBuses : everyBusOn.outputBuses).getReference (bus); set.isDisabled())
                set = processor.getBus (isInput, bus)->getDefaultLayout();

    // If the processor rejects the all-buses-on layout, the plug-in starts from its current layout
    // unchanged.
    initialLayout = processor.checkBusesLayoutSupported (everyBusOn) ? everyBusOn : processor.getBusesLayout();
}

bool ClapPortLayouts::fillConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    if (index >= layouts.size())
        return false;

    const auto& layout = layouts[index];
    // Example: mainIns 2, mainOuts 1, sideChain 1 gives "stereo to mono with mono side chain" and
    // ID 211.
    juce::String name = layout.mainIns == layout.mainOuts ? (layout.mainIns == 1 ? "Mono" : "Stereo")
                                                          : describe (layout.mainIns) + " to " + describe (layout.mainOuts);

    if (layout.sideChain > 0)
        name << " with " << describe (layout.sideChain) << " side chain";

    config = {};
    config.id = layout.id();
    name.copyToUTF8 (config.name, CLAP_NAME_SIZE);
    // The side chain is a second input port only when this layout has one.
    config.input_port_count = layout.sideChain > 0 ? 2 : 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = (uint32_t) layout.mainIns;
    config.main_input_port_type = portTypeFor (layout.mainIns);
    config.has_main_output = true;
    config.main_output_channel_count = (uint32_t) layout.mainOuts;
    config.main_output_port_type = portTypeFor (layout.mainOuts);
    return true;
}

std::optional<juce::AudioProcessor::BusesLayout> ClapPortLayouts::find (clap_id configId) const
{
    for (const auto& layout : layouts)
        if (layout.id() == configId)
            return toBusesLayout (layout);

    return std::nullopt;
}

juce::AudioProcessor::BusesLayout ClapPortLayouts::toBusesLayout (const Layout& layout) const
{
    juce::AudioProcessor::BusesLayout result;

    // Input buses past the side chain, and output buses past the main one, are always disabled.
    for (int bus = 0; bus < processor.getBusCount (true); ++bus)
        result.inputBuses.add (bus == 0 ? channelSetFor (layout.mainIns)
                             : bus == 1 ? channelSetFor (layout.sideChain)
                                        : juce::AudioChannelSet::disabled());

    for (int bus = 0; bus < processor.getBusCount (false); ++bus)
        result.outputBuses.add (bus == 0 ? channelSetFor (layout.mainOuts) : juce::AudioChannelSet::disabled());

    return result;
}

uint32_t ClapPortLayouts::portCount (const juce::AudioProcessor& processor, bool isInput)
{
    uint32_t count = 0;

    for (int bus = 0; bus < processor.getBusCount (isInput); ++bus)
        if (processor.getBus (isInput, bus)->isEnabled())
            ++count;

    return count;
}

int ClapPortLayouts::busIndexOfPort (const juce::AudioProcessor& processor, bool isInput, uint32_t port)
{
    for (int bus = 0; bus < processor.getBusCount (isInput); ++bus)
        if (processor.getBus (isInput, bus)->isEnabled() && port-- == 0)
            return bus;

    return -1;
}

bool ClapPortLayouts::fillPortInfo (const juce::AudioProcessor& processor, uint32_t index, bool isInput,
                                    clap_audio_port_info_t& info)
{
    const auto busIndex = busIndexOfPort (processor, isInput, index);

    if (busIndex < 0)
        return false;

    const auto* bus = processor.getBus (isInput, busIndex);
    const auto channels = bus->getNumberOfChannels();

    // The main ports may share buffers when their channel counts match.
    const auto* other = processor.getBus (! isInput, 0);
    // Only bus 0 can pair, and only when the opposite direction's bus 0 is enabled with the same
    // channel count.
    const auto pairsInPlace = busIndex == 0 && other != nullptr && other->isEnabled()
                              && other->getNumberOfChannels() == channels;

    info = {};
    // The port ID is the bus index, not the ordinal, so IDs skip disabled buses, and the
    // in_place_pair of 0 names the other main bus.
    info.id = (clap_id) busIndex;
    bus->getName().copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.flags = busIndex == 0 ? (uint32_t) CLAP_AUDIO_PORT_IS_MAIN : 0u;
    info.channel_count = (uint32_t) channels;
    info.port_type = portTypeFor (channels);
    info.in_place_pair = pairsInPlace ? 0 : CLAP_INVALID_ID;
    return true;
}
}
