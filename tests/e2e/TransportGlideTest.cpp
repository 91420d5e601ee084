#include "BuiltModules.h"

#include <cmath>

// Through a real module: the host's own transport start resets the plug-in's filters, and a band
// change right after it must glide as it does while the transport keeps running.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numGlobalParameters = 22;
constexpr int numParametersPerBand = 23;

enum BandParameter
{
    typeParameter = 0, qParameter, gainParameter, frequencyParameter, octaveParameter, modeParameter, onParameter, enabledParameter
};

juce::AudioProcessorParameter& bandParameter (vyrhost::PluginSession& session, BandParameter which)
{
    return *session.getInstance().getParameters()[numGlobalParameters + (int) which];
}

float normalisedFrequency (float hz) { return juce::NormalisableRange<float> (10.0f, 30000.0f, 0.01f, 0.17236994f).convertTo0to1 (hz); }
float normalisedGain (float dB) { return juce::NormalisableRange<float> (-36.0f, 36.0f, 0.01f).convertTo0to1 (dB); }
float normalisedQ (float q) { return juce::NormalisableRange<float> (0.025f, 40.0f, 0.0001f, 0.18665241f).convertTo0to1 (q); }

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
    bandParameter (*session, onParameter).setValueNotifyingHost (1.0f);
    // A fresh band follows its Enabled switch only once it has been toggled.
    bandParameter (*session, enabledParameter).setValueNotifyingHost (0.0f);
    bandParameter (*session, enabledParameter).setValueNotifyingHost (1.0f);
    bandParameter (*session, typeParameter).setValueNotifyingHost (0.0f);
    bandParameter (*session, qParameter).setValueNotifyingHost (normalisedQ (2.0f));
    bandParameter (*session, frequencyParameter).setValueNotifyingHost (normalisedFrequency (1000.0f));
    bandParameter (*session, gainParameter).setValueNotifyingHost (normalisedGain (12.0f));

    Transport transport;
    transport.playing = ! startTransport;
    instance.setPlayHead (&transport);
    instance.setNonRealtime (true);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    // Silent past the start-up fade-in.
    const int silentBlocks = std::max (2, 9600 / blockSize);
    const int stepBlock = silentBlocks + std::max (2, 4096 / blockSize);
    const int numBlocks = stepBlock + std::max (2, 8192 / blockSize);

    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    float previous[2] = {};
    float largest = 0.0f;
    int heard = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        block.clear();
        if (b >= silentBlocks)
            for (int i = 0; i < blockSize; ++i)
            {
                const int t = (b - silentBlocks) * blockSize + i;
                const auto x = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) t / sampleRate);
                for (int ch = 0; ch < session->getMainInputs(); ++ch)
                    block.setSample (ch, i, x);
            }

        if (b == silentBlocks)
            transport.playing = true;

        if (b == stepBlock)
        {
            bandParameter (*session, gainParameter).setValueNotifyingHost (normalisedGain (step.toGainDb));
            bandParameter (*session, frequencyParameter).setValueNotifyingHost (normalisedFrequency (step.toHz));
        }

        instance.processBlock (block, midi);
        transport.samplePosition += blockSize;

        for (int i = 0; i < blockSize; ++i)
        {
            const float y = block.getSample (0, i);
            if (b >= stepBlock && heard >= 2)
                largest = std::max (largest, std::abs (y - 2.0f * previous[1] + previous[0]));
            previous[0] = previous[1];
            previous[1] = y;
            ++heard;
        }
    }

    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return largest;
}
} // namespace

TEST (HostTransportGlide, AStepRightAfterTheHostStartsItsTransportGlides)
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
