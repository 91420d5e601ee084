#include "../SignalMeasures.h"
#include "BandParameters.h"
#include "BuiltModules.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// Through a real module, driven only through the parameters a user or host touches: a band change
// right after the host starts its transport glides as it does while the transport keeps running,
// a sloped band-pass does not burst on a Q jump, and a dynamic flat-top bell moves as far as the
// gain scale says.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int gainScaleParameter = 7;

/** Band 1 on, with the given type, frequency, Q, gain and slope index. */
void setUpBand (vyrhost::PluginSession& session, int type, float hz, float q, float gainDb, int slope)
{
    bandParameter (session, 0, onParameter).setValueNotifyingHost (1.0f);
    // A fresh band follows its Enabled switch only once it has been toggled.
    bandParameter (session, 0, enabledParameter).setValueNotifyingHost (0.0f);
    bandParameter (session, 0, enabledParameter).setValueNotifyingHost (1.0f);
    bandParameter (session, 0, typeParameter).setValueNotifyingHost ((float) type / 7.0f);
    bandParameter (session, 0, qParameter).setValueNotifyingHost (normalisedQ (q));
    bandParameter (session, 0, frequencyParameter).setValueNotifyingHost (normalisedFrequency (hz));
    bandParameter (session, 0, gainParameter).setValueNotifyingHost (normalisedGain (gainDb));
    bandParameter (session, 0, octaveParameter).setValueNotifyingHost ((float) slope / 5.0f);
}

/** Runs numBlocks blocks of a -20 dBFS 1 kHz tone (silent before block toneFrom) through the
    prepared instance, calling beforeBlock (block index) first; returns the left output. */
std::vector<float> runTone (vyrhost::PluginSession& session, int blockSize, int numBlocks, int toneFrom,
                            const std::function<void (int)>& beforeBlock)
{
    auto& instance = session.getInstance();
    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    out.reserve ((size_t) (numBlocks * blockSize));

    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        if (b >= toneFrom)
            for (int i = 0; i < blockSize; ++i)
            {
                const int t = (b - toneFrom) * blockSize + i;
                const auto x = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) t / sampleRate);
                for (int ch = 0; ch < session.getMainInputs(); ++ch)
                    block.setSample (ch, i, x);
            }

        beforeBlock (b);
        instance.processBlock (block, midi);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    return out;
}

void prepare (vyrhost::PluginSession& session, int blockSize)
{
    auto& instance = session.getInstance();
    instance.setNonRealtime (true);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
}

/** The host's transport, as the module sees it through the host's process context. */
struct Transport final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        info.setBpm (120.0);
        return info;
    }

    bool playing = false;
    juce::int64 samplePosition = 0;
};

struct Step
{
    const char* name;
    float toGainDb, toHz;
};

/** Fresh instance; band 1 a bell (Q 2, +12 dB at 1 kHz). Stopped and silent, then (with
    startTransport) play is pressed as a -20 dBFS 1 kHz tone starts; a few blocks later the band steps.
    Returns the largest second difference of the left output from the step on. */
float clickOfStep (const BuiltModule& module, const Step& step, int blockSize, bool startTransport)
{
    auto session = loadModule (module);
    if (session == nullptr)
        return -1.0f;

    auto& instance = session->getInstance();
    setUpBand (*session, 0, 1000.0f, 2.0f, 12.0f, 0);

    Transport transport;
    transport.playing = ! startTransport;
    instance.setPlayHead (&transport);
    prepare (*session, blockSize);

    // Silent past the start-up fade-in.
    const int silentBlocks = std::max (2, 9600 / blockSize);
    const int stepBlock = silentBlocks + std::max (2, 4096 / blockSize);
    const int numBlocks = stepBlock + std::max (2, 8192 / blockSize);

    const auto out = runTone (*session, blockSize, numBlocks, silentBlocks, [&] (int b) {
        if (b > 0)
            transport.samplePosition += blockSize;
        if (b == silentBlocks)
            transport.playing = true;
        if (b == stepBlock)
        {
            bandParameter (*session, 0, gainParameter).setValueNotifyingHost (normalisedGain (step.toGainDb));
            bandParameter (*session, 0, frequencyParameter).setValueNotifyingHost (normalisedFrequency (step.toHz));
        }
    });

    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return largestSecondDifference (out, (size_t) (stepBlock * blockSize), out.size());
}
} // namespace

TEST (ModuleChangeGlide, AStepRightAfterTheHostStartsItsTransportGlides)
{
    const auto module = builtModules().front(); // VST3: the host hands its transport over in the process context
    const Step steps[] = { { "gain +12 to -12 dB", -12.0f, 1000.0f }, { "frequency 1 to 2 kHz", 12.0f, 2000.0f } };

    for (const auto& step : steps)
        for (const int blockSize : { 64, 512, 2048 })
        {
            SCOPED_TRACE (testing::Message() << module.format << ", " << step.name << ", blocks of " << blockSize);
            const float whilePlaying = clickOfStep (module, step, blockSize, false);
            const float afterStart = clickOfStep (module, step, blockSize, true);
            ASSERT_GT (whilePlaying, 0.0f);

            // The step itself bends the tone more than a clean sine (0.0017 at 48 kHz), but no more
            // after play was pressed than while playing.
            EXPECT_LE (afterStart, whilePlaying * 1.05f + 1.0e-4f) << "while playing: " << whilePlaying;
            EXPECT_LT (afterStart, 0.05f);
        }
}

TEST (ModuleChangeGlide, SlopedBandPassDoesNotBurstOnAQJump)
{
    const auto module = builtModules().front();
    struct Jump
    {
        float fromQ, toQ;
        int slope;
    };
    const Jump jumps[] = { { 40.0f, 2.0f, 3 }, { 10.0f, 1.0f, 5 }, { 2.0f, 40.0f, 3 } };

    for (const auto& jump : jumps)
        for (const int blockSize : { 512, 2048 })
        {
            SCOPED_TRACE (testing::Message() << module.format << ", Q " << jump.fromQ << " to " << jump.toQ << ", slope index " << jump.slope
                                             << ", blocks of " << blockSize);
            auto session = loadModule (module);
            ASSERT_NE (session, nullptr);
            setUpBand (*session, 6, 1000.0f, jump.fromQ, 0.0f, jump.slope);
            prepare (*session, blockSize);

            const int jumpBlock = std::max (4, 48000 / blockSize);
            const auto out = runTone (*session, blockSize, 2 * jumpBlock, 0, [&] (int b) {
                if (b == jumpBlock)
                    bandParameter (*session, 0, qParameter).setValueNotifyingHost (normalisedQ (jump.toQ));
            });
            session->getInstance().releaseResources();

            const size_t at = (size_t) (jumpBlock * blockSize);
            const float before = peak (out, at - 4800, at), after = peak (out, out.size() - 4800, out.size());
            ASSERT_GT (std::min (before, after), 0.05f) << "the centre passes at about 0 dB";
            EXPECT_LE (20.0 * std::log10 (peak (out, at, out.size()) / std::max (before, after)), 1.0);
        }
}

TEST (ModuleChangeGlide, DynamicFlatTopBellMovesByRangeTimesGainScale)
{
    const auto module = builtModules().front();
    constexpr float rangeDb = -12.0f;

    for (const float gainScale : { 0.5f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (testing::Message() << module.format << ", gain scale " << gainScale);
        auto session = loadModule (module);
        ASSERT_NE (session, nullptr);
        setUpBand (*session, 0, 1000.0f, 4.0f, 0.0f, 2);
        session->getInstance().getParameters()[gainScaleParameter]->setValueNotifyingHost (gainScale / 2.0f);
        bandParameter (*session, 0, dynamicEnabledParameter).setValueNotifyingHost (1.0f);
        bandParameter (*session, 0, rangeParameter).setValueNotifyingHost (normalisedRange (rangeDb));
        bandParameter (*session, 0, thresholdParameter).setValueNotifyingHost (0.1f); // -90 dB: fully engaged
        prepare (*session, 512);

        const auto out = runTone (*session, 512, 188, 0, [] (int) {});
        session->getInstance().releaseResources();

        // A -20 dBFS tone: the band's centre level relative to it, over the last half second.
        const double centreDb = 20.0 * std::log10 (peak (out, out.size() - 24000, out.size()) / 0.1);
        EXPECT_NEAR (centreDb, rangeDb * gainScale, 0.5);
    }
}
