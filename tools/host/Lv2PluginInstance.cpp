/*
 * Wraps a plug-in instance made by JUCE's LV2 hosting in an AudioPluginInstance of its own.
 * Creation reads the bundle with lilv for the plug-in URI and release version, and scans its
 * Turtle files for the parameter order. The hosted instance's parameters are then re-added in that
 * order as Lv2HostParameter objects. Every block, real or empty, runs under processLock through
 * runBlock, which also passes on latency changes. Empty blocks carry parameter changes between
 * host and plug-in around state reads and restores, and when a value is read on the message
 * thread.
 */
#include "Lv2PluginInstance.h"

#include <lilv/lilv.h>

#include <map>

namespace vyrhost
{
namespace
{
/** The URI and release of the first plug-in the bundle describes; an empty URI if there is none. */
struct BundlePlugin
{
    juce::String uri, version;
};

// Loads only this bundle into a fresh lilv world, so every plug-in found is one the bundle
// describes. The nodes are declared after the world, so they are freed before it on every return
// path.
BundlePlugin findPlugin (const juce::File& bundle)
{
    std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world (lilv_world_new(), lilv_world_free);
    const auto node = [&] (LilvNode* n) { return std::unique_ptr<LilvNode, decltype (&lilv_node_free)> (n, lilv_node_free); };
    const auto path = juce::File::addTrailingSeparator (bundle.getFullPathName());
    const auto bundleUri = node (lilv_new_file_uri (world.get(), nullptr, path.toRawUTF8()));
    lilv_world_load_bundle (world.get(), bundleUri.get());

    const auto* plugins = lilv_world_get_all_plugins (world.get());

    // Returns from inside the loop, so only the first plug-in is looked at.
    LILV_FOREACH (plugins, i, plugins)
    {
        const auto* plugin = lilv_plugins_get (plugins, i);
        BundlePlugin result { juce::String::fromUTF8 (lilv_node_as_uri (lilv_plugin_get_uri (plugin))), {} };

        // JUCE's LV2 hosting leaves the version out: the description's release names it.
        const auto release = node (lilv_new_uri (world.get(), "http://usefulinc.com/ns/doap#release"));
        const auto revision = node (lilv_new_uri (world.get(), "http://usefulinc.com/ns/doap#revision"));

        // The returned collection is freed here. Only the first release's revision is read, and a
        // release without one leaves the version empty.
        if (auto* releases = lilv_plugin_get_value (plugin, release.get()))
        {
            if (const auto* first = lilv_nodes_get_first (releases))
                if (const auto text = node (lilv_world_get (world.get(), first, revision.get(), nullptr)))
                    result.version = juce::String::fromUTF8 (lilv_node_as_string (text.get()));

            lilv_nodes_free (releases);
        }

        return result;
    }

    return {};
}

/** The plug-in's parameter IDs in the order its description declares them ("plug:ID", then
    "a lv2:Parameter"), which is the plug-in's own order. */
juce::StringArray findParameterOrder (const juce::File& bundle)
{
    // A line scan, not a Turtle parse: a line starting with "plug:" counts only when the next line
    // trims to exactly "a lv2:Parameter ;". For example, "plug:gain" followed by "    a
    // lv2:Parameter ;" adds "gain". Any other layout adds nothing.
    juce::StringArray order;

    for (const auto& file : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
    {
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());

        // The bound i + 1 < size keeps lines[i + 1] in range, and a file of fewer than two lines
        // adds nothing.
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].startsWith ("plug:") && lines[i + 1].trim() == "a lv2:Parameter ;")
                order.add (lines[i].fromFirstOccurrenceOf ("plug:", false, false).trim());
    }

    return order;
}

/** The plug-in's own ID of a parameter JUCE's LV2 hosting names by its URI. */
juce::String ownId (const juce::AudioProcessorParameter& parameter)
{
    // Takes the text after the last colon, so "urn:x:gain" gives "gain". A parameter that is not a
    // HostedAudioProcessorParameter maps to an empty ID.
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    return hosted != nullptr ? hosted->getParameterID().fromLastOccurrenceOf (":", false, false) : juce::String();
}

}

//==================================================================================================
/** The plug-in's editor inside one that belongs to this instance. */
class Lv2PluginInstance::Editor final : public juce::AudioProcessorEditor
{
public:
    // Owns the hosted instance's editor and keeps both sizes equal. resized stretches the inner
    // editor to fill this one, and childBoundsChanged adopts any size the inner editor takes on
    // its own.
    Editor (Lv2PluginInstance& owner, std::unique_ptr<juce::AudioProcessorEditor> editor)
        : juce::AudioProcessorEditor (owner), inner (std::move (editor))
    {
        addAndMakeVisible (*inner);
        setSize (inner->getWidth(), inner->getHeight());
    }

    void resized() override { inner->setBounds (getLocalBounds()); }
    void childBoundsChanged (juce::Component* child) override
    {
        if (child == inner.get())
            setSize (inner->getWidth(), inner->getHeight());
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> inner;
};

// Copies each bus's name, default layout and default enablement, inputs first, so this wrapper
// starts with the hosted instance's buses.
juce::AudioProcessor::BusesProperties Lv2PluginInstance::busesOf (const juce::AudioProcessor& processor)
{
    juce::AudioProcessor::BusesProperties buses;

    for (const auto isInput : { true, false })
    {
        for (int i = 0; i < processor.getBusCount (isInput); ++i)
        {
            const auto* bus = processor.getBus (isInput, i);
            buses.addBus (isInput, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());
        }
    }

    return buses;
}

//==================================================================================================
std::unique_ptr<Lv2PluginInstance> Lv2PluginInstance::create (const juce::File& bundle, juce::String& error)
{
    const auto plugin = findPlugin (bundle);

    if (plugin.uri.isEmpty())
    {
        error = "no LV2 plug-in described in " + bundle.getFullPathName();
        return {};
    }

    auto format = std::make_unique<juce::LV2PluginFormat>();
    // The LV2 format finds plug-ins through its search paths, so the bundle's parent directory
    // must be searched before the URI can be looked up.
    format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, plugin.uri);

    if (found.isEmpty())
    {
        error = "JUCE's LV2 hosting does not know " + plugin.uri;
        return {};
    }

    // On failure the hosting leaves its reason in error, so no text is set here.
    auto hosted = format->createInstanceFromDescription (*found.getFirst(), creationRate, maximumBlockSize, error);

    if (hosted == nullptr)
        return {};

    return std::unique_ptr<Lv2PluginInstance> (new Lv2PluginInstance (std::move (format), std::move (hosted),
                                                                      findParameterOrder (bundle), plugin.version));
}

Lv2PluginInstance::Lv2PluginInstance (std::unique_ptr<juce::LV2PluginFormat> f,
                                      std::unique_ptr<juce::AudioPluginInstance> h,
                                      const juce::StringArray& parameterOrder,
                                      juce::String releaseVersion)
    : juce::AudioPluginInstance (busesOf (*h)), format (std::move (f)), hosted (std::move (h)), version (std::move (releaseVersion)),
      preparedRate (creationRate), preparedBlockSize (maximumBlockSize)
{
    // Parameters whose own ID the description's order does not list are left out of this instance.
    // Among duplicate IDs, the first one emplaced wins.
    std::map<juce::String, juce::AudioProcessorParameter*> byId;

    for (auto* parameter : hosted->getParameters())
        byId.emplace (ownId (*parameter), parameter);

    for (const auto& id : parameterOrder)
        if (const auto it = byId.find (id); it != byId.end())
            addHostedParameter (std::make_unique<Lv2HostParameter> (*it->second, id, [this] { exchangeParameterChanges(); }));

    setLatencySamples (hosted->getLatencySamples());
}

Lv2PluginInstance::~Lv2PluginInstance()
{
    // Hosts delete the editor (which holds the plug-in's UI) before the instance.
    jassert (getActiveEditor() == nullptr);

    // The parameters here outlive the hosting's, which they listen to.
    for (auto* parameter : getParameters())
        static_cast<Lv2HostParameter*> (parameter)->detach();

    // Resetting here destroys the hosted instance before any member of this class, format
    // included.
    hosted.reset();
}

void Lv2PluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    hosted->fillInPluginDescription (description);
    // The release version read from the bundle overrides whatever the hosting filled in.
    description.version = version;
}

void Lv2PluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Re-prepares only on a new rate or a larger block, and the block size is never set below
    // maximumBlockSize. For example, after preparing at 48000 Hz and 512 samples, a call with
    // 48000 and 256 is skipped, while 96000 and 256 prepares again.
    if (sampleRate != preparedRate || maximumExpectedSamplesPerBlock > preparedBlockSize)
    {
        preparedRate = sampleRate;
        preparedBlockSize = juce::jmax (maximumBlockSize, maximumExpectedSamplesPerBlock);
        hosted->prepareToPlay (preparedRate, preparedBlockSize);
    }

    // Latency is read again even when preparation was skipped.
    setLatencySamples (hosted->getLatencySamples());
}

void Lv2PluginInstance::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioPluginInstance::setNonRealtime (isNonRealtime);
    hosted->setNonRealtime (isNonRealtime);
}

juce::AudioProcessorEditor* Lv2PluginInstance::createEditor()
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted->createEditorIfNeeded());
    return editor != nullptr ? new Editor (*this, std::move (editor)) : nullptr;
}

template <typename Block>
void Lv2PluginInstance::runBlock (Block&& block)
{
    // processLock keeps real and empty blocks apart. blockThread records the thread inside a
    // block, so that exchangeParameterChanges can tell when it is called from within one.
    const juce::SpinLock::ScopedLockType lock (processLock);
    blockThread = std::this_thread::get_id();
    block();
    blockThread = std::thread::id();

    // The plug-in reports its latency through its latency port, which the hosted instance reads
    // after each run: a change reaches the host here, as an LV2 host reads the port.
    if (const auto latency = hosted->getLatencySamples(); latency != getLatencySamples())
        setLatencySamples (latency);
}

void Lv2PluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runBlock ([&] { hosted->processBlock (buffer, midi); });
}

void Lv2PluginInstance::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypassed blocks take the same lock and the same latency check.
    runBlock ([&] { hosted->processBlockBypassed (buffer, midi); });
}

void Lv2PluginInstance::exchangeParameterChanges()
{
    // The block running now may have begun before the change it should carry (a restore that took
    // effect meanwhile): the empty block comes after it.
    if (blockThread.load() == std::this_thread::get_id())
        return;

    // Without the early return, re-entering runBlock on the same thread would also spin forever on
    // the non-recursive processLock.
    runBlock ([this]
    {
        // Zero samples, but as many channels as the wider side and at least one. For example, 2
        // inputs and 6 outputs give 6 channels of length 0.
        juce::AudioBuffer<float> empty (juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels()), 0);
        juce::MidiBuffer midi;
        hosted->processBlock (empty, midi);
    });
}

void Lv2PluginInstance::getStateInformation (juce::MemoryBlock& destData)
{
    // The exchange first lets the state include changes made through the parameters since the last
    // block.
    exchangeParameterChanges();
    hosted->getStateInformation (destData);
}

void Lv2PluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    // Changes the host made before carry no later than the state: it replaces them.
    exchangeParameterChanges();
    hosted->setStateInformation (data, sizeInBytes);
    // The empty block after the restore lets the plug-in report its restored values, which then
    // reach the parameters' listeners.
    exchangeParameterChanges();
}
}
