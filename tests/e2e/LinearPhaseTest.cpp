#include "../PendingMessages.h"
#include "../SignalMeasures.h"
#include "BandParameters.h"
#include "BuiltModules.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <thread>
#include <vector>

// Through every built module: a linear-phase mode delays by the latency the host is told, with an
// impulse response symmetric about it, and the host learns a new latency while the plug-in runs.
namespace
{
class LinearPhaseTest : public testing::TestWithParam<BuiltModule> {};

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** The processing modes' normalised values and their latencies at 48 kHz: half the filter plus one
    partition of the convolution. */
struct ModeCase
{
    const char* name;
    float value;
    int latency;
};
const ModeCase lowMode { "Linear phase low", 1.0f / 3.0f, 77 + 64 };
const ModeCase mediumMode { "Linear phase medium", 2.0f / 3.0f, 3058 + 1024 };
const ModeCase highMode { "Linear phase high", 1.0f, 8160 + 2048 };

void setProcessing (vyrhost::PluginSession& session, float value)
{
    session.getInstance().getParameters()[processingParameterIndex]->setValueNotifyingHost (value);
}

/** Band 0 as a bell, so the filter is more than a delay. */
void setBell (vyrhost::PluginSession& session, float hz, float q, float gainDb)
{
    for (const auto& [which, value] : { std::pair { onParameter, 1.0f }, { enabledParameter, 0.0f }, { enabledParameter, 1.0f },
                                        { frequencyParameter, normalisedFrequency (hz) }, { qParameter, normalisedQ (q) },
                                        { gainParameter, normalisedGain (gainDb) } })
        bandParameter (session, 0, which).setValueNotifyingHost (value);
}

/** Runs blocks of silence with one impulse at `at` on the left channel; returns the left output. */
std::vector<float> impulseThrough (vyrhost::PluginSession& session, int at, int length)
{
    auto& instance = session.getInstance();
    std::vector<float> out ((size_t) ((length + blockSize - 1) / blockSize * blockSize));
    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        block.clear();
        if (at >= start && at < start + blockSize)
            block.setSample (0, at - start, 1.0f);

        instance.processBlock (block, midi);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + blockSize, out.begin() + start);

        // Time for the filter's designer, as a real-time host gives it.
        if (start < at)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    out.resize ((size_t) length);
    return out;
}

int peakIndex (const std::vector<float>& h)
{
    return (int) std::distance (h.begin(), std::max_element (h.begin(), h.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
}

/** Largest difference between the taps k before and k after centre, relative to the peak. */
double asymmetry (const std::vector<float>& h, int centre, int span)
{
    double worst = 0.0;
    for (int k = 1; k <= span; ++k)
        worst = std::max (worst, (double) std::abs (h[(size_t) (centre + k)] - h[(size_t) (centre - k)]));
    return worst / std::abs (h[(size_t) centre]);
}

void prepare (vyrhost::PluginSession& session)
{
    auto& instance = session.getInstance();
    instance.setNonRealtime (false);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), rate, blockSize);
    instance.prepareToPlay (rate, blockSize);
}

/** Keeps playing and lets the message loop deliver what the plug-in posted to the host, until the
    host reads expected or a second has passed. */
int latencyTheHostReads (vyrhost::PluginSession& session, int expected)
{
    for (int i = 0; i < 100 && session.getInstance().getLatencySamples() != expected; ++i)
    {
        deliverPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        impulseThrough (session, -1, blockSize);
    }
    return session.getInstance().getLatencySamples();
}

//==============================================================================
TEST_P (LinearPhaseTest, ImpulseIsSymmetricAboutTheLatencyTheHostReads)
{
    for (const auto& mode : { lowMode, mediumMode })
    {
        SCOPED_TRACE (mode.name);
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        setProcessing (*session, mode.value);
        setBell (*session, 1000.0f, 2.0f, 9.0f);
        prepare (*session);

        EXPECT_EQ (latencyTheHostReads (*session, mode.latency), mode.latency);

        // Past the switch of an LV2 plug-in, whose parameters come with its first blocks.
        constexpr int at = 2 * 24576;
        const auto out = impulseThrough (*session, at, at + 2 * mode.latency + 4 * blockSize);
        session->getInstance().releaseResources();

        const auto centre = peakIndex (out);
        EXPECT_EQ (centre - at, mode.latency);
        EXPECT_LT (asymmetry (out, centre, mode.latency), 1.0e-5);
        std::cout << "[latency] " << GetParam().format << " | " << mode.name << " | host reads " << session->getInstance().getLatencySamples()
                  << " | measured " << centre - at << std::endl;
    }
}

TEST_P (LinearPhaseTest, HostLearnsEachNewLatencyWhileThePlugInRuns)
{
    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    prepare (*session);
    EXPECT_EQ (latencyTheHostReads (*session, 0), 0);

    for (const auto& mode : { highMode, lowMode, ModeCase { "Zero latency", 0.0f, 0 } })
    {
        SCOPED_TRACE (mode.name);
        impulseThrough (*session, -1, 8 * blockSize);
        setProcessing (*session, mode.value);
        // The change travels with the next block, as automation does (CLAP and LV2 carry it there).
        impulseThrough (*session, -1, blockSize);

        EXPECT_EQ (latencyTheHostReads (*session, mode.latency), mode.latency);

        // Once the switch has crossfaded, the sound is as late as the host was told.
        // A real-time host's blocks come at the pace of the audio: the designer builds the new mode
        // meanwhile.
        const auto settleBlocks = (2 * mode.latency + (int) (0.3 * rate)) / blockSize + 2;
        for (int i = 0; i < settleBlocks; ++i)
        {
            impulseThrough (*session, -1, blockSize);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        const auto out = impulseThrough (*session, 1024, 1024 + mode.latency + 4 * blockSize);
        EXPECT_EQ (peakIndex (out) - 1024, mode.latency);
        std::cout << "[latency change] " << GetParam().format << " | " << mode.name << " | host reads "
                  << session->getInstance().getLatencySamples() << std::endl;
    }

    session->getInstance().releaseResources();
}

/** A 100 Hz tone at -20 dBFS through a fresh instance rendering offline in blocks of 512, with a
    bell at 100 Hz (Q 1, gainDb) and the mode before; between two blocks about 1 s in, step() acts
    as the host. Returns the peak of everything above 1 kHz from the step on relative to the louder
    steady output, in dB (either channel). */
template <typename Step>
double clickThroughModuleDb (const BuiltModule& module, float modeBefore, float gainDb, Step&& step)
{
    auto session = loadModule (module);
    if (session == nullptr)
        return 0.0;

    auto& instance = session->getInstance();
    setProcessing (*session, modeBefore);
    setBell (*session, 100.0f, 1.0f, gainDb);
    instance.setNonRealtime (true);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), rate, blockSize);
    instance.prepareToPlay (rate, blockSize);

    constexpr int stepAt = 96 * blockSize, length = 240 * blockSize;
    std::vector<float> out[2] = { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.setSample (ch, i, ch < session->getMainInputs() ? 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * (start + i) / rate) : 0.0f);

        if (start == stepAt)
            step (*session);

        instance.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + blockSize, out[ch].begin() + start);
    }
    instance.releaseResources();

    return clickLevelDb (out, stepAt, rate);
}

TEST_P (LinearPhaseTest, SwitchingModesAndChangingBandsInLinearPhaseDoNotClick)
{
    const auto setGain = [] (float dB) { return [dB] (vyrhost::PluginSession& s) { bandParameter (s, 0, gainParameter).setValueNotifyingHost (normalisedGain (dB)); }; };
    const auto setMode = [] (float value) { return [value] (vyrhost::PluginSession& s) { setProcessing (s, value); }; };

    const struct
    {
        const char* name;
        float modeBefore, gainDb;
        std::function<void (vyrhost::PluginSession&)> step;
    } cases[] = {
        { "medium: gain 0 to +12 dB", mediumMode.value, 0.0f, setGain (12.0f) },
        { "medium: gain +12 to 0 dB", mediumMode.value, 12.0f, setGain (0.0f) },
        { "zero latency to medium", 0.0f, 12.0f, setMode (mediumMode.value) },
        { "medium to zero latency", mediumMode.value, 12.0f, setMode (0.0f) },
        { "low to high", lowMode.value, 12.0f, setMode (highMode.value) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto db = clickThroughModuleDb (GetParam(), c.modeBefore, c.gainDb, c.step);
        EXPECT_LE (db, -60.0);
        std::cout << "[click] " << GetParam().format << " | " << c.name << " | " << juce::String (db, 1) << " dB" << std::endl;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryFormat, LinearPhaseTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
