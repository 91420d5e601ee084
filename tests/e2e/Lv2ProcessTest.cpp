// The LV2 module's run call, driven as an LV2 host drives it once playing: no allocation on the
// audio thread, whether the side chain is connected or not and whether or not the host moves a
// parameter in the block.

#include "AllocationCounting.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cmath>

#include <map>
#include <string>
#include <vector>

namespace
{
// The URI the module's descriptor must report; the test stops before running anything if it
// differs.
constexpr const char* pluginUri = "https://mavo.ch/plugins/vyreq";

/** The host's URID map. */
struct UridMap
{
    // Each URI gets its own number, handed out from 1 upward in the order URIs are first seen, so
    // no URI is ever mapped to 0.
    std::map<std::string, LV2_URID> urids;
    // A lambda without captures converts to the C function pointer the feature needs; the UridMap
    // itself travels as the handle.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        // The new number is computed before emplace, and emplace leaves an existing entry alone:
        // with two URIs mapped a third gets 3, while mapping the first again still returns 1.
        return self.urids.emplace (uri, (LV2_URID) self.urids.size() + 1).first->second;
    } };

    // Maps through the very function the plug-in is given, so the test and the plug-in agree on
    // every number.
    LV2_URID operator() (const char* uri) { return feature.map (feature.handle, uri); }
};

/** The ports as JUCE's client numbers them: main and side-chain inputs, outputs, events in and
    out, latency, free-wheeling and enabled. */
enum Port : uint32_t { firstInput = 0, firstOutput = 4, eventsIn = 6, eventsOut = 7, latency = 8, freeWheeling = 9, enabled = 10 };

// Loads the module as a host does, through its descriptor, and runs the four cases, each with a
// fresh map and instance so no URID or state carries over between them.
TEST (Lv2ProcessTest, RunAllocatesNothingOnceRunningWithOrWithoutSideChainOrAutomation)
{
    const juce::File bundle (VYREQ_LV2_PATH);
    // RTLD_NOW resolves every symbol while loading, so a missing one fails here with dlerror's
    // message rather than during a run call.
    auto* library = dlopen (bundle.getChildFile ("VyrEqLv2.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto getDescriptor = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2_descriptor"));
    ASSERT_NE (getDescriptor, nullptr);
    // The descriptor at index 0 must be this plug-in; its URI is checked next.
    const auto* descriptor = getDescriptor (0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->URI, pluginUri);

    struct Case
    {
        const char* what;
        bool sideChainConnected;
        bool automated;
    };

    const Case cases[] = { { "side chain unconnected, nothing automated", false, false },
                           { "side chain connected, nothing automated", true, false },
                           { "side chain unconnected, volume automated", false, true },
                           { "side chain connected, volume automated", true, true } };

    // Also given as maxBlockLength, so every run call uses exactly the length the plug-in was
    // promised at instantiation.
    constexpr int32_t blockSize = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        UridMap map;
        int32_t maxBlock = blockSize;
        // One option and an all-zero entry that ends the array; maxBlock lives until the instance
        // is cleaned up at the end of this iteration.
        const LV2_Options_Option options[] = {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &map.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        // Bounded block length promises run is never called with more frames than maxBlockLength,
        // 512 here.
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        auto* handle = descriptor->instantiate (descriptor, 48000.0, bundle.getFullPathName().toRawUTF8(), features);
        ASSERT_NE (handle, nullptr);

        // Six audio buffers indexed by port: inputs 0 to 3, of which 2 and 3 are the side chain,
        // and outputs 4 and 5.
        std::vector<std::vector<float>> audio (6, std::vector<float> ((size_t) blockSize));
        std::vector<uint8_t> eventsInBuffer (4096), eventsOutBuffer (65536);
        // Latency starts at -1, so a plug-in that never writes the port fails the latency check.
        float latencyValue = -1.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;

        for (uint32_t port = 0; port < 6; ++port)
            descriptor->connect_port (handle, port, (port == 2 || port == 3) && ! c.sideChainConnected ? nullptr : audio[port].data());

        descriptor->connect_port (handle, eventsIn, eventsInBuffer.data());
        descriptor->connect_port (handle, eventsOut, eventsOutBuffer.data());
        descriptor->connect_port (handle, latency, &latencyValue);
        descriptor->connect_port (handle, freeWheeling, &freeWheelingValue);
        descriptor->connect_port (handle, enabled, &enabledValue);
        descriptor->activate (handle);

        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &map.feature);
        // The volume parameter's URID is the plug-in URI with ":volume" appended.
        const auto volume = map ((juce::String (pluginUri) + ":volume").toRawUTF8());
        int allocations = 0;

        // 40 blocks: the first 10 run uncounted, the other 30 are counted.
        for (int block = 0; block < 40; ++block)
        {
            // The host's events and buffers are put in place first: only the run call is counted.
            lv2_atom_forge_set_buffer (&forge, eventsInBuffer.data(), eventsInBuffer.size());
            LV2_Atom_Forge_Frame sequence, object;
            // Each block's sequence starts empty at the head of the buffer; without automation it
            // holds no event at all.
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);

            if (c.automated)
            {
                // One patch:Set at frame 0 per block, volume = 0.3 + 0.01 × (block mod 20): block
                // 25 sends 0.35, and the value differs from the previous block's every time,
                // including the wrap from 0.49 back to 0.3.
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, volume);
                lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, 0.3f + 0.01f * (float) (block % 20));
                lv2_atom_forge_pop (&forge, &object);
            }

            // Closing the sequence writes its final size into its header.
            lv2_atom_forge_pop (&forge, &sequence);

            // The output atom's size tells the plug-in how much room it may fill, so it is reset
            // each block to the whole buffer less the header, as a run call may overwrite it.
            auto* out = reinterpret_cast<LV2_Atom*> (eventsOutBuffer.data());
            out->size = (uint32_t) eventsOutBuffer.size() - sizeof (LV2_Atom);
            out->type = map (LV2_ATOM__Chunk);

            // Every channel, side chain included, gets the same sine, its phase carried across
            // blocks by the block × length offset.
            for (auto& channel : audio)
                for (size_t i = 0; i < channel.size(); ++i)
                    channel[i] = 0.25f * std::sin (0.05f * (float) (i + (size_t) block * channel.size()));

            // The first blocks are left out, as a host's first calls may still settle the plug-in.
            if (block < 10)
            {
                descriptor->run (handle, (uint32_t) blockSize);
                continue;
            }

            // Counting is scoped to the one run call, so the forge writes and buffer filling above
            // stay out of it.
            const ScopedAllocationCount counting;
            descriptor->run (handle, (uint32_t) blockSize);
            allocations += counting.count();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (latencyValue, 0.0f) << "the latency it reports, as to VST3 hosts";

        // Deactivate comes before cleanup, the reverse of activate after instantiate.
        descriptor->deactivate (handle);
        descriptor->cleanup (handle);
    }

    // The module stays loaded: the framework inside it keeps threads and singletons to the end.
}
}
