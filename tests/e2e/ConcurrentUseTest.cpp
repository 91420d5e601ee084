#include "BackgroundProcessing.h"
#include "BandParameters.h"
#include "BuiltModules.h"
#include "EditorScreenshot.h"
#include "HostStateBlocks.h"
#include "ParameterStorm.h"
#include "TestSignals.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
class ConcurrentUseTest : public testing::TestWithParam<BuiltModule> {};

TEST_P (ConcurrentUseTest, ParameterChangesFromAnotherThreadWhileProcessing)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    auto& instance = session->getInstance();
    ASSERT_GT (instance.getParameters().size(), 1);

    constexpr double rate = 48000.0;
    constexpr int maxBlock = 512;
    const std::vector<int> blockSizes { 64, 512, 1 };
    const auto numInputs = instance.getTotalNumInputChannels();
    const auto numOutputs = instance.getTotalNumOutputChannels();
    const auto input = vyrhost::makeTestSignal ("noise:-12", juce::jmax (1, numInputs), (int) rate * 2, rate);
    ASSERT_TRUE (input.has_value());

    instance.setNonRealtime (false);
    instance.setPlayConfigDetails (numInputs, numOutputs, rate, maxBlock);
    instance.prepareToPlay (rate, maxBlock);

    juce::AudioBuffer<float> block (juce::jmax (numInputs, numOutputs, 1), maxBlock);
    juce::MidiBuffer midi;
    juce::String firstFault;
    long changes = 0;
    {
        ParameterStorm storm (instance);

        // Random settings may stack sixteen bands of +36 dB at one frequency on +12 dB of volume:
        // no level bound holds for every setting, but a sample that is not finite is always a fault.
        // The noise runs at least once and repeats until the other thread has made enough changes
        // to overlap many blocks, however fast either side is.
        constexpr long wantedChanges = 10000;

        for (int start = 0, blockIndex = 0, pass = 0; firstFault.isEmpty() && (pass == 0 || storm.getChanges() < wantedChanges); ++blockIndex)
        {
            if (start == input->getNumSamples())
            {
                start = 0;
                ++pass;
            }

            const auto length = juce::jmin (blockSizes[(size_t) blockIndex % blockSizes.size()], input->getNumSamples() - start);
            block.setSize (block.getNumChannels(), length, false, false, true);
            block.clear();

            for (int ch = 0; ch < numInputs; ++ch)
                block.copyFrom (ch, 0, *input, ch, start, length);

            instance.processBlock (block, midi);
            midi.clear();

            for (int ch = 0; ch < numOutputs && firstFault.isEmpty(); ++ch)
                for (int i = 0; i < length; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                    {
                        firstFault = "pass " + juce::String (pass) + " channel " + juce::String (ch) + " sample " + juce::String (start + i)
                                   + ": " + juce::String (block.getSample (ch, i));
                        break;
                    }

            start += length;
        }

        changes = storm.stop();
    }

    instance.releaseResources();

    EXPECT_TRUE (firstFault.isEmpty()) << firstFault;
    EXPECT_GT (changes, 0) << "the parameter thread never ran";
}

/** Runs work on a thread of its own, as a host's worker does, while this (message) thread keeps
    handling messages: the test host's VST3 client locks the message thread around a state change. */
void runOnHostThread (const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        work();
        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    host.join();
}

/** Opens the editor, lets it settle for settleMs and closes it, where there is a display to open it
    on; elsewhere handles messages for as long. */
void showEditorOnce (vyrhost::PluginSession& session, int settleMs)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
        return;
    }

    juce::String error;
    EXPECT_TRUE (vyrhost::showEditor (session, settleMs, {}, error)) << error;
}

/** How often a stress case repeats: short in the test run, VYREQ_STRESS_COUNT (say 1000) by hand. */
int stressCount (int inTheTestRun)
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("VYREQ_STRESS_COUNT", {}).getIntValue();
    return given > 0 ? given : inTheTestRun;
}

std::vector<float> parameterValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (auto* p : instance.getParameters())
        values.push_back (p->getValue());

    return values;
}

/** Sets a band parameter (host index 22 + 23 x band + position) as host automation does. */
void setBandParameter (juce::AudioPluginInstance& instance, int band, int position, float normalised)
{
    instance.getParameters()[22 + 23 * band + position]->setValueNotifyingHost (normalised);
}

TEST_P (ConcurrentUseTest, AudioAutomationStateRestoresAndTheEditorAllAtOnce)
{
    // An LV2 host restores state only while the plug-in does not run (restore belongs to LV2's
    // instantiation threading class): there the host thread stops the audio for each pair of
    // restores and starts it again.
    const auto restoresBetweenRuns = juce::String (GetParam().format) == "LV2";

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    auto& instance = session->getInstance();
    ASSERT_GT (instance.getParameters().size(), 22 + 23 * 16 - 1);

    constexpr int blockSize = 256;
    const auto numInputs = instance.getTotalNumInputChannels();
    const auto numOutputs = instance.getTotalNumOutputChannels();
    instance.setNonRealtime (false);
    instance.setPlayConfigDetails (numInputs, numOutputs, vyrhost::BackgroundProcessing::rate, blockSize);
    instance.prepareToPlay (vyrhost::BackgroundProcessing::rate, blockSize);

    // Two states to switch between: the fresh instance's, and one with a dynamic bell and a high pass.
    const auto processSomeBlocks = [&] {
        juce::AudioBuffer<float> silence (juce::jmax (numInputs, numOutputs, 1), blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
        {
            silence.clear();
            instance.processBlock (silence, midi);
        }
    };

    processSomeBlocks();
    const auto fresh = session->getState();
    const auto freshValues = parameterValues (instance);

    setBandParameter (instance, 0, 6, 1.0f);  // on
    setBandParameter (instance, 0, 2, 0.25f); // gain -18 dB
    setBandParameter (instance, 0, 8, 1.0f);  // dynamics on
    setBandParameter (instance, 0, 12, 0.6f); // threshold -40 dB
    setBandParameter (instance, 1, 6, 1.0f);
    setBandParameter (instance, 1, 0, 4.0f / 7.0f); // high pass
    processSomeBlocks();
    const auto shaped = session->getState();
    ASSERT_NE (parameterValues (instance), freshValues);

    long blocks = 0, changes = 0, restores = 0;
    bool finite = true;
    {
        auto audio = std::make_unique<vyrhost::BackgroundProcessing> (instance, blockSize);
        const auto endRun = [&] {
            blocks += audio->stop();
            finite = finite && audio->allFinite();
            audio.reset();
        };
        // MIDI learn, clear and lock (host indices 10 to 12) stay off: a map learnt from the storm's
        // controllers would outlive the restores by design (a locked map is kept, and so are the
        // slots a document does not name), and the fresh state would not save as it was saved.
        // A thousand changes a second is denser automation than any DAW sends; the open editor
        // follows each of them, and far more would keep its message loop busy for ever.
        ParameterStorm storm (instance, { 10, 11, 12 }, std::chrono::milliseconds (1));

        // A host thread restores both states in turn, as project and preset state.
        std::atomic<bool> restoring { true };
        std::atomic<long> restored { 0 };
        std::thread host ([&] {
            while (restoring)
            {
                if (restoresBetweenRuns)
                    endRun();

                instance.setStateInformation (shaped.getData(), (int) shaped.getSize());
                instance.setCurrentProgramStateInformation (fresh.getData(), (int) fresh.getSize());
                restored += 2;

                if (restoresBetweenRuns)
                    audio = std::make_unique<vyrhost::BackgroundProcessing> (instance, blockSize);

                // A DAW loads one project or preset after another at a person's pace, with its message
                // thread running in between. The VST3 client locks the message thread for each load:
                // taken again the moment it is released, the lock would keep that thread handling its
                // queue for ever; and each load repaints the whole editor.
                std::this_thread::sleep_for (std::chrono::milliseconds (250));
            }
        });

        // The editor opens and closes meanwhile.
        const auto end = juce::Time::getMillisecondCounter() + 3000;

        const auto deadline = end + 20000;

        for (int cycle = 0; (juce::Time::getMillisecondCounter() < end || cycle < 2 || restored < 4)
                            && cycle < 40 && juce::Time::getMillisecondCounter() < deadline; ++cycle)
            showEditorOnce (*session, 300);

        restoring = false;

        // The host thread may be waiting for this thread to take a state: serve it until it ends.
        runOnHostThread ([&host] { host.join(); });
        changes = storm.stop();
        endRun();
        restores = restored;
    }

    EXPECT_TRUE (finite) << "a processed sample was not finite";
    EXPECT_GT (blocks, 0);
    EXPECT_GT (changes, 0);
    EXPECT_GE (restores, 4);

    // Nothing of the storm or of the restores is left over: once the changes a host queues for the
    // next block have gone out, one more restore from a host thread gives back every value of the
    // fresh state, which then saves exactly as it was saved.
    instance.prepareToPlay (vyrhost::BackgroundProcessing::rate, blockSize);
    processSomeBlocks();
    runOnHostThread ([&] { instance.setStateInformation (fresh.getData(), (int) fresh.getSize()); });
    processSomeBlocks();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // The test host's VST3 client keeps its own copy of the controller's values, which its own queue
    // of host changes can leave behind the component's: there the modules' own readers speak.
    if (juce::String (GetParam().format) != "VST3")
    {
        EXPECT_TRUE (session->getState() == fresh) << "the restored state does not save as it was saved";
    }

    instance.releaseResources();
}

/** Handles messages, as a host's message thread does while it plays, until the latency the host
    reads is one that `arrived` accepts or two seconds have passed; returns what the host reads. */
int latencyOnceTheHostReads (juce::AudioPluginInstance& instance, const std::function<bool (int)>& arrived)
{
    for (int i = 0; i < 200 && ! arrived (instance.getLatencySamples()); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return instance.getLatencySamples();
}

TEST_P (ConcurrentUseTest, ProcessingModeSwitchesWhileTheAudioThreadPlays)
{
    // Each switch changes the plug-in's latency while the host's audio thread keeps playing: the
    // plug-in sets it on its message thread and hands it on as its format does (a CLAP plug-in asks
    // for a restart, which the host makes between two blocks; an LV2 plug-in writes its latency
    // port in every run; VST3 and VST2 tell the host from the message thread). The user switches
    // at a person's pace; the host reads each new latency, and last the zero of the first mode.
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    auto& instance = session->getInstance();
    ASSERT_GT (instance.getParameters().size(), processingParameterIndex);
    auto& processing = *instance.getParameters()[processingParameterIndex];
    const auto highMode = 1.0f, lowMode = 1.0f / 3.0f;

    long blocks = 0;
    bool finite = true;
    int highLatency = 0, lowLatency = 0, zeroLatency = -1;
    {
        vyrhost::BackgroundProcessing audio (instance, 256);

        for (int i = 0; i < stressCount (6); ++i)
        {
            processing.setValueNotifyingHost (highMode);
            highLatency = latencyOnceTheHostReads (instance, [&] (int latency) { return latency != lowLatency; });
            processing.setValueNotifyingHost (lowMode);
            lowLatency = latencyOnceTheHostReads (instance, [&] (int latency) { return latency != highLatency; });
        }

        processing.setValueNotifyingHost (0.0f);
        zeroLatency = latencyOnceTheHostReads (instance, [] (int latency) { return latency == 0; });
        blocks = audio.stop();
        finite = audio.allFinite();
    }

    EXPECT_GT (blocks, 0);
    EXPECT_TRUE (finite) << "a processed sample was not finite";
    EXPECT_GT (highLatency, lowLatency);
    EXPECT_GT (lowLatency, 0);
    EXPECT_EQ (zeroLatency, 0);
}

TEST_P (ConcurrentUseTest, EditorOpensAndClosesWhileProcessing)
{
    // The VST3 client builds its editor on the host's thread with the plug-in's own message thread
    // locked, which hands the lock over while the audio thread and the editor's timers post to it.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    const auto count = stressCount (50);
    int shown = 0;

    for (juce::String error; shown < count; ++shown)
        if (! vyrhost::showEditor (*session, 0, {}, error, true))
        {
            ADD_FAILURE() << "opening " << shown + 1 << ": " << error;
            break;
        }

    EXPECT_EQ (shown, count);
}

TEST_P (ConcurrentUseTest, InstancesCreatedOnAHostThreadWhileTheMessageThreadRuns)
{
    // One instance stays open, so that the module's message thread runs its timers throughout, as
    // in a project that already holds the plug-in; a host thread adds more meanwhile, one after
    // the other (no format lets a host create two at once), each of which must come up with every
    // parameter at its default. They are deleted on this thread, in batches, as hosts must.
    auto open = loadModule (GetParam());
    ASSERT_NE (open, nullptr);
    const auto defaults = parameterValues (open->getInstance());
    const auto count = stressCount (20);
    constexpr int batchSize = 10;
    int created = 0, failed = 0, notDefault = 0;

    for (int first = 0; first < count; first += batchSize)
    {
        std::vector<std::unique_ptr<vyrhost::PluginSession>> batch;

        runOnHostThread ([&] {
            for (int i = first; i < juce::jmin (count, first + batchSize); ++i)
            {
                juce::String error;
                auto session = vyrhost::PluginSession::load (juce::File (GetParam().path), error);

                if (session == nullptr)
                {
                    ++failed;
                    continue;
                }

                ++created;

                if (parameterValues (session->getInstance()) != defaults)
                    ++notDefault;

                batch.push_back (std::move (session));
            }
        });
    }

    EXPECT_EQ (created, count);
    EXPECT_EQ (failed, 0);
    EXPECT_EQ (notDefault, 0);
}

/** The user's own colours as a saved document holds them: "background/text", or empty for none. */
juce::String colourPairOf (const juce::XmlElement& document)
{
    if (! document.hasAttribute ("customBackgroundColor") && ! document.hasAttribute ("customTextColor"))
        return {};

    return document.getStringAttribute ("customBackgroundColor") + "/" + document.getStringAttribute ("customTextColor");
}

TEST_P (ConcurrentUseTest, ColoursRestoredWhileTheEditorBuildsArriveAsAPair)
{
    const auto& module = GetParam();
    auto session = loadModule (module);
    ASSERT_NE (session, nullptr);
    auto document = pluginDocument (module, *session);
    ASSERT_NE (document, nullptr);

    // Two pairs that share no colour: any half of one with half of the other is a pair no one set.
    const juce::StringArray pairs { "ff102030/ffe0d0c0", "ff605040/ff0a0b0c" };
    std::vector<juce::MemoryBlock> states;

    for (const auto& pair : pairs)
    {
        document->setAttribute ("customBackgroundColor", pair.upToFirstOccurrenceOf ("/", false, false));
        document->setAttribute ("customTextColor", pair.fromFirstOccurrenceOf ("/", false, false));
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*document, block);
        states.push_back (hostStateFor (module, *session, block));
    }

    // One host thread restores the pairs in turn while another saves (an LV2 host does neither
    // beside other calls of the instance: there the restores alone), and the editor opens and
    // builds its colours from what it finds meanwhile.
    const auto saveMeanwhile = juce::String (module.format) != "LV2";
    std::atomic<bool> running { true };
    std::atomic<long> restores { 0 }, saves { 0 };
    juce::StringArray mixed;
    std::thread restorer ([&] {
        for (size_t i = 0; running; ++i, ++restores)
        {
            session->setState (states[i % states.size()]);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });
    std::thread saver ([&] {
        for (; running && saveMeanwhile; ++saves)
        {
            const auto saved = pluginBlockOf (module, session->getState());
            const auto savedDocument = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            const auto pair = savedDocument == nullptr ? juce::String ("no document") : colourPairOf (*savedDocument);

            if (pair.isNotEmpty() && ! pairs.contains (pair))
                mixed.addIfNotAlreadyThere (pair);

            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    for (int cycle = 0; cycle < 6; ++cycle)
        showEditorOnce (*session, 150);

    running = false;
    // A restore may be waiting for this thread to take a state: serve it until both threads end.
    runOnHostThread ([&] {
        restorer.join();
        saver.join();
    });

    EXPECT_GT (restores, 1);
    EXPECT_TRUE (mixed.isEmpty()) << "saved with a pair no one set: " << mixed.joinIntoString (", ");

    // Whatever the editor did meanwhile, the last pair restored is the one saved.
    const auto last = pluginDocument (module, *session);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (colourPairOf (*last), pairs[(int) ((restores - 1) % pairs.size())]);
}

INSTANTIATE_TEST_SUITE_P (Modules, ConcurrentUseTest, testing::ValuesIn (builtModules()), moduleName);
}
