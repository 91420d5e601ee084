// The checks that outside plug-in validators make (the VST3 SDK's validator, pluginval at its
// strictest, CLAP host checkers), made here through the test host on each built module with
// fresh instances, so that a module that fails one of them fails here first.

#include "BandParameters.h"
#include "BuiltModules.h"
#include "ClapHostContext.h"
#include "ClapModule.h"
#include "EditorScreenshot.h"
#include "ParameterStorm.h"
#include "PluginParameters.h"
#include "TestSignals.h"
#include "Vst3Component.h"
#include "Vst3StereoBuses.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace
{
bool isVst2 (const BuiltModule& module) { return juce::String (module.format) == "VST2"; }
/** LV2 has no calls between values and texts: hosts show the number, or a stepped parameter's scale point. */
bool isLv2 (const BuiltModule& module) { return juce::String (module.format) == "LV2"; }

/** The four MIDI-learn switches act on the MIDI map (a random "midilock" would keep a state's map
    out): random settings here leave them alone; StateRoundTripTest covers them. */
bool isMidiSwitch (int index) { return index >= 10 && index <= 13; }

/** The texts a parameter shows at its minimum and its maximum, by host index. */
std::pair<juce::String, juce::String> extremeTexts (int index)
{
    if (index == processingParameterIndex)
        return { "Zero latency", "Linear phase high" };

    if (index < numGlobalParameters)
    {
        switch (index)
        {
            case 1: return { "-INF dB", "+12.04 dB" };
            case 2: return { "-100 %", "100 %" };
            case 5: return { "M -INF dB", "M +12.04 dB" };
            case 6: return { "S -INF dB", "S +12.04 dB" };
            case 7: return { "SCALE 0 %", "SCALE 200 %" };
            case 9: return { "0", "15" };
            default: return { "0", "1" };
        }
    }

    switch ((index - numGlobalParameters) % numParametersPerBand)
    {
        case 0: return { "0", "7" };
        case 1: return { "0.025", "40.000" };
        case 2: return { "-36.00", "36.00" };
        case 3: return { "10.00", "30000" };
        case 4: return { "12 dB", "96 dB" };
        case 5: return { "STEREO", "SIDE" };
        case 11: return { "-36.0dB", "36.0dB" };
        case 12: return { "-100.0dB", "0.0dB" };
        case 13: return { "0.0ms", "1000.0ms" };
        case 14: return { "10.0ms", "1000.0ms" };
        default: return { "0", "1" };
    }
}

/** Whole-number parameters: switches, band type, slope, mode, selected band, reserves. */
bool isWholeNumber (int index)
{
    if (index == processingParameterIndex)
        return true;

    if (index < numGlobalParameters)
        return ! (index == 1 || index == 2 || index == 5 || index == 6 || index == 7);

    const auto offset = (index - numGlobalParameters) % numParametersPerBand;
    return ! (offset == 1 || offset == 2 || offset == 3 || (offset >= 11 && offset <= 14));
}

/** The largest whole number of a whole-number parameter. */
int wholeNumberMaximum (int index)
{
    if (index == 9)
        return 15;

    if (index == processingParameterIndex)
        return 3;

    if (index < numGlobalParameters)
        return 1;

    switch ((index - numGlobalParameters) % numParametersPerBand)
    {
        case 0: return 7;
        case 4: return 5;
        case 5: return 4;
        default: return 1;
    }
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, int start)
{
    return buffer.getRMSLevel (channel, start, buffer.getNumSamples() - start);
}

/** Random host automation kept to settings whose output has a bound: four bands of at most
    ±12 dB (dynamics ±6 dB, Q up to 4) and the output at most at unity, every type, slope, mode and
    frequency allowed. Whole-number parameters get any value and snap to their steps. */
class BoundedAutomation
{
public:
    explicit BoundedAutomation (unsigned seed) : random (seed) {}

    void step (vyrhost::PluginSession& session, int changes)
    {
        struct Target
        {
            int offset;
            float low, high;
        };

        static constexpr Target globals[] = { { 1, 0.0f, 0.5f }, { 2, 0.0f, 1.0f }, { 3, 0.0f, 1.0f }, { 4, 0.0f, 1.0f },
                                              { 5, 0.0f, 0.5f }, { 6, 0.0f, 0.5f }, { 7, 0.0f, 0.5f } };
        static constexpr Target band[] = { { 0, 0.0f, 1.0f }, { 1, 0.0f, 0.65f }, { 2, 1.0f / 3.0f, 2.0f / 3.0f },
                                           { 3, 0.0f, 1.0f }, { 4, 0.0f, 1.0f }, { 5, 0.0f, 1.0f }, { 6, 0.0f, 1.0f },
                                           { 8, 0.0f, 1.0f }, { 9, 0.0f, 1.0f }, { 11, 5.0f / 12.0f, 7.0f / 12.0f },
                                           { 12, 0.0f, 1.0f }, { 13, 0.0f, 1.0f }, { 14, 0.0f, 1.0f } };
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        for (int i = 0; i < changes; ++i)
        {
            const auto which = std::uniform_int_distribution<int> (0, (int) std::size (globals) + 4 * (int) std::size (band) - 1) (random);
            const auto& target = which < (int) std::size (globals) ? globals[which] : band[(size_t) (which - (int) std::size (globals)) % std::size (band)];
            const auto index = which < (int) std::size (globals)
                                 ? target.offset
                                 : bandParameterIndex ((which - (int) std::size (globals)) / (int) std::size (band), target.offset);
            parameterAt (session, index).setValueNotifyingHost (target.low + (target.high - target.low) * unit (random));
        }
    }

private:
    std::mt19937 random;
};

/** Runs the input through the prepared instance in blocks cycling through sizes, with automation
    before each block; false with the first fault (a sample not finite, subnormal or beyond bound). */
bool processChecked (vyrhost::PluginSession& session, const juce::AudioBuffer<float>& input, const std::vector<int>& sizes,
                     BoundedAutomation* automation, float bound, juce::String& fault,
                     juce::AudioBuffer<float>* output = nullptr)
{
    auto& instance = session.getInstance();
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    const auto outputs = instance.getTotalNumOutputChannels();
    juce::AudioBuffer<float> block (channels, *std::max_element (sizes.begin(), sizes.end()));
    juce::MidiBuffer midi;

    for (int start = 0, index = 0; start < input.getNumSamples(); ++index)
    {
        const auto length = juce::jmin (sizes[(size_t) index % sizes.size()], input.getNumSamples() - start);
        block.setSize (channels, length, false, false, true);
        block.clear();

        for (int ch = 0; ch < instance.getTotalNumInputChannels(); ++ch)
            block.copyFrom (ch, 0, input, ch % input.getNumChannels(), start, length);

        if (automation != nullptr)
            automation->step (session, 3);

        instance.processBlock (block, midi);
        midi.clear();

        for (int ch = 0; ch < outputs; ++ch)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto x = block.getSample (ch, i);

                if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL || std::abs (x) > bound)
                {
                    fault = "block " + juce::String (index) + " (" + juce::String (length) + " samples) channel "
                          + juce::String (ch) + " sample " + juce::String (start + i) + ": " + juce::String (x);
                    return false;
                }
            }

            if (output != nullptr)
                output->copyFrom (ch, start, block, ch, 0, length);
        }

        start += length;
    }

    return true;
}

void prepare (vyrhost::PluginSession& session, double rate, int blockSize, bool offline = false)
{
    auto& instance = session.getInstance();
    instance.setNonRealtime (offline);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), rate, blockSize);
    instance.prepareToPlay (rate, blockSize);
}

/** Band 0 as a bell of +6 dB at 1 kHz, Q 0.707: a 1 kHz sine comes out 6 dB louder. */
void setBell (vyrhost::PluginSession& session)
{
    parameterAt (session, bandParameterIndex (0, 6)).setValueNotifyingHost (1.0f);
    parameterAt (session, bandParameterIndex (0, 0)).setValueNotifyingHost (0.0f);
    parameterAt (session, bandParameterIndex (0, 2)).setValueNotifyingHost (42.0f / 72.0f);
    parameterAt (session, bandParameterIndex (0, 3)).setValueNotifyingHost (normalisedFrequency (1000.0f));
}

/** The level change in dB of a 1 kHz sine through the instance, measured after it settled. */
float sineGainDb (vyrhost::PluginSession& session, double rate, int blockSize, bool offline)
{
    const auto samples = (int) (rate * 0.6);
    const auto input = vyrhost::makeTestSignal ("sine:1000:-12", 2, samples, rate);
    const auto output = session.process (*input, nullptr, rate, { blockSize }, 0, offline);
    const auto settled = samples / 2;
    return juce::Decibels::gainToDecibels (rms (output, 0, settled) / rms (*input, 0, settled));
}

class ValidatorChecksTest : public testing::TestWithParam<BuiltModule>
{
protected:
    static bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }
};

//==================================================================================================
TEST_P (ValidatorChecksTest, EveryParameterRoundTripsThroughItsTextAndShowsItsRangeEnds)
{
    if (isLv2 (GetParam()))
        GTEST_SKIP() << "LV2 has no calls between values and texts";

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int index = 0; index < numPluginParameters; ++index)
    {
        auto& parameter = parameterAt (*session, index);
        SCOPED_TRACE (testing::Message() << "parameter " << index << " " << parameter.getName (64));
        const auto [minimumText, maximumText] = extremeTexts (index);
        const auto defaultValue = parameter.getDefaultValue();
        EXPECT_TRUE (defaultValue >= 0.0f && defaultValue <= 1.0f) << defaultValue;

        for (const auto value : { 0.0f, 1.0f, defaultValue, unit (random), unit (random), unit (random) })
        {
            SCOPED_TRACE (testing::Message() << "set to " << value);
            parameter.setValueNotifyingHost (value);
            const auto held = parameter.getValue();
            ASSERT_TRUE (held >= 0.0f && held <= 1.0f) << held;


            const auto text = parameter.getCurrentValueAsText();
            EXPECT_FALSE (text.isEmpty());

            if (value == 0.0f)
            {
                EXPECT_EQ (text, minimumText);
            }
            else if (value == 1.0f)
            {
                EXPECT_EQ (text, maximumText);
            }

            // VST2 has no call that turns a text into a value.
            if (isVst2 (GetParam()))
                continue;

            const auto parsed = parameter.getValueForText (text);
            ASSERT_TRUE (parsed >= 0.0f && parsed <= 1.0f) << parsed << " from " << text;

            if (isWholeNumber (index))
            {
                const auto steps = (float) wholeNumberMaximum (index);
                EXPECT_FLOAT_EQ (parsed * steps, std::round (parsed * steps)) << "from " << text << ", between two steps";
            }
            else if (value == 0.0f || value == 1.0f)
            {
                EXPECT_NEAR (parsed, held, 1.0e-4f) << "from " << text;
            }

            // The parsed value shows a text that parses to itself (a value just below 0 dB shows
            // "-0.00 dB", which parses to 0 dB and then shows "+0.00 dB").
            parameter.setValueNotifyingHost (parsed);
            const auto shown = parameter.getCurrentValueAsText();
            EXPECT_EQ (parameter.getValueForText (shown), parsed) << "after parsing " << text << " to " << parsed << ", shown as " << shown;

            if (! text.contains ("-0.00"))
            {
                EXPECT_EQ (shown, text) << "after parsing " << text << " to " << parsed;
            }
        }

        parameter.setValueNotifyingHost (defaultValue);
    }
}

TEST_P (ValidatorChecksTest, TypedWholePercentagesShowAsTyped)
{
    // VST2 and LV2 have no call that turns a text into a value.
    if (isVst2 (GetParam()) || isLv2 (GetParam()))
        GTEST_SKIP();

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    const struct
    {
        int index;
        const char* typed;
    } cases[] = { { 2, "31 %" }, { 2, "-37 %" }, { 2, "-99 %" }, { 2, "1 %" }, { 7, "SCALE 160 %" }, { 7, "SCALE 1 %" }, { 7, "SCALE 199 %" } };

    for (const auto& c : cases)
    {
        auto& parameter = parameterAt (*session, c.index);
        parameter.setValueNotifyingHost (parameter.getValueForText (c.typed));
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.typed);
    }
}

//==================================================================================================
TEST_P (ValidatorChecksTest, EveryRateAndOddBlockSizesUnderAutomationGiveFiniteBoundedOutput)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    BoundedAutomation automation (11);

    for (const auto rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        // Announced 512 samples; 4097 is a block longer than announced.
        prepare (*session, rate, 512);
        const auto input = vyrhost::makeTestSignal ("noise:-12", 2, juce::jmax (9004, (int) (rate * 0.05)), rate);
        juce::String fault;
        // Input peaks at 0.25; at most 48 dB of band gain plus 18 dB of dynamics on it.
        EXPECT_TRUE (processChecked (*session, *input, { 1, 7, 64, 333, 4097 }, &automation, 500.0f, fault)) << fault;
        session->getInstance().releaseResources();
    }
}

TEST_P (ValidatorChecksTest, SilenceThroughNeutralBandsIsSilenceAndLongSilenceLeavesNoSubnormals)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);

    // Every band on as a bell of 0 dB.
    for (int band = 0; band < 16; ++band)
        parameterAt (*session, bandParameterIndex (band, 6)).setValueNotifyingHost (1.0f);

    constexpr double rate = 44100.0;
    const auto silence = vyrhost::makeTestSignal ("silence", 2, (int) rate, rate);
    const auto output = session->process (*silence, nullptr, rate, { 256, 1, 4097 }, 512, false);

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        EXPECT_EQ (output.getMagnitude (ch, 0, output.getNumSamples()), 0.0f) << "channel " << ch;

    // A ringing band (a 40 Hz bell of +12 dB at Q 40) fed noise, then ten seconds of silence: the
    // tail decays towards zero without passing through subnormal numbers.
    parameterAt (*session, bandParameterIndex (0, 1)).setValueNotifyingHost (1.0f);
    parameterAt (*session, bandParameterIndex (0, 2)).setValueNotifyingHost (48.0f / 72.0f);
    parameterAt (*session, bandParameterIndex (0, 3)).setValueNotifyingHost (normalisedFrequency (40.0f));
    auto input = *vyrhost::makeTestSignal ("noise:-6", 2, (int) rate * 11, rate);

    for (int ch = 0; ch < 2; ++ch)
        input.clear (ch, (int) rate / 2, input.getNumSamples() - (int) rate / 2);

    prepare (*session, rate, 512);
    juce::AudioBuffer<float> tail (2, input.getNumSamples());
    juce::String fault;
    EXPECT_TRUE (processChecked (*session, input, { 512 }, nullptr, 100.0f, fault, &tail)) << fault;
    session->getInstance().releaseResources();

    const auto lastSecond = input.getNumSamples() - (int) rate;
    EXPECT_LT (tail.getMagnitude (0, lastSecond, (int) rate), 1.0e-6f);
    EXPECT_LT (tail.getMagnitude (1, lastSecond, (int) rate), 1.0e-6f);
}

//==================================================================================================
/** Every type a host can choose, on the bands that are on (the odd ones): bands 1, 5, 9 and 13
    get theirs before their other values, so a type that ignores the gain, slope or dynamics
    switch still has them set by the host afterwards; bands 3, 7, 11 and 15 get theirs last. */
int bandType (int band)
{
    return band / 2;
}

bool typeSetFirst (int band)
{
    return band % 4 == 1;
}

/** The type of the band whose type parameter this index is, when that band gets it first. */
std::optional<int> typeChosenFirst (int index)
{
    const auto band = (index - numGlobalParameters) / numParametersPerBand;

    if (index >= numGlobalParameters && (index - numGlobalParameters) % numParametersPerBand == 0 && typeSetFirst (band))
        return bandType (band);

    return {};
}

/** Random values on every parameter a state carries, whole-number ones on their steps; the odd
    bands on, the even ones off. */
void setRandomValues (vyrhost::PluginSession& session, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int index = 0; index < numPluginParameters; ++index)
    {
        if (const auto type = typeChosenFirst (index))
            parameterAt (session, index).setValueNotifyingHost ((float) *type / 7.0f);

        if (isMidiSwitch (index) || typeChosenFirst (index))
            continue;

        const auto steps = (float) wholeNumberMaximum (index);
        const auto value = unit (random);
        parameterAt (session, index).setValueNotifyingHost (isWholeNumber (index) ? std::round (value * steps) / steps : value);
    }

    for (int band = 0; band < 16; ++band)
    {
        parameterAt (session, bandParameterIndex (band, 6)).setValueNotifyingHost (band % 2 == 1 ? 1.0f : 0.0f);

        if (! typeSetFirst (band))
            parameterAt (session, bandParameterIndex (band, 0)).setValueNotifyingHost ((float) bandType (band) / 7.0f);
    }
}

/** The values an instance of the module holds after restoring the state while idle. A host's
    own view of what it set may lie between the plug-in's steps; a restored instance shows the
    plug-in's values. */
std::vector<float> valuesRestoredFrom (const juce::MemoryBlock& state, const BuiltModule& module)
{
    auto reference = loadModule (module);
    reference->setState (state);
    return parameterValues (*reference, numPluginParameters);
}

/** Every parameter a state sets (the band reserves travel in none: a restore leaves them as
    they were). */
void expectValues (vyrhost::PluginSession& session, const std::vector<float>& expected, const juce::String& where)
{
    for (int index = 0; index < numPluginParameters; ++index)
    {
        if (! isMidiSwitch (index) && ! (index >= numGlobalParameters && (index - numGlobalParameters) % numParametersPerBand >= 15))
        {
            EXPECT_EQ (parameterAt (session, index).getValue(), expected[(size_t) index])
                << where << ", parameter " << index << " " << parameterAt (session, index).getName (64) << " reads "
                << parameterAt (session, index).getCurrentValueAsText();
        }
    }
}

TEST_P (ValidatorChecksTest, StateRestoresEveryRandomValueAndSavesTheSameBytesAgain)
{
    auto source = loadModule (GetParam());
    auto copy = loadModule (GetParam());
    ASSERT_TRUE (source != nullptr && copy != nullptr);
    setRandomValues (*source, 3);

    const auto state = source->getState();
    ASSERT_GT (state.getSize(), 0u);
    EXPECT_EQ (source->getState(), state) << "two saves without a change differ";

    copy->setState (state);
    EXPECT_EQ (copy->getState(), state) << "the restored instance saves other bytes";
    const auto restored = parameterValues (*copy, numPluginParameters);

    // Every value set comes back, on bands that are on or off and on the reserves alike (whole
    // numbers exactly, the others as close as the state's decimal numbers carry them).
    for (int index = 0; index < numPluginParameters; ++index)
    {
        if (isMidiSwitch (index))
            continue;

        SCOPED_TRACE (testing::Message() << "parameter " << index << " " << parameterAt (*copy, index).getName (64));
        const auto set = parameterAt (*source, index).getValue();

        if (isWholeNumber (index))
        {
            EXPECT_EQ (restored[(size_t) index], set);
        }
        else
        {
            // Near a skewed range's end a host's value between the plug-in's steps lies further
            // off in normalised terms; the plug-in then shows the value the host asked for.
            const auto shown = parameterAt (*source, index).getCurrentValueAsText();
            EXPECT_TRUE (std::abs (restored[(size_t) index] - set) <= 0.01f || parameterAt (*copy, index).getCurrentValueAsText() == shown)
                << "set " << set << " (" << shown << "), restored " << restored[(size_t) index];
        }
    }

    // Restored into the instance that saved it, the state changes nothing more.
    source->setState (state);
    EXPECT_EQ (source->getState(), state);
    expectValues (*source, restored, "restored into the saving instance");
}

/** Keeps a prepared instance processing noise on a thread of its own while it exists; counts
    blocks and remembers the first sample that is not finite. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : instance (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<long> blocks { 0 };
    std::atomic<bool> faulty { false };

private:
    juce::AudioPluginInstance& instance;
    std::atomic<bool> running { true };
    std::thread thread;

    void run()
    {
        const auto noise = *vyrhost::makeTestSignal ("noise:-12", 2, 256, 48000.0);
        juce::AudioBuffer<float> block (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 256);
        juce::MidiBuffer midi;

        while (running)
        {
            block.clear();

            for (int ch = 0; ch < instance.getTotalNumInputChannels(); ++ch)
                block.copyFrom (ch, 0, noise, ch % 2, 0, 256);

            instance.processBlock (block, midi);
            midi.clear();

            for (int ch = 0; ch < instance.getTotalNumOutputChannels(); ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        faulty = true;

            ++blocks;
        }
    }
};

TEST_P (ValidatorChecksTest, StateRestoredWhileAudioRunsTakesEveryValue)
{
    auto session = loadModule (GetParam());
    auto other = loadModule (GetParam());
    ASSERT_TRUE (session != nullptr && other != nullptr);

    // Two states: a fresh one and one of random values.
    const auto fresh = session->getState();
    setRandomValues (*other, 5);
    const auto moved = other->getState();
    const auto freshValues = valuesRestoredFrom (fresh, GetParam());
    const auto movedValues = valuesRestoredFrom (moved, GetParam());

    prepare (*session, 48000.0, 256);
    {
        AudioThread audio (session->getInstance());

        for (int round = 0; round < 6; ++round)
        {
            session->setState (round % 2 == 0 ? moved : fresh);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            expectValues (*session, round % 2 == 0 ? movedValues : freshValues, "round " + juce::String (round));
        }

        EXPECT_FALSE (audio.faulty);
        EXPECT_GT (audio.blocks.load(), 0);
    }
    session->getInstance().releaseResources();
}

//==================================================================================================
TEST_P (ValidatorChecksTest, PrepareReleaseResetOfflineAndBypassCyclesKeepTheBandsResponse)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    setBell (*session);

    struct Cycle
    {
        double rate;
        int blockSize;
        bool offline;
    };

    const Cycle cycles[] = { { 44100.0, 512, false }, { 48000.0, 64, true }, { 96000.0, 1024, false },
                             { 22050.0, 333, true }, { 48000.0, 1, false } };

    for (const auto& cycle : cycles)
    {
        SCOPED_TRACE (testing::Message() << cycle.rate << " Hz, blocks of " << cycle.blockSize << (cycle.offline ? ", offline" : ""));
        session->getInstance().reset();
        EXPECT_NEAR (sineGainDb (*session, cycle.rate, cycle.blockSize, cycle.offline), 6.0f, 0.05f);
    }

    // The plug-in's own bypass passes the audio through untouched; switched off again, the band is back.
    constexpr double rate = 48000.0;
    const auto input = vyrhost::makeTestSignal ("noise:-12", 2, 24000, rate);
    parameterAt (*session, 0).setValueNotifyingHost (1.0f);
    session->process (*input, nullptr, rate, { 480 });
    const auto bypassed = session->process (*input, nullptr, rate, { 480 });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input->getNumSamples(); ++i)
            ASSERT_EQ (bypassed.getSample (ch, i), input->getSample (ch, i)) << "bypassed, channel " << ch << " sample " << i;

    parameterAt (*session, 0).setValueNotifyingHost (0.0f);
    EXPECT_NEAR (sineGainDb (*session, rate, 480, false), 6.0f, 0.05f);

    // A host's own bypass (VST3 adds one) passes it through untouched as well.
    if (auto* hostBypass = session->getInstance().getBypassParameter())
    {
        hostBypass->setValueNotifyingHost (1.0f);
        session->process (*input, nullptr, rate, { 480 });
        const auto hostBypassed = session->process (*input, nullptr, rate, { 480 });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input->getNumSamples(); ++i)
                ASSERT_EQ (hostBypassed.getSample (ch, i), input->getSample (ch, i)) << "host bypass, channel " << ch << " sample " << i;

        hostBypass->setValueNotifyingHost (0.0f);
        EXPECT_NEAR (sineGainDb (*session, rate, 480, false), 6.0f, 0.05f);
    }
}

TEST_P (ValidatorChecksTest, ParameterListIsTheSameInEveryInstanceAndAfterAStateLoad)
{
    auto first = loadModule (GetParam());
    auto second = loadModule (GetParam());
    ASSERT_TRUE (first != nullptr && second != nullptr);

    const auto ids = [] (vyrhost::PluginSession& session)
    {
        juce::StringArray list;
        for (const auto* parameter : session.getInstance().getParameters())
            list.add (vyrhost::getParameterId (*parameter));
        return list;
    };

    const auto before = ids (*first);
    EXPECT_EQ (before.size(), first->getInstance().getParameters().size());
    juce::StringArray unique (before);
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), before.size()) << "two parameters share an ID";
    EXPECT_EQ (ids (*second), before);

    setBell (*second);
    first->setState (second->getState());
    EXPECT_EQ (ids (*first), before);
}

//==================================================================================================
// Editors need an X display: these run under xvfb-run as their own CTest and skip without one.

TEST_P (ValidatorChecksTest, EditorOpenedTenTimesWhileProcessingAndTwoEditorsAtOnce)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display to open the editor on";

    auto session = loadModule (GetParam());
    auto second = loadModule (GetParam());
    ASSERT_TRUE (session != nullptr && second != nullptr);
    setBell (*session);
    const auto values = parameterValues (*session, numPluginParameters);

    for (int round = 0; round < 10; ++round)
    {
        juce::String error;
        ASSERT_TRUE (vyrhost::showEditor (*session, 50, {}, error, true)) << "round " << round << ": " << error;
    }

    juce::String error, innerError;
    bool innerShown = false;
    EXPECT_TRUE (vyrhost::showEditor (*session, 100, [&]
    {
        innerShown = vyrhost::showEditor (*second, 100, {}, innerError, true);
    }, error, true)) << error;
    EXPECT_TRUE (innerShown) << innerError;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    for (int index = 0; index < numPluginParameters; ++index)
        EXPECT_EQ (parameterAt (*session, index).getValue(), values[(size_t) index]) << "parameter " << index;

    // Still processing as before.
    EXPECT_NEAR (sineGainDb (*session, 48000.0, 512, false), 6.0f, 0.05f);
}

TEST_P (ValidatorChecksTest, ParametersSetFromAnotherThreadWhileTheEditorIsOpenAndAudioRuns)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display to open the editor on";

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    long changes = 0;
    juce::String error;

    EXPECT_TRUE (vyrhost::showEditor (*session, 100, [&]
    {
        ParameterStorm storm (session->getInstance());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        changes = storm.stop();
    }, error, true)) << error;

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_GT (changes, 0);

    // Back to settings with a bound: the instance still gives finite audio.
    const auto fresh = loadModule (GetParam());
    ASSERT_NE (fresh, nullptr);
    session->setState (fresh->getState());
    prepare (*session, 48000.0, 512);
    const auto input = vyrhost::makeTestSignal ("noise:-12", 2, 48000, 48000.0);
    juce::String fault;
    EXPECT_TRUE (processChecked (*session, *input, { 512 }, nullptr, 100.0f, fault)) << fault;
    session->getInstance().releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Modules, ValidatorChecksTest, testing::ValuesIn (builtModules()), moduleName);

//==================================================================================================
// VST3: the component as the SDK's validator drives it.

TEST (ValidatorChecksVst3, BusesArrangementsAndActivationAnswerAsDeclared)
{
    auto session = loadModule ({ "VST3", VYREQ_VST3_PATH });
    ASSERT_NE (session, nullptr);
    const Vst3Component wrapper (session->getInstance());
    ASSERT_TRUE (wrapper.isValid());
    auto& component = wrapper.get();
    using namespace Steinberg;

    ASSERT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 2);
    ASSERT_EQ (component.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    struct BusCase
    {
        Vst::BusDirection direction;
        int index;
        const char* name;
        Vst::BusType type;
        bool defaultActive;
    };

    const BusCase buses[] = { { Vst::kInput, 0, "Input", Vst::kMain, true },
                              { Vst::kInput, 1, "Sidechain", Vst::kAux, false },
                              { Vst::kOutput, 0, "Output", Vst::kMain, true } };

    for (const auto& bus : buses)
    {
        SCOPED_TRACE (bus.name);
        Vst::BusInfo info {};
        ASSERT_EQ (component.getBusInfo (Vst::kAudio, bus.direction, bus.index, info), kResultOk);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.name)), bus.name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, bus.type);
        EXPECT_EQ ((info.flags & Vst::BusInfo::kDefaultActive) != 0, bus.defaultActive);
    }

    Vst::BusInfo missing {};
    EXPECT_NE (component.getBusInfo (Vst::kAudio, Vst::kInput, 2, missing), kResultOk);

    FUnknownPtr<Vst::IAudioProcessor> processor (&component);
    ASSERT_TRUE (processor);
    EXPECT_EQ (processor->canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (processor->getLatencySamples(), 0u);

    Vst::SpeakerArrangement arrangement = 0;
    ASSERT_EQ (processor->getBusArrangement (Vst::kInput, 0, arrangement), kResultTrue);
    EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);
    ASSERT_EQ (processor->getBusArrangement (Vst::kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);

    struct ArrangementCase
    {
        const char* what;
        std::vector<Vst::SpeakerArrangement> inputs, outputs;
        tresult expected;
    };

    const ArrangementCase arrangements[] = {
        { "mono to mono", { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo }, { Vst::SpeakerArr::kMono }, kResultTrue },
        { "mono to stereo, mono side chain", { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono }, { Vst::SpeakerArr::kStereo }, kResultTrue },
        { "stereo to mono", { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo }, { Vst::SpeakerArr::kMono }, kResultFalse },
        { "5.1 to 5.1", { Vst::SpeakerArr::k51, Vst::SpeakerArr::kStereo }, { Vst::SpeakerArr::k51 }, kResultFalse },
        { "stereo to stereo", { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo }, { Vst::SpeakerArr::kStereo }, kResultTrue },
    };

    for (const auto& c : arrangements)
    {
        SCOPED_TRACE (c.what);
        auto inputs = c.inputs;
        auto outputs = c.outputs;
        EXPECT_EQ (processor->setBusArrangements (inputs.data(), (int32) inputs.size(), outputs.data(), (int32) outputs.size()), c.expected);

        // Accepted or not, the arrangements the component reports are ones it takes.
        ASSERT_EQ (processor->getBusArrangement (Vst::kOutput, 0, arrangement), kResultTrue);
        EXPECT_EQ (arrangement, c.expected == kResultTrue ? outputs[0] : arrangement);
    }

    ASSERT_EQ (processor->getBusArrangement (Vst::kInput, 0, arrangement), kResultTrue);
    EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);

    // Activation and processing switched on and off repeatedly, the side chain with them; the
    // main buses on, as a host switches them on before it processes.
    EXPECT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
    EXPECT_EQ (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
    EXPECT_EQ (processor->getTailSamples(), Vst::kInfiniteTail);

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        EXPECT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 1, round % 2 == 0), kResultOk);
        EXPECT_EQ (component.setActive (true), kResultOk);
        EXPECT_EQ (processor->setProcessing (true), kResultOk);
        EXPECT_EQ (processor->setProcessing (false), kResultOk);
        EXPECT_EQ (component.setActive (false), kResultOk);
    }

    EXPECT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 1, false), kResultOk);

    // Processing driven directly: a call without audio (a parameter flush), blocks up to the
    // announced size that pass a sine through the fresh instance unchanged once its start-up fade
    // is over, and a block longer than announced, which is answered with silence.
    EXPECT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
    EXPECT_EQ (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    EXPECT_EQ (component.setActive (true), kResultOk);
    EXPECT_EQ (processor->setProcessing (true), kResultOk);
    Vst::ProcessData flush {};
    flush.processMode = Vst::kRealtime;
    flush.symbolicSampleSize = Vst::kSample32;
    EXPECT_EQ (processor->process (flush), kResultOk);

    const auto sine = *vyrhost::makeTestSignal ("sine:1000:-12", 2, 1024, 48000.0);
    Vst3StereoBuses audio (2, 1024);
    auto& output = audio.output;
    auto& outputBus = audio.outputBus;

    const auto processBlock = [&] (int samples)
    {
        audio.input.clear();
        audio.input.copyFrom (0, 0, sine, 0, 0, samples);
        audio.input.copyFrom (1, 0, sine, 1, 0, samples);
        // Through the channel pointers: the component writes there, behind the buffer's back.
        for (auto* channel : audio.outputChannels)
            std::fill (channel, channel + 1024, 1.0f);

        auto data = audio.processData (samples, Vst::kRealtime);
        return processor->process (data);
    };

    for (int block = 0; block < 40; ++block)
    {
        ASSERT_EQ (processBlock (480), kResultOk);
        EXPECT_EQ (outputBus.silenceFlags, 0u);
    }

    EXPECT_NEAR (juce::Decibels::gainToDecibels (output.getRMSLevel (0, 0, 480) / sine.getRMSLevel (0, 0, 480)), 0.0f, 0.01f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (output.getRMSLevel (1, 0, 480) / sine.getRMSLevel (1, 0, 480)), 0.0f, 0.01f);
    processBlock (1024);
    EXPECT_EQ (output.getMagnitude (0, 1024), 0.0f);
    EXPECT_EQ (outputBus.silenceFlags, 3u);

    EXPECT_EQ (processor->setProcessing (false), kResultOk);
    EXPECT_EQ (component.setActive (false), kResultOk);

    // The hosted instance still gives the band's response.
    setBell (*session);
    EXPECT_NEAR (sineGainDb (*session, 48000.0, 512, false), 6.0f, 0.05f);
}

//==================================================================================================
// CLAP: the plug-in driven straight through its ABI, as a CLAP checker does.

#ifdef VYREQ_CLAP_PATH

/** One plug-in instance created from the module's factory, with the host side of the test host. */
class ClapDirect
{
public:
    ClapDirect()
    {
        juce::String error;
        module = vyrhost::ClapModule::open (juce::File (VYREQ_CLAP_PATH), error);
        EXPECT_NE (module, nullptr) << error;

        if (module == nullptr)
            return;

        const auto& factory = module->getFactory();
        plugin = factory.create_plugin (&factory, context.getHost(), factory.get_plugin_descriptor (&factory, 0)->id);
        EXPECT_NE (plugin, nullptr);

        if (plugin == nullptr || ! plugin->init (plugin))
        {
            ADD_FAILURE() << "the plug-in did not initialise";
            return;
        }

        context.attach (plugin);
        params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
        EXPECT_TRUE (params != nullptr && state != nullptr);
    }

    ~ClapDirect()
    {
        if (plugin != nullptr)
            plugin->destroy (plugin);
    }

    [[nodiscard]] bool isValid() const noexcept { return params != nullptr && state != nullptr; }

    std::vector<clap_param_info_t> infos() const
    {
        std::vector<clap_param_info_t> list (params->count (plugin));

        for (uint32_t i = 0; i < list.size(); ++i)
            EXPECT_TRUE (params->get_info (plugin, i, &list[i])) << i;

        return list;
    }

    double value (clap_id id) const
    {
        double v = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE (params->get_value (plugin, id, &v)) << id;
        return v;
    }

    /** The state written through a stream that takes at most chunk bytes per call. */
    juce::MemoryBlock save (uint64_t chunk = 1 << 20) const
    {
        struct Sink
        {
            juce::MemoryBlock data;
            uint64_t chunk;
        } sink { {}, chunk };

        clap_ostream_t stream { &sink, [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
        {
            auto& target = *static_cast<Sink*> (s->ctx);
            const auto n = juce::jmin (size, target.chunk);
            target.data.append (buffer, (size_t) n);
            return (int64_t) n;
        } };

        EXPECT_TRUE (state->save (plugin, &stream));
        return sink.data;
    }

    /** Loads through a stream that gives at most chunk bytes per call. */
    bool load (const juce::MemoryBlock& data, uint64_t chunk = 1 << 20) const
    {
        struct Source
        {
            const juce::MemoryBlock& data;
            uint64_t position, chunk;
        } source { data, 0, chunk };

        clap_istream_t stream { &source, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& from = *static_cast<Source*> (s->ctx);
            const auto n = juce::jmin (size, from.chunk, (uint64_t) from.data.getSize() - from.position);
            std::memcpy (buffer, static_cast<const char*> (from.data.getData()) + from.position, (size_t) n);
            from.position += n;
            return (int64_t) n;
        } };

        return state->load (plugin, &stream);
    }

    std::shared_ptr<vyrhost::ClapModule> module;
    vyrhost::ClapHostContext context { "validator" };
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
};

/** Events a host hands to process() or flush(), and the events the plug-in sends back. */
struct ClapEvents
{
    std::vector<clap_event_param_value_t> inputs;
    std::vector<clap_event_header_t> outputs;

    clap_input_events_t in { this,
                             [] (const clap_input_events_t* l) { return (uint32_t) static_cast<ClapEvents*> (l->ctx)->inputs.size(); },
                             [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
                             {
                                 return &static_cast<ClapEvents*> (l->ctx)->inputs[i].header;
                             } };
    clap_output_events_t out { this, [] (const clap_output_events_t* l, const clap_event_header_t* e)
    {
        static_cast<ClapEvents*> (l->ctx)->outputs.push_back (*e);
        return true;
    } };

    void add (clap_id id, double value, uint32_t time = 0, uint16_t space = CLAP_CORE_EVENT_SPACE_ID)
    {
        clap_event_param_value_t event {};
        event.header = { (uint32_t) sizeof (clap_event_param_value_t), time, space, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = id;
        event.note_id = -1;
        event.port_index = event.channel = event.key = -1;
        event.value = value;
        inputs.push_back (event);
    }
};

/** A random value a CLAP host may send: a whole number for a stepped parameter. */
double randomClapValue (const clap_param_info_t& info, std::mt19937& random)
{
    const auto v = std::uniform_real_distribution<double> (info.min_value, info.max_value) (random);
    return (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::round (v) : v;
}

TEST (ValidatorChecksClap, ParameterInfoIsConsistentAndTextsRoundTrip)
{
    ClapDirect clap;
    ASSERT_TRUE (clap.isValid());
    const auto infos = clap.infos();
    ASSERT_EQ (infos.size(), (size_t) numPluginParameters);
    std::set<clap_id> ids;

    for (int index = 0; index < numPluginParameters; ++index)
    {
        const auto& info = infos[(size_t) index];
        SCOPED_TRACE (testing::Message() << "parameter " << index << " " << info.name);
        EXPECT_TRUE (ids.insert (info.id).second) << "duplicate id " << info.id;
        EXPECT_NE (info.id, CLAP_INVALID_ID);
        EXPECT_GT (std::strlen (info.name), 0u);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_PERIODIC), 0u);

        // Whole-number parameters are stepped over their own numbers; the others over 0..1.
        const auto stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        EXPECT_EQ (stepped, isWholeNumber (index));
        EXPECT_EQ (info.min_value, 0.0);
        EXPECT_EQ (info.max_value, stepped ? (double) wholeNumberMaximum (index) : 1.0);
        EXPECT_TRUE (info.default_value >= info.min_value && info.default_value <= info.max_value) << info.default_value;

        if (stepped)
        {
            EXPECT_EQ (info.default_value, std::round (info.default_value));
        }

        // A fresh instance holds its defaults.
        EXPECT_EQ (clap.value (info.id), info.default_value);

        const auto [minimumText, maximumText] = extremeTexts (index);

        for (const auto v : { info.min_value, info.max_value, info.default_value,
                              stepped ? std::round ((info.min_value + info.max_value) / 2.0) : 0.37 })
        {
            SCOPED_TRACE (testing::Message() << "value " << v);
            char text[256] {};
            ASSERT_TRUE (clap.params->value_to_text (clap.plugin, info.id, v, text, sizeof (text)));

            if (v == info.min_value)
            {
                EXPECT_STREQ (text, minimumText.toRawUTF8());
            }
            else if (v == info.max_value)
            {
                EXPECT_STREQ (text, maximumText.toRawUTF8());
            }

            double parsed = -1.0;
            ASSERT_TRUE (clap.params->text_to_value (clap.plugin, info.id, text, &parsed));
            EXPECT_TRUE (parsed >= info.min_value && parsed <= info.max_value) << parsed;

            // The range ends come back as far as their texts' decimals carry them.
            if (stepped)
            {
                EXPECT_EQ (parsed, v) << "from " << text;
            }
            else if (v == info.min_value || v == info.max_value)
            {
                EXPECT_NEAR (parsed, v, 1.0e-4) << "from " << text;
            }

            char again[256] {};
            ASSERT_TRUE (clap.params->value_to_text (clap.plugin, info.id, parsed, again, sizeof (again)));
            EXPECT_STREQ (again, text);
        }

        // A short buffer gets a terminated text.
        char shortText[4];
        std::memset (shortText, 'x', sizeof (shortText));
        ASSERT_TRUE (clap.params->value_to_text (clap.plugin, info.id, info.max_value, shortText, sizeof (shortText)));
        EXPECT_LT (std::strlen (shortText), sizeof (shortText));
    }

    // Unknown IDs are refused.
    clap_id unknown = 1;
    while (ids.count (unknown) != 0)
        ++unknown;

    double v = 0.0;
    char text[32] {};
    EXPECT_FALSE (clap.params->get_value (clap.plugin, unknown, &v));
    EXPECT_FALSE (clap.params->value_to_text (clap.plugin, unknown, 0.5, text, sizeof (text)));
    EXPECT_FALSE (clap.params->text_to_value (clap.plugin, unknown, "1", &v));
    clap_param_info_t beyond {};
    EXPECT_FALSE (clap.params->get_info (clap.plugin, (uint32_t) numPluginParameters, &beyond));
}

TEST (ValidatorChecksClap, StateOfFlushedRandomValuesLoadsIntoAFreshInstanceAndSavesTheSameBytes)
{
    ClapDirect source, copy;
    ASSERT_TRUE (source.isValid() && copy.isValid());
    const auto infos = source.infos();
    std::mt19937 random (9);
    ClapEvents events;

    // A band's type is its first parameter: one chosen here precedes the band's random values.
    for (int index = 0; index < (int) infos.size(); ++index)
        if (const auto type = typeChosenFirst (index))
            events.add (infos[(size_t) index].id, *type);
        else if (! isMidiSwitch (index))
            events.add (infos[(size_t) index].id, randomClapValue (infos[(size_t) index], random));

    // The odd bands on, the even ones off: a band saved while off keeps its settings too.
    for (int band = 0; band < 16; ++band)
    {
        events.add (infos[(size_t) bandParameterIndex (band, 6)].id, band % 2);

        if (! typeSetFirst (band))
            events.add (infos[(size_t) bandParameterIndex (band, 0)].id, bandType (band));
    }

    source.params->flush (source.plugin, &events.in, &events.out);
    EXPECT_TRUE (events.outputs.empty()) << "the plug-in echoed " << events.outputs.size() << " host changes";

    // A value in another event space is not a parameter change.
    ClapEvents foreign;
    foreign.add (infos[1].id, 0.0, 0, 1);
    const auto volume = source.value (infos[1].id);
    source.params->flush (source.plugin, &foreign.in, &foreign.out);
    EXPECT_EQ (source.value (infos[1].id), volume);

    // Global values have no other parameter that limits them: they are taken as sent.
    for (size_t i = 0; i < 10; ++i)
    {
        if ((infos[i].flags & CLAP_PARAM_IS_STEPPED) != 0)
        {
            EXPECT_EQ (source.value (infos[i].id), events.inputs[i].value) << infos[i].name;
        }
        else
        {
            EXPECT_NEAR (source.value (infos[i].id), events.inputs[i].value, 1.0e-6) << infos[i].name;
        }
    }

    const auto state = source.save();
    EXPECT_EQ (source.save (7), state) << "a stream taking 7 bytes at a time got other bytes";

    ASSERT_TRUE (copy.load (state, 5)) << "a stream giving 5 bytes at a time";

    // Continuous values as close as the state's decimal numbers carry them.
    for (int index = 0; index < (int) infos.size(); ++index)
    {
        if (! isMidiSwitch (index))
        {
            EXPECT_NEAR (copy.value (infos[(size_t) index].id), source.value (infos[(size_t) index].id), 1.0e-6) << infos[(size_t) index].name;
        }
    }

    EXPECT_EQ (copy.save(), state);
    ASSERT_TRUE (source.load (state));
    EXPECT_EQ (source.save(), state);

    // A damaged or cut-off state is refused and changes nothing.
    EXPECT_FALSE (copy.load (juce::MemoryBlock (state.getData(), state.getSize() / 2)));
    EXPECT_FALSE (copy.load ({}));
    EXPECT_EQ (copy.save(), state);
}

// Near the low end of their skewed ranges, Q and frequency values lie closer together than any
// grid in Hz or Q: a flushed value reads back as flushed, within the float rounding of the value
// the plug-in holds, before and after a reload.
TEST (ValidatorChecksClap, LowEndQAndFrequencyReadBackAsFlushed)
{
    ClapDirect source, copy;
    ASSERT_TRUE (source.isValid() && copy.isValid());
    const auto infos = source.infos();

    struct Case
    {
        int offset;
        double value;
    };

    static constexpr Case cases[] = { { qParameter, 0.0212 }, { qParameter, 0.08 }, { qParameter, 0.61 },
                                      { frequencyParameter, 0.026 }, { frequencyParameter, 0.08 }, { frequencyParameter, 0.97 } };

    const juce::NormalisableRange<float> q (0.025f, 40.0f, 0.0f, 0.18665241f), hz (10.0f, 30000.0f, 0.0f, 0.17236994f);
    const auto expectHolds = [&] (ClapDirect& clap, const Case& c, int band)
    {
        const auto& range = c.offset == qParameter ? q : hz;
        const auto read = clap.value (infos[(size_t) bandParameterIndex (band, c.offset)].id);
        const auto expected = range.convertFrom0to1 ((float) c.value), held = range.convertFrom0to1 ((float) read);
        EXPECT_NEAR (held, expected, 4.0f * std::numeric_limits<float>::epsilon() * expected) << "reads " << read;
        // Where the held value has few float steps, a step is a larger share of the normalised value.
        EXPECT_NEAR (read, c.value, 0.01 * c.value);
    };

    ClapEvents events;

    for (int i = 0; i < (int) std::size (cases); ++i)
        events.add (infos[(size_t) bandParameterIndex (i, cases[i].offset)].id, cases[i].value);

    source.params->flush (source.plugin, &events.in, &events.out);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (testing::Message() << "band " << i << " offset " << cases[i].offset << " value " << cases[i].value);
        expectHolds (source, cases[i], i);
    }

    ASSERT_TRUE (copy.load (source.save()));

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (testing::Message() << "reloaded band " << i << " offset " << cases[i].offset << " value " << cases[i].value);
        expectHolds (copy, cases[i], i);
    }

    EXPECT_EQ (copy.save(), source.save());
}

// "Midi Clear" is a switch like the others: a flush of 1 reads 1 (it clears the map once), and it
// stays there, past the plug-in's timers and through a save and load.
TEST (ValidatorChecksClap, MidiClearReadsBackAsFlushed)
{
    ClapDirect source, copy;
    ASSERT_TRUE (source.isValid() && copy.isValid());
    const auto clear = source.infos()[11];
    ASSERT_STREQ (clear.name, "Midi Clear");

    ClapEvents events;
    events.add (clear.id, 1.0);
    source.params->flush (source.plugin, &events.in, &events.out);
    EXPECT_EQ (source.value (clear.id), 1.0);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (source.value (clear.id), 1.0);

    ASSERT_TRUE (copy.load (source.save()));
    EXPECT_EQ (copy.value (clear.id), 1.0);
}

TEST (ValidatorChecksClap, ProcessWithRandomParameterEventsAndActivationCycles)
{
    ClapDirect clap;
    ASSERT_TRUE (clap.isValid());
    const auto infos = clap.infos();
    const auto* ports = static_cast<const clap_plugin_audio_ports_t*> (clap.plugin->get_extension (clap.plugin, CLAP_EXT_AUDIO_PORTS));
    ASSERT_NE (ports, nullptr);
    ASSERT_GE (ports->count (clap.plugin, true), 1u);
    ASSERT_EQ (ports->count (clap.plugin, false), 1u);

    const auto channelsOf = [&] (bool isInput, uint32_t index)
    {
        clap_audio_port_info_t info {};
        EXPECT_TRUE (ports->get (clap.plugin, index, isInput, &info));
        return info.channel_count;
    };

    constexpr uint32_t maxFrames = 512;
    std::vector<std::vector<float>> inputMemory, outputMemory (2, std::vector<float> (maxFrames));
    std::vector<std::vector<float*>> inputPointers;
    std::vector<clap_audio_buffer_t> inputBuffers;

    for (uint32_t port = 0; port < ports->count (clap.plugin, true); ++port)
    {
        std::vector<float*> pointers;

        for (uint32_t ch = 0; ch < channelsOf (true, port); ++ch)
        {
            inputMemory.emplace_back (maxFrames);
            pointers.push_back (nullptr);
        }

        inputPointers.push_back (pointers);
    }

    for (size_t port = 0, memory = 0; port < inputPointers.size(); ++port)
    {
        for (auto& pointer : inputPointers[port])
            pointer = inputMemory[memory++].data();

        inputBuffers.push_back ({ inputPointers[port].data(), nullptr, (uint32_t) inputPointers[port].size(), 0, 0 });
    }

    ASSERT_EQ (channelsOf (false, 0), 2u);
    float* outputPointers[] = { outputMemory[0].data(), outputMemory[1].data() };
    clap_audio_buffer_t outputBuffer { outputPointers, nullptr, 2, 0, 0 };

    // The settings that keep the output bounded, as in the automation of the other checks.
    const auto boundedValue = [&] (int index, std::mt19937& random) -> std::optional<double>
    {
        const auto& info = infos[(size_t) index];
        const auto unit = std::uniform_real_distribution<double> (0.0, 1.0) (random);

        if (index == 1 || index == 5 || index == 6 || index == 7)
            return unit * 0.5;

        if (index < numGlobalParameters)
            return index <= 4 ? std::optional<double> (randomClapValue (info, random)) : std::nullopt;

        const auto band = (index - numGlobalParameters) / numParametersPerBand;
        const auto offset = (index - numGlobalParameters) % numParametersPerBand;

        if (band >= 4 || offset == 7 || offset == 10 || offset >= 15)
            return std::nullopt;

        if (offset == 1) return unit * 0.65;
        if (offset == 2) return 1.0 / 3.0 + unit / 3.0;
        if (offset == 11) return 5.0 / 12.0 + unit / 6.0;
        return randomClapValue (info, random);
    };

    std::mt19937 random (21);
    juce::Random noise (4);
    const auto indexOf = [&] (clap_id id)
    {
        return (int) std::distance (infos.begin(), std::find_if (infos.begin(), infos.end(), [id] (const auto& info) { return info.id == id; }));
    };

    for (const auto rate : { 44100.0, 96000.0, 8000.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        ASSERT_TRUE (clap.plugin->activate (clap.plugin, rate, 1, maxFrames));
        ASSERT_TRUE (clap.plugin->start_processing (clap.plugin));

        for (int block = 0; block < 40; ++block)
        {
            const auto frames = block % 5 == 4 ? 1u : maxFrames - (uint32_t) (block * 37) % 300;

            for (auto& channel : inputMemory)
                for (uint32_t i = 0; i < frames; ++i)
                    channel[i] = (noise.nextFloat() * 2.0f - 1.0f) * 0.25f;

            ClapEvents events;
            std::map<clap_id, double> last;

            for (int e = 0; e < 8; ++e)
            {
                const auto index = std::uniform_int_distribution<int> (0, numPluginParameters - 1) (random);

                if (const auto v = boundedValue (index, random))
                    events.add (infos[(size_t) index].id, *v, (uint32_t) e * frames / 8);
            }

            for (const auto& event : events.inputs)
                last[event.param_id] = event.value;

            clap_process_t process { block * (int64_t) maxFrames, frames, nullptr, inputBuffers.data(), &outputBuffer,
                                     (uint32_t) inputBuffers.size(), 1, &events.in, &events.out };
            {
                const vyrhost::ClapHostContext::ScopedAudioThread audioThread;
                ASSERT_EQ (clap.plugin->process (clap.plugin, &process), CLAP_PROCESS_CONTINUE);
            }

            for (const auto& channel : outputMemory)
                for (uint32_t i = 0; i < frames; ++i)
                    ASSERT_TRUE (std::isfinite (channel[i]) && std::abs (channel[i]) <= 500.0f)
                        << "block " << block << " sample " << i << ": " << channel[i];

            // Host changes are taken, not echoed back.
            for (const auto& output : events.outputs)
                EXPECT_NE (output.type, CLAP_EVENT_PARAM_VALUE) << "block " << block;

            for (const auto& [id, v] : last)
            {
                if (const auto index = indexOf (id); index < numGlobalParameters)
                {
                    EXPECT_NEAR (clap.value (id), v, 1.0e-6) << "block " << block << " parameter " << index;
                }
            }
        }

        clap.plugin->reset (clap.plugin);
        clap.plugin->stop_processing (clap.plugin);
        clap.plugin->deactivate (clap.plugin);
    }
}

#endif
} // namespace
