// The CLAP module against its VST3 sibling: same identity, parameters, audio and state, driven
// through the test host's own CLAP hosting.

#include "BandParameters.h"
#include "BuiltModules.h"
#include "ClapModule.h"
#include "ClapPluginInstance.h"
#include "HostStateBlocks.h"
#include "TestSignals.h"

#include <dlfcn.h>
#include <set>

#ifdef VYREQ_CLAP_PATH

namespace
{
using vyrhost::ClapPluginInstance;
using vyrhost::PluginSession;

// Each loader opens the built module of one format at its configured path; every test asserts the
// session non-null before it uses it.
std::unique_ptr<PluginSession> loadClap() { return loadModule ({ "CLAP", VYREQ_CLAP_PATH }); }
std::unique_ptr<PluginSession> loadVst3() { return loadModule ({ "VST3", VYREQ_VST3_PATH }); }

ClapPluginInstance& clapInstance (PluginSession& session)
{
    // The reference cast throws std::bad_cast unless the session holds a ClapPluginInstance, so
    // only sessions from loadClap may be passed here.
    return dynamic_cast<ClapPluginInstance&> (session.getInstance());
}

/** The plug-in's own parameters, without what the VST3 client appends (its bypass, then the MIDI
    controller parameters). */
juce::Array<juce::AudioProcessorParameter*> ownParameters (PluginSession& session)
{
    // auto drops the reference, so this is a copy of the instance's list, and trimming it leaves
    // the instance untouched.
    auto parameters = session.getInstance().getParameters();

    // Everything from the bypass's index to the end goes, so the list stops just before the
    // bypass; where there is no bypass parameter, or it is not in the list, indexOf gives -1 and
    // the whole list is kept.
    if (const auto bypass = parameters.indexOf (session.getInstance().getBypassParameter()); bypass >= 0)
        parameters.removeRange (bypass, parameters.size() - bypass);

    return parameters;
}

void expectSameParameterValues (PluginSession& a, PluginSession& b)
{
    const auto pa = ownParameters (a), pb = ownParameters (b);
    // The loop below pairs the parameters by position, so both modules must list their own
    // parameters in the same order; a size mismatch stops here rather than indexing past the
    // shorter list.
    ASSERT_EQ (pa.size(), pb.size());

    for (int i = 0; i < pa.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "parameter " << i << " " << pa[i]->getName (64));
        EXPECT_NEAR (pa[i]->getValue(), pb[i]->getValue(), 1.0e-6f);
    }
}

// One host-side change: a parameter's ID string and the normalised value to send it.
struct Setting
{
    const char* id;  // the parameter ID string
    float normalised;
};

juce::String hostIdOf (const char* id)
{
    // The ID's string hash is masked to 31 bits so that it is never negative, then written out in
    // decimal; for example a hash of 0x80000005 becomes "5". This text is what setParameter and
    // findParameter take.
    return juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
}

void apply (PluginSession& session, std::initializer_list<Setting> settings)
{
    // An ASSERT inside a helper returns only from the helper: the first refused setting stops the
    // rest of the list, names its ID, and the calling test goes on.
    for (const auto& s : settings)
        ASSERT_TRUE (session.setParameter (hostIdOf (s.id), s.normalised)) << s.id;
}

//==================================================================================================
TEST (ClapModuleTest, FactoryOffersOnePluginWithItsIdentityAndTheModuleExportsOnlyItsEntry)
{
    juce::String error;
    const auto module = vyrhost::ClapModule::open (juce::File (VYREQ_CLAP_PATH), error);
    // open fills error with the reason when it returns null, and the failure prints it.
    ASSERT_NE (module, nullptr) << error;

    const auto& factory = module->getFactory();
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);
    // Index 1 is one past the only plug-in and must give null rather than a descriptor.
    EXPECT_EQ (factory.get_plugin_descriptor (&factory, 1), nullptr);

    const auto& d = *factory.get_plugin_descriptor (&factory, 0);
    EXPECT_STREQ (d.id, "ch.mavo.vyreq");
    EXPECT_STREQ (d.name, "VYR-EQ");
    EXPECT_STREQ (d.vendor, "VYR-Mavo");
    EXPECT_STREQ (d.version, "1.2.9");

    juce::StringArray features;
    // The features list ends at a null pointer, so the loop needs no count.
    for (auto* const* f = d.features; *f != nullptr; ++f)
        features.add (*f);
    EXPECT_EQ (features, juce::StringArray ({ "audio-effect", "eq", "equalizer" }));

    vyrhost::ClapHostContext context ("test");
    // A plug-in ID the factory does not offer must be refused with null.
    EXPECT_EQ (factory.create_plugin (&factory, context.getHost(), "ch.mavo.other"), nullptr);

    // RTLD_NOLOAD only returns a handle if the library is already loaded, here by ClapModule::open
    // above, so no second copy is loaded; dlclose then drops just the reference this call added.
    auto* handle = dlopen (VYREQ_CLAP_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (handle, nullptr);
    EXPECT_NE (dlsym (handle, "clap_entry"), nullptr);
    // The other formats' entry points must not be exported from the CLAP binary.
    EXPECT_EQ (dlsym (handle, "createPluginFilter"), nullptr);
    EXPECT_EQ (dlsym (handle, "GetPluginFactory"), nullptr);
    dlclose (handle);
}

TEST (ClapModuleTest, ParametersMatchTheVst3ModuleInIdsNamesDefaultsAndTexts)
{
    auto clap = loadClap();
    auto vst3 = loadVst3();
    ASSERT_TRUE (clap != nullptr && vst3 != nullptr);

    const auto pc = ownParameters (*clap), pv = ownParameters (*vst3);
    ASSERT_EQ (pc.size(), pv.size());
    ASSERT_GT (pc.size(), 0);

    std::set<juce::String> ids;

    for (int i = 0; i < pc.size(); ++i)
    {
        const auto& c = *pc[i];
        const auto& v = *pv[i];
        SCOPED_TRACE (testing::Message() << "parameter " << i << " " << v.getName (64));

        // insert returns false as its second member when the ID is already in the set, which
        // catches two parameters sharing an ID.
        EXPECT_TRUE (ids.insert (vyrhost::getParameterId (c)).second) << "duplicate id";
        EXPECT_EQ (vyrhost::getParameterId (c), vyrhost::getParameterId (v));
        EXPECT_EQ (c.getName (128), v.getName (128));
        EXPECT_NEAR (c.getDefaultValue(), v.getDefaultValue(), 1.0e-6f);
        // CLAP declares the whole-number parameters stepped, which VST3 leaves continuous: the
        // steps themselves are checked with the CLAP module's parameter flags.

        for (const auto normalised : { 0.0f, 0.3f, 0.5f, 1.0f, c.getDefaultValue() })
            EXPECT_EQ (c.getText (normalised, 64), v.getText (normalised, 64)) << "at " << normalised;
    }
}

TEST (ClapModuleTest, AudioMatchesTheVst3ModuleBitForBitInPlaceAndOutOfPlace)
{
    auto clap = loadClap();
    auto vst3 = loadVst3();
    ASSERT_TRUE (clap != nullptr && vst3 != nullptr);

    constexpr double rate = 48000.0;
    // 9600 samples at 48 kHz is 0.2 s, which comes to 20 blocks of 480.
    const auto input = vyrhost::makeTestSignal ("noise:-6", 2, 9600, rate);
    // Both modules receive the same list, so any difference in output comes from the module and
    // not from its settings.
    const std::initializer_list<Setting> settings { { "Eq00BandOn", 1.0f }, { "Eq00BandGain", 0.8f },
                                                    { "Eq03BandOn", 1.0f }, { "Eq03BandType", 4.0f / 7.0f },
                                                    { "volume", 0.4f } };
    apply (*clap, settings);
    apply (*vst3, settings);

    // A first run lets both modules take the settings; the second is compared.
    vst3->process (*input, nullptr, rate, { 480 });
    // Only the second run's output is kept as the reference.
    const auto expected = vst3->process (*input, nullptr, rate, { 480 });

    for (const auto inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "in place" : "out of place");
        // Each choice of in-place processing gets the same warm-up run and then a compared run
        // from the same CLAP instance.
        clapInstance (*clap).setProcessInPlace (inPlace);
        clap->process (*input, nullptr, rate, { 480 });
        const auto output = clap->process (*input, nullptr, rate, { 480 });

        ASSERT_EQ (output.getNumChannels(), expected.getNumChannels());

        // ASSERT_EQ on floats needs exact equality, and it stops at the first differing sample so
        // the log shows only one.
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (ClapModuleTest, BlocksOfEveryLengthAndLongerThanAnnouncedGiveTheVst3ModulesAudio)
{
    constexpr double rate = 44100.0;
    const auto input = vyrhost::makeTestSignal ("sweep:20:20000:-3", 2, 8000, rate);

    for (const auto inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "in place" : "out of place");

        // Fresh instances: both start from the same state (the fade after construction included).
        auto clap = loadClap();
        auto vst3 = loadVst3();
        ASSERT_TRUE (clap != nullptr && vst3 != nullptr);

        // The reference is rendered in plain blocks of 512.
        const auto expected = vst3->process (*input, nullptr, rate, { 512 });
        clapInstance (*clap).setProcessInPlace (inPlace);

        // Announced 64 frames, then handed up to 1000 at once (the module works through them in
        // pieces), single frames and empty blocks.
        const auto output = clap->process (*input, nullptr, rate, { 1000, 1, 64, 65, 0, 777 }, 64);

        // Only the two channels of the test signal are compared.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (ClapModuleTest, StateSavedByEitherModuleRestoresInTheOther)
{
    auto clap = loadClap();
    auto vst3 = loadVst3();
    // The readers are fresh instances, so what they report after a load can only have come from
    // the block they were given.
    auto clapReader = loadClap();
    auto vst3Reader = loadVst3();
    ASSERT_TRUE (clap != nullptr && vst3 != nullptr && clapReader != nullptr && vst3Reader != nullptr);

    // CLAP to VST3: the VST3 module reads the block as the CLAP module itself reads it back.
    apply (*clap, { { "volume", 0.3f }, { "Eq02BandOn", 1.0f }, { "Eq02BandFrequency", 0.42f }, { "Eq05BandMode", 0.5f } });
    const auto clapState = clap->getState();
    ASSERT_GT (clapState.getSize(), 0u);

    // The CLAP block goes through vst3HostState before the VST3 session's setState takes it.
    vst3->setState (vst3HostState (clapState));
    ASSERT_TRUE (clapInstance (*clapReader).loadState (clapState.getData(), clapState.getSize()));
    expectSameParameterValues (*clapReader, *vst3);
    // This checks that the value actually arrived, which equal defaults on both sides could
    // otherwise hide.
    EXPECT_NEAR (vst3->findParameter (hostIdOf ("volume"))->getValue(), 0.3f, 1.0e-6f);

    // Both modules then write the same block; the VST3 client appends its own trailer after it.
    const auto clapBlock = clapReader->getState();
    const auto vst3Block = vst3ComponentState (vst3->getState());
    ASSERT_GE (vst3Block.getSize(), clapBlock.getSize());
    // Only the first clapBlock.getSize() bytes of the VST3 block are compared; the trailer after
    // them is allowed to differ.
    EXPECT_EQ (juce::MemoryBlock (vst3Block.getData(), clapBlock.getSize()), clapBlock);

    // VST3 to CLAP, trailer and all.
    apply (*vst3, { { "pan", 0.8f }, { "Eq15BandGain", 0.1f }, { "Eq15BandOn", 1.0f } });
    const auto hostState = vst3->getState();
    const auto component = vst3ComponentState (hostState);
    // The CLAP instance is given the component block with the VST3 trailer still on it, while the
    // reader is given the whole host state.
    ASSERT_TRUE (clapInstance (*clap).loadState (component.getData(), component.getSize()));
    vst3Reader->setState (hostState);
    expectSameParameterValues (*clap, *vst3Reader);
    EXPECT_NEAR (clap->findParameter (hostIdOf ("pan"))->getValue(), 0.8f, 1.0e-6f);
}

TEST (ClapModuleTest, MalformedStateIsRefusedAndChangesNothing)
{
    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);

    apply (*clap, { { "volume", 0.2f }, { "Eq07BandOn", 1.0f } });
    const auto before = clap->getState();
    // More than 16 bytes ensures that the half-length and 8-byte cases are both shorter than the
    // valid state.
    ASSERT_GT (before.getSize(), 16u);

    juce::MemoryBlock random (4096);
    // The fixed seed makes the random bytes the same on every run, so any failure can be
    // reproduced.
    juce::Random generator (1234);
    generator.fillBitsRandomly (random.getData(), random.getSize());

    // The valid state's first 8 bytes followed by 256 random ones.
    juce::MemoryBlock magicThenNoise (before.getData(), 8);
    magicThenNoise.append (random.getData(), 256);

    const struct
    {
        const char* what;
        juce::MemoryBlock state;
    } cases[] = {
        { "empty", {} },
        { "truncated", juce::MemoryBlock (before.getData(), before.getSize() / 2) },
        { "header only", juce::MemoryBlock (before.getData(), 8) },
        { "random", random },
        { "valid header, random text", magicThenNoise },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case is offered both straight to loadState, which must return false, and through
        // the session's setState.
        EXPECT_FALSE (clapInstance (*clap).loadState (c.state.getData(), c.state.getSize()));
        clap->setState (c.state);
        // Byte-for-byte equality with the earlier state shows that no part of a refused block was
        // applied.
        EXPECT_EQ (clap->getState(), before);
    }

    // Still alive and still passing audio through untouched where it should.
    const auto input = vyrhost::makeTestSignal ("impulse", 2, 256, 48000.0);
    // 256 samples in blocks of 128 must all come back.
    EXPECT_EQ (clap->process (*input, nullptr, 48000.0, { 128 }).getNumSamples(), 256);
}

TEST (ClapModuleTest, HostAutomationDuringProcessingReachesTheProcessor)
{
    auto clap = loadClap();
    auto vst3 = loadVst3();
    ASSERT_TRUE (clap != nullptr && vst3 != nullptr);

    auto& instance = clap->getInstance();
    // Once prepared, the instance is active, which sends later changes down the event path rather
    // than applying them directly.
    instance.prepareToPlay (48000.0, 256);

    // The buffer has as many channels as the larger of the two buses, so processBlock has
    // somewhere to put every output; it is cleared to silence.
    juce::AudioBuffer<float> block (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 256);
    block.clear();
    juce::MidiBuffer midi;

    // Changes made while active travel as parameter events with the next block.
    ASSERT_TRUE (clap->setParameter (hostIdOf ("pan"), 0.9f));
    ASSERT_TRUE (clap->setParameter (hostIdOf ("volume"), 0.6f));
    // This single block carries both changes, and releasing after it ends the active period.
    instance.processBlock (block, midi);
    instance.releaseResources();

    // The values are read back through a state the CLAP module writes after processing, then
    // loaded into the VST3 module.
    vst3->setState (vst3HostState (clap->getState()));
    EXPECT_NEAR (vst3->findParameter (hostIdOf ("pan"))->getValue(), 0.9f, 1.0e-6f);
    EXPECT_NEAR (vst3->findParameter (hostIdOf ("volume"))->getValue(), 0.6f, 1.0e-6f);
}

TEST (ClapModuleTest, ValueTheBandClampsWhileProcessingIsNotEchoedAndReadsBackHeldOnceTheHostRescans)
{
    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);
    auto& instance = clap->getInstance();
    instance.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> block (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 256);
    block.clear();
    juce::MidiBuffer midi;

    // Q's lowest steps: the band holds the value of its 0.0001 grid below the host's.
    auto& q = bandParameter (*clap, 13, qParameter);
    // held is 0.000181 below set, which is the value the band settles on in place of the host's.
    constexpr auto set = 0.017137f, held = 0.016956f;
    q.setValueNotifyingHost (set);
    instance.processBlock (block, midi);
    // Exact equality just after the block shows the host's value still stands and was not replaced
    // by an echo of itself.
    EXPECT_EQ (q.getValue(), set) << "the host's own change came back as an output event";

    // At most 50 runs of 20 ms of the message loop, about 1 s, stopping as soon as the value
    // moves.
    for (int tick = 0; tick < 50 && q.getValue() == set; ++tick)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_NEAR (q.getValue(), held, 1.0e-5f);
    instance.releaseResources();

    auto reloaded = loadClap();
    ASSERT_NE (reloaded, nullptr);
    reloaded->setState (clap->getState());
    // A fresh instance restored from the state must report the same held value.
    EXPECT_NEAR (bandParameter (*reloaded, 13, qParameter).getValue(), q.getValue(), 1.0e-6f);
}

TEST (ClapModuleTest, HostSeesParameterChangesMadeByThePluginOfflineAndInRealTime)
{
    auto clap = loadClap();
    ASSERT_NE (clap, nullptr);
    auto& instance = clap->getInstance();
    auto* volume = clap->findParameter (hostIdOf ("volume"));
    ASSERT_NE (volume, nullptr);

    // Map controller 7 to the volume through the state, as a saved MIDI-learn would.
    const auto state = clap->getState();
    // The state is read as JUCE's binary-wrapped XML; a block in any other form gives null and the
    // assertion stops the test.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* program = xml->getChildByName ("program");
    ASSERT_NE (program, nullptr);
    // Any existing midimap element is reused, and one is created only when the program has none.
    auto* map = program->getChildByName ("midimap") != nullptr ? program->getChildByName ("midimap")
                                                               : program->createNewChildElement ("midimap");
    auto* entry = map->createNewChildElement ("map");
    entry->setAttribute ("param", "volume");
    entry->setAttribute ("controllernumber", 7);
    juce::MemoryBlock mapped;
    juce::AudioProcessor::copyXmlToBinary (*xml, mapped);
    ASSERT_TRUE (clapInstance (*clap).loadState (mapped.getData(), mapped.getSize()));

    // Each call prepares the instance, sends a single 128-sample block with controller 7 set to
    // value at sample 10 on MIDI channel 1, and releases the instance again.
    const auto runBlockWithController = [&] (int value)
    {
        instance.prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> block (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 128);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, value), 10);
        instance.processBlock (block, midi);
        instance.releaseResources();
    };

    // Offline the processor applies the controller inside the block: the change comes back with it.
    instance.setNonRealtime (true);
    runBlockWithController (127);
    // A controller value of 127, the top of its range, must set the volume to 1.
    EXPECT_FLOAT_EQ (volume->getValue(), 1.0f);

    // In real time it is applied by the plug-in's timer on the main thread, which runs only while
    // this host runs its message loop (host timer and descriptor callbacks), then flushed to the host.
    instance.setNonRealtime (false);
    runBlockWithController (0);

    // At most 100 runs of 20 ms, about 2 s, stopping once the volume reads 0.
    for (int tick = 0; tick < 100 && volume->getValue() != 0.0f; ++tick)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_FLOAT_EQ (volume->getValue(), 0.0f);
}
} // namespace

#endif
