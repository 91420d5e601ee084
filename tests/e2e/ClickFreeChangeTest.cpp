#include "../SignalMeasures.h"
#include "BandParameters.h"
#include "BuiltModules.h"
#include "TestSignals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

// Through every built module, with the host automating between blocks: no change a user or a host
// makes leaves a click, whatever the host's block size; the balance holds from the first sample on;
// on a mono track a band set to the left channel acts on it.
namespace
{
class ClickFreeChangeTest : public testing::TestWithParam<BuiltModule> {};

constexpr double rate = 48000.0;

/** How the host runs the instance: its rate and the lengths of its blocks, repeated in turn. */
struct Render
{
    double sampleRate;
    std::vector<int> blocks;

    [[nodiscard]] int largestBlock() const { return *std::max_element (blocks.begin(), blocks.end()); }
};

/** A host whose blocks follow no pattern (a sequencer splitting at automation points and loop ends). */
const std::vector<int> irregularBlocks { 1, 7, 300, 64, 4096, 13, 512, 2, 1023, 256, 31, 2048, 5, 128 };

/** Host order of the global parameters used here: the same in every format. */
enum GlobalParameter
{
    bypassParameter = 0, volumeParameter, panParameter, phaseParameter, midSideParameter
};

/** The host's own bypass (VST3 adds one) in place of a list index. */
constexpr int hostBypassParameter = -1;

/** One parameter as the host sets it: its index in the host's list and a normalised value. */
struct Setting
{
    int index;
    float value;
};

Setting band (BandParameter which, float value) { return { bandParameterIndex (0, (int) which), value }; }

/** "Linear phase medium": its 85 ms (8.5 periods of the tone) would show any bypass that lost
    them as a deep dip in the crossfade. */
const Setting linearPhaseMedium { processingParameterIndex, 2.0f / 3.0f };

Setting bandOf (int number, BandParameter which, float value) { return { bandParameterIndex (number, (int) which), value }; }

/** The host's own bypass, or null where the format adds none (the plug-in's "On / Off" is its own). */
juce::AudioProcessorParameter* hostBypass (vyrhost::PluginSession& session)
{
    auto* bypass = session.getInstance().getBypassParameter();
    return bypass != nullptr && bypass->getParameterIndex() >= numPluginParameters ? bypass : nullptr;
}

void send (vyrhost::PluginSession& session, const std::vector<Setting>& settings)
{
    for (const auto& s : settings)
    {
        auto* parameter = s.index == hostBypassParameter ? hostBypass (session) : session.getInstance().getParameters()[s.index];
        parameter->setValueNotifyingHost (s.value);
    }
}

bool usesHostBypass (const std::vector<Setting>& settings)
{
    return std::any_of (settings.begin(), settings.end(), [] (const Setting& s) { return s.index == hostBypassParameter; });
}

/** A band (the first unless number says otherwise) switched on as a user does it: a bell at hz with
    Q and gain. */
std::vector<Setting> bell (float hz, float q, float gainDb, int number = 0)
{
    // A fresh band follows its Enabled switch only once it has been toggled.
    return { bandOf (number, onParameter, 1.0f), bandOf (number, enabledParameter, 0.0f), bandOf (number, enabledParameter, 1.0f),
             bandOf (number, typeParameter, 0.0f), bandOf (number, frequencyParameter, normalisedFrequency (hz)),
             bandOf (number, qParameter, normalisedQ (q)), bandOf (number, gainParameter, normalisedGain (gainDb)) };
}

/** A whole program of 16 bands as a preset sets it: every parameter of every band, spread over the
    spectrum; variant picks one of two programs. The odd bands differ in everything, type, slope,
    channel mode and dynamics included; the even ones are dynamic flat-top bells in both, narrow
    enough to run their correction bells, and differ in everything else. */
std::vector<Setting> program (int variant)
{
    std::vector<Setting> settings;
    for (int b = 0; b < 16; ++b)
    {
        const int k = b + 5 * variant;
        const bool flatTop = (b % 2) == 0;
        constexpr float types[] = { 0.0f, 1.0f, 3.0f, 0.0f, 6.0f, 0.0f, 5.0f, 7.0f };
        // The flat tops gather around the tone, where they hold its energy as they change.
        const float hz = flatTop ? (variant == 0 ? 80.0f : 120.0f) + 2.0f * (float) b
                                 : 25.0f * std::pow (2.0f, (float) ((b * 5 + variant * 7) % 16) * 0.6f);
        const bool dynamic = flatTop || (k % 3) == 0;
        const float q = flatTop ? (variant == 0 ? 3.0f : 6.0f) + 0.25f * (float) b
                                : (variant == 0 ? 0.7f + 0.3f * (float) (b % 4) : 1.5f + 2.0f * (float) (b % 4));
        if (variant == 0)
            settings.push_back (bandOf (b, enabledParameter, 0.0f)); // a fresh band follows Enabled once toggled
        settings.push_back (bandOf (b, onParameter, 1.0f));
        settings.push_back (bandOf (b, enabledParameter, 1.0f));
        settings.push_back (bandOf (b, typeParameter, flatTop ? 0.0f : types[k % 8] / 7.0f));
        settings.push_back (bandOf (b, frequencyParameter, normalisedFrequency (hz)));
        settings.push_back (bandOf (b, qParameter, normalisedQ (q)));
        const float gainDb = flatTop ? (variant == 0 ? 1.0f : -0.5f) * (float) b : (variant == 0 ? 4.0f : -3.0f) * (float) ((b % 3) - 1) + (float) variant;
        settings.push_back (bandOf (b, gainParameter, normalisedGain (gainDb)));
        settings.push_back (bandOf (b, octaveParameter, flatTop ? 0.2f * (float) (1 + (b / 2) % 3) : (float) ((b + 2 * variant) % 4) * 0.2f));
        settings.push_back (bandOf (b, modeParameter, flatTop ? 0.0f : (float) ((k + variant) % 5) * 0.25f));
        settings.push_back (bandOf (b, dynamicEnabledParameter, dynamic ? 1.0f : 0.0f));
        settings.push_back (bandOf (b, autoThresholdParameter, (k % 2) == 0 ? 1.0f : 0.0f));
        settings.push_back (bandOf (b, rangeParameter, normalisedRange (variant == 0 ? -6.0f : 4.0f)));
        settings.push_back (bandOf (b, thresholdParameter, normalisedThreshold (variant == 0 ? -30.0f : -24.0f)));
        settings.push_back (bandOf (b, attackParameter, variant == 0 ? 0.2f : 0.4f));
        settings.push_back (bandOf (b, releaseParameter, variant == 0 ? 0.3f : 0.6f));
    }
    return settings;
}

struct ClickCase
{
    const char* name;
    std::vector<Setting> before; ///< set on the fresh instance before it is prepared
    std::vector<Setting> step;   ///< sent by the host between two blocks
    /** The level never dips on the way; not so for an inversion, where a tone and its negative
        crossfade through silence, nor for a sloped band-pass moved onto or away from the tone, whose
        skirt there is far from in phase with its centre: their crossfade passes near a null; nor for a
        program whose bands change type together, each crossfading through its own partial null. */
    bool levelHolds = true;
    /** The tone the change is heard on: the band's centre, or a point on its skirt, where a change
        of Q moves the level. */
    float toneHz = 100.0f;
    /** A second change the host sends 1024 samples after the first (none if empty): one that lands
        while the first is still on its way. */
    std::vector<Setting> then {};
    /** How far the level may dip below the lower steady one. */
    double holeLimitDb = -1.0;
    /** The level stays between the steady ones before and after; not so where dynamics turn on, off
        or to other settings, whose gain moves at their attack and release rather than along the
        band's glide, so that bands changing together pass levels outside both. */
    bool levelWithinEnds = true;
};

/** The host sends a case's second change this many samples after its first. */
constexpr int thenAfter = 1024;

const std::vector<ClickCase>& clickCases()
{
    const auto plusTwelve = bell (100.0f, 1.0f, 12.0f);
    const auto with = [] (std::vector<Setting> a, std::vector<Setting> b) {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Setting> dynamic { band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)),
                                         band (thresholdParameter, normalisedThreshold (-30.0f)) };

    static const std::vector<ClickCase> cases = {
        { "gain 0 to +12 dB", bell (100.0f, 1.0f, 0.0f), { band (gainParameter, normalisedGain (12.0f)) } },
        { "gain +12 to 0 dB", plusTwelve, { band (gainParameter, normalisedGain (0.0f)) } },
        { "frequency 100 to 200 Hz", plusTwelve, { band (frequencyParameter, normalisedFrequency (200.0f)) } },
        { "Q 1 to 4", plusTwelve, { band (qParameter, normalisedQ (4.0f)) } },
        { "Q 4 to 0.7", with (plusTwelve, { band (qParameter, normalisedQ (4.0f)) }), { band (qParameter, normalisedQ (0.7f)) } },
        { "band off", plusTwelve, { band (onParameter, 0.0f) } },
        { "band on", with (plusTwelve, { band (onParameter, 0.0f) }), { band (onParameter, 1.0f) } },
        { "band Enabled off", plusTwelve, { band (enabledParameter, 0.0f) } },
        { "bypass on", plusTwelve, { { bypassParameter, 1.0f } } },
        { "bypass off", with (plusTwelve, { { bypassParameter, 1.0f } }), { { bypassParameter, 0.0f } } },
        { "polarity inverted", plusTwelve, { { phaseParameter, 1.0f } }, false },
        { "dynamic bell gain 0 to +12 dB", with (bell (100.0f, 1.0f, 0.0f), { band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)), band (thresholdParameter, normalisedThreshold (-30.0f)) }), { band (gainParameter, normalisedGain (12.0f)) } },
        { "dynamic flat-top bell gain 0 to +12 dB", with (bell (100.0f, 1.0f, 0.0f), { band (octaveParameter, 0.2f), band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)), band (thresholdParameter, normalisedThreshold (-30.0f)) }), { band (gainParameter, normalisedGain (12.0f)) } },
        { "dynamic flat-top bell Q 2 gain 0 to +12 dB", with (bell (100.0f, 2.0f, 0.0f), with ({ band (octaveParameter, 0.2f) }, dynamic)), { band (gainParameter, normalisedGain (12.0f)) } },
        { "dynamic flat-top bell Q 4 gain 0 to +12 dB", with (bell (100.0f, 4.0f, 0.0f), with ({ band (octaveParameter, 0.2f) }, dynamic)), { band (gainParameter, normalisedGain (12.0f)) } },
        { "dynamic flat-top bell Q 10 gain 0 to +12 dB", with (bell (100.0f, 10.0f, 0.0f), with ({ band (octaveParameter, 0.2f) }, dynamic)), { band (gainParameter, normalisedGain (12.0f)) } },
        { "dynamic flat-top bell Q 10 gain +6 to +7 dB", with (bell (100.0f, 10.0f, 6.0f), with ({ band (octaveParameter, 0.2f) }, dynamic)), { band (gainParameter, normalisedGain (7.0f)) } },
        { "program change of all 16 bands", program (0), program (1), false, 100.0f, {}, -1.0, false },
        { "host bypass on", plusTwelve, { { hostBypassParameter, 1.0f } } },
        { "host bypass off", with (plusTwelve, { { hostBypassParameter, 1.0f } }), { { hostBypassParameter, 0.0f } } },
        { "MS Enabled on", plusTwelve, { { midSideParameter, 1.0f } } },
        { "channel mode stereo to mid", plusTwelve, { band (modeParameter, 0.75f) } },
        { "channel mode stereo to left", plusTwelve, { band (modeParameter, 0.25f) } },
        { "channel mode left to side", with (plusTwelve, { band (modeParameter, 0.25f) }), { band (modeParameter, 1.0f) } },
        { "dynamic bell range -6 to -12 dB", with (plusTwelve, dynamic), { band (rangeParameter, normalisedRange (-12.0f)) } },
        { "dynamic bell range -12 to -6 dB", with (with (plusTwelve, dynamic), { band (rangeParameter, normalisedRange (-12.0f)) }), { band (rangeParameter, normalisedRange (-6.0f)) } },
        { "dynamic low shelf range -6 to -12 dB", with (with (plusTwelve, { band (typeParameter, 1.0f / 7.0f) }), dynamic), { band (rangeParameter, normalisedRange (-12.0f)) } },
        { "bell slope 12 to 24 dB/oct", plusTwelve, { band (octaveParameter, 0.2f) } },
        { "band-pass slope 12 to 96 dB/oct", with (plusTwelve, { band (typeParameter, 6.0f / 7.0f) }), { band (octaveParameter, 1.0f) } },
        { "band-pass 48 dB/oct frequency 100 to 200 Hz", with (plusTwelve, { band (typeParameter, 6.0f / 7.0f), band (octaveParameter, 0.6f) }), { band (frequencyParameter, normalisedFrequency (200.0f)) }, false },
        { "band-pass 96 dB/oct frequency 200 to 100 Hz", with (plusTwelve, { band (typeParameter, 6.0f / 7.0f), band (octaveParameter, 1.0f), band (frequencyParameter, normalisedFrequency (200.0f)) }), { band (frequencyParameter, normalisedFrequency (100.0f)) }, false },
        { "band-pass 24 dB/oct Q 10 frequency 100 to 140 Hz", with (bell (100.0f, 10.0f, 12.0f), { band (typeParameter, 6.0f / 7.0f), band (octaveParameter, 0.2f) }), { band (frequencyParameter, normalisedFrequency (140.0f)) }, false },
        { "band-pass 48 dB/oct frequency 100 to 400 Hz", with (plusTwelve, { band (typeParameter, 6.0f / 7.0f), band (octaveParameter, 0.6f) }), { band (frequencyParameter, normalisedFrequency (400.0f)) } },
        { "band-pass 96 dB/oct Q 1 to 4", with (plusTwelve, { band (typeParameter, 6.0f / 7.0f), band (octaveParameter, 1.0f) }), { band (qParameter, normalisedQ (4.0f)) } },
        { "bell 50 Hz to 15 kHz", with (plusTwelve, { band (frequencyParameter, normalisedFrequency (50.0f)) }), { band (frequencyParameter, normalisedFrequency (15000.0f)) } },
        { "high-pass 96 dB/oct 50 Hz to 15 kHz", with (plusTwelve, { band (typeParameter, 4.0f / 7.0f), band (octaveParameter, 1.0f), band (frequencyParameter, normalisedFrequency (50.0f)) }), { band (frequencyParameter, normalisedFrequency (15000.0f)) } },
        { "high-pass 12 dB/oct 50 Hz to 15 kHz", with (plusTwelve, { band (typeParameter, 4.0f / 7.0f), band (frequencyParameter, normalisedFrequency (50.0f)) }), { band (frequencyParameter, normalisedFrequency (15000.0f)) } },
        { "high-pass 48 dB/oct to band-pass", with (plusTwelve, { band (typeParameter, 4.0f / 7.0f), band (octaveParameter, 0.6f) }), { band (typeParameter, 6.0f / 7.0f) } },
        { "linear phase: bypass on", with (plusTwelve, { linearPhaseMedium }), { { bypassParameter, 1.0f } } },
        { "linear phase: bypass off", with (plusTwelve, { linearPhaseMedium, { bypassParameter, 1.0f } }), { { bypassParameter, 0.0f } } },
        { "linear phase: host bypass on", with (plusTwelve, { linearPhaseMedium }), { { hostBypassParameter, 1.0f } } },
        { "linear phase: host bypass off", with (plusTwelve, { linearPhaseMedium, { hostBypassParameter, 1.0f } }), { { hostBypassParameter, 0.0f } } },
        // A change of Q moves the skirt of a bell: on its way the level there stays between where
        // it starts and where it ends, at either side of the centre.
        { "Q 1 to 4, heard at 50 Hz", plusTwelve, { band (qParameter, normalisedQ (4.0f)) }, true, 50.0f, {}, -0.5 },
        { "Q 1 to 4, heard at 150 Hz", plusTwelve, { band (qParameter, normalisedQ (4.0f)) }, true, 150.0f, {}, -0.5 },
        { "Q 1 to 4, heard at 200 Hz", plusTwelve, { band (qParameter, normalisedQ (4.0f)) }, true, 200.0f, {}, -0.5 },
        { "Q 4 to 0.7, heard at 75 Hz", with (plusTwelve, { band (qParameter, normalisedQ (4.0f)) }), { band (qParameter, normalisedQ (0.7f)) }, true, 75.0f, {}, -0.5 },
        { "Q 4 to 0.7, heard at 150 Hz", with (plusTwelve, { band (qParameter, normalisedQ (4.0f)) }), { band (qParameter, normalisedQ (0.7f)) }, true, 150.0f, {}, -0.5 },
        { "Q 4 to 0.7, heard at 200 Hz", with (plusTwelve, { band (qParameter, normalisedQ (4.0f)) }), { band (qParameter, normalisedQ (0.7f)) }, true, 200.0f, {}, -0.5 },
        { "Q 1 to 1.05, heard at 150 Hz", plusTwelve, { band (qParameter, normalisedQ (1.05f)) }, true, 150.0f, {}, -0.5 },
        { "Q 2 to 2.18, heard at 75 Hz", with (plusTwelve, { band (qParameter, normalisedQ (2.0f)) }), { band (qParameter, normalisedQ (2.18f)) }, true, 75.0f, {}, -0.5 },
        { "Q 2 to 2.18, heard at 100 Hz", with (plusTwelve, { band (qParameter, normalisedQ (2.0f)) }), { band (qParameter, normalisedQ (2.18f)) }, true, 100.0f, {}, -0.5 },
        { "Q 2 to 2.18, heard at 150 Hz", with (plusTwelve, { band (qParameter, normalisedQ (2.0f)) }), { band (qParameter, normalisedQ (2.18f)) }, true, 150.0f, {}, -0.5 },
        { "+24 dB Q 10 to 0.5, heard at 100 Hz", bell (100.0f, 10.0f, 24.0f), { band (qParameter, normalisedQ (0.5f)) }, true, 100.0f, {}, -0.5 },
        { "+24 dB Q 10 to 0.5, heard at 120 Hz", bell (100.0f, 10.0f, 24.0f), { band (qParameter, normalisedQ (0.5f)) }, true, 120.0f, {}, -0.5 },
        { "-24 dB Q 6 to 0.7, heard at 120 Hz", bell (100.0f, 6.0f, -24.0f), { band (qParameter, normalisedQ (0.7f)) }, true, 120.0f, {}, -0.5 },
        { "cut -12 dB Q 0.7 to 6, heard at 150 Hz", bell (100.0f, 0.7f, -12.0f), { band (qParameter, normalisedQ (6.0f)) }, true, 150.0f, {}, -0.5 },
        // A structural change that lands while the band still crossfades to the last one.
        { "channel mode stereo to left, then to side while it crossfades", plusTwelve, { band (modeParameter, 0.25f) }, true, 100.0f, { band (modeParameter, 1.0f) } },
        { "bell slope 12 to 24, then 48 dB/oct while it crossfades", plusTwelve, { band (octaveParameter, 0.2f) }, true, 100.0f, { band (octaveParameter, 0.6f) } },
        { "bell to low shelf, then to high-pass while it crossfades", plusTwelve, { band (typeParameter, 1.0f / 7.0f) }, false, 100.0f, { band (typeParameter, 4.0f / 7.0f) } },
    };
    return cases;
}

/** What a change does to the output, in dB. */
struct ChangeMeasures
{
    double clickDb = 0.0;     ///< peak above 1 kHz around the change, relative to the louder steady output
    double holeDb = 0.0;      ///< lowest level around the change relative to the lower steady one (< 0: a dip)
    double excursionDb = 0.0; ///< highest level around the change relative to the higher steady one
    double settledMs = 0.0;   ///< from the change until the level stays within 0.1 dB of the steady one after it
};

/** RMS of x over [from, from + length). */
double rms (const std::vector<float>& x, size_t from, size_t length)
{
    double sum = 0.0;
    for (size_t i = from; i < from + length; ++i)
        sum += (double) x[i] * (double) x[i];
    return std::sqrt (sum / (double) length);
}

/** The case's tone at -20 dBFS on both channels through a fresh instance as render runs it; the
    host sends the case's step between two blocks about 1 s in (and its second change at the first
    block boundary thenAfter samples later). Measures everything above 1 kHz around the step, and
    the level over each period of the tone there against the steady levels. */
ChangeMeasures measureChange (const BuiltModule& module, const ClickCase& c, const Render& render)
{
    auto session = loadModule (module);
    if (session == nullptr)
        return {};

    auto& instance = session->getInstance();
    const double fs = render.sampleRate;
    const int largest = render.largestBlock();
    send (*session, c.before);
    instance.setNonRealtime (true);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), fs, largest);
    instance.prepareToPlay (fs, largest);

    // The step about 1.02 s in, at the first block boundary there, and 0.68 s after it.
    const int length = (int) std::lround (1.7 * fs);
    int stepAt = -1;
    bool thenSent = false;
    std::vector<float> out[2] = { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), largest);
    juce::MidiBuffer midi;

    for (int start = 0, b = 0; start < length; start += block.getNumSamples(), ++b)
    {
        const int blockSize = std::min (render.blocks[(size_t) b % render.blocks.size()], length - start);
        block.setSize (block.getNumChannels(), blockSize, false, false, true);
        block.clear();
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) c.toneHz * (double) (start + i) / fs);
            for (int ch = 0; ch < session->getMainInputs(); ++ch)
                block.setSample (ch, i, x);
        }

        if (stepAt < 0 && start >= (int) std::lround (1.024 * fs))
        {
            stepAt = start;
            send (*session, c.step);
        }
        if (! thenSent && stepAt >= 0 && start >= stepAt + thenAfter)
        {
            thenSent = true;
            send (*session, c.then);
        }

        instance.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + blockSize, out[ch].begin() + start);
    }
    instance.releaseResources();

    // Steady before the step (past the start-up) and at the end (past every glide).
    const size_t tenth = (size_t) (fs / 10.0), period = (size_t) std::lround (fs / (double) c.toneHz);
    const size_t step = (size_t) stepAt;
    double steady = 0.0, click = 0.0;
    ChangeMeasures m;
    for (const auto& channel : out)
    {
        steady = std::max ({ steady, (double) peak (channel, step - tenth, step), (double) peak (channel, (size_t) length - tenth, (size_t) length) });
        const auto high = aboveOneKilohertz (channel.data(), channel.size(), fs);
        for (size_t i = step - tenth; i < (size_t) length - tenth; ++i)
            click = std::max (click, std::abs (high[i]));

        const double before = rms (channel, step - period, period), after = rms (channel, (size_t) length - period, period);
        if (std::max (before, after) < 1.0e-6)
            continue;
        double lowest = before, highest = before;
        size_t settledFrom = step;
        for (size_t i = step - period; i + period <= (size_t) length; i += 16)
        {
            const double level = rms (channel, i, period);
            lowest = std::min (lowest, level);
            highest = std::max (highest, level);
            if (std::abs (20.0 * std::log10 (std::max (level, 1.0e-12) / after)) > 0.1)
                settledFrom = std::max (settledFrom, i + period);
        }
        m.settledMs = std::max (m.settledMs, 1000.0 * (double) (settledFrom - step) / fs);
        // A level the change takes below -120 dBFS (a tone far in a steep stop band) is the float
        // noise floor's, not one to hold.
        if (std::min (before, after) > 1.0e-6)
            m.holeDb = std::min (m.holeDb, 20.0 * std::log10 (std::max (lowest, 1.0e-12) / std::min (before, after)));
        m.excursionDb = std::max (m.excursionDb, 20.0 * std::log10 (highest / std::max (before, after)));
    }
    m.clickDb = 20.0 * std::log10 (std::max (click, 1.0e-12) / std::max (steady, 1.0e-12));
    return m;
}

/** The case's change through module as render runs it: no click, no hole, no overshoot. */
void expectClickFree (const BuiltModule& module, const ClickCase& c, const Render& render, const juce::String& blocks)
{
    SCOPED_TRACE (testing::Message() << module.format << ", " << c.name << ", " << render.sampleRate << " Hz, blocks of " << blocks);
    const auto m = measureChange (module, c, render);
    EXPECT_LE (m.clickDb, -60.0);
    if (c.levelHolds)
    {
        EXPECT_GE (m.holeDb, c.holeLimitDb);
    }
    if (c.levelWithinEnds)
    {
        EXPECT_LE (m.excursionDb, 0.5);
    }
    std::cout << "[click] " << module.format << " | " << c.name << " | " << render.sampleRate << " Hz | " << blocks << " | "
              << juce::String (m.clickDb, 1) << " dB | hole " << juce::String (m.holeDb, 1) << " dB | excursion "
              << juce::String (m.excursionDb, 1) << " dB" << std::endl;
}

bool formatAddsNoBypass (const BuiltModule& module, const ClickCase& c)
{
    if (! usesHostBypass (c.before) && ! usesHostBypass (c.step))
        return false;
    auto session = loadModule (module);
    return session == nullptr || hostBypass (*session) == nullptr;
}

TEST_P (ClickFreeChangeTest, NoChangeClicksLeavesAHoleOrOvershootsAtAnyBlockSize)
{
    for (const auto& c : clickCases())
    {
        if (formatAddsNoBypass (GetParam(), c))
            continue;

        for (const int blockSize : { 16, 64, 512, 4096 })
            expectClickFree (GetParam(), c, { rate, { blockSize } }, juce::String (blockSize));
    }
}

TEST_P (ClickFreeChangeTest, NoChangeClicksAtOtherRatesOrInIrregularBlocks)
{
    // Glides and crossfades last a time, not a number of samples or blocks: at four times the rate
    // a band's coefficients move four times less per sample, and a host that splits its blocks
    // where its automation points fall (down to single samples) hears the same change.
    const Render renders[] = { { 44100.0, { 64 } }, { 96000.0, { 512 } }, { rate, irregularBlocks }, { 192000.0, irregularBlocks } };
    for (const auto& c : clickCases())
    {
        if (formatAddsNoBypass (GetParam(), c))
            continue;

        for (const auto& render : renders)
            expectClickFree (GetParam(), c, render, render.blocks.size() > 1 ? juce::String ("1, 7, 300, 64, 4096, 13...") : juce::String (render.blocks[0]));
    }
}

TEST_P (ClickFreeChangeTest, GlidesTakeTheSameTimeAtEveryBlockSize)
{
    // A glide lasts about 10.7 ms; the level over a period of the tone follows it within 10 ms more
    // (a narrowing bell's skirt within two of the band's time constants).
    const auto named = [] (const char* name) {
        const auto& cases = clickCases();
        return &*std::find_if (cases.begin(), cases.end(), [name] (const ClickCase& c) { return juce::String (c.name) == name; });
    };
    for (const auto* c : { named ("gain 0 to +12 dB"), named ("frequency 100 to 200 Hz"), named ("Q 1 to 1.05, heard at 150 Hz"),
                           named ("Q 4 to 0.7, heard at 150 Hz"), named ("+24 dB Q 10 to 0.5, heard at 120 Hz") })
    {
        const double reference = measureChange (GetParam(), *c, { rate, { 64 } }).settledMs;
        EXPECT_GT (reference, 5.0) << c->name << ": the change is heard";
        for (const int blockSize : { 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << GetParam().format << ", " << c->name << ", blocks of " << blockSize);
            const double settled = measureChange (GetParam(), *c, { rate, { blockSize } }).settledMs;
            std::cout << "[glide] " << GetParam().format << " | " << c->name << " | " << blockSize << " | settled " << juce::String (settled, 1)
                      << " ms (" << juce::String (reference, 1) << " ms at 64)" << std::endl;
            EXPECT_NEAR (settled, reference, 1.0);
            EXPECT_LE (settled, 40.0); // a glide of at most 20 ms, the period measured and the band's own settling
        }
    }
}

/** A change of a band's structure: the band switches to a new filter, which must have built up its
    response by the time it is heard. */
struct SwitchCase
{
    ClickCase change;
    /** The new filter's build-up is done at once on what reached the band, and the level stands;
        not so where the switching band is dynamic itself: its gain moves on at its attack and
        release as its detector hears the new settings. */
    bool settlesAtOnce = true;
};

const std::vector<SwitchCase>& switchCases()
{
    const auto plusTwelve = bell (100.0f, 1.0f, 12.0f);
    const auto with = [] (std::vector<Setting> a, std::vector<Setting> b) {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    // The switching band is the second; the first, below it in the chain, sounds steadily at the tone.
    const auto second = bell (100.0f, 1.0f, 12.0f, 1);
    const auto q4 = std::vector<Setting> { bandOf (1, qParameter, normalisedQ (4.0f)) };
    const auto lowBell = bell (60.0f, 0.7f, 6.0f);
    const std::vector<Setting> dynamicFirst { band (dynamicEnabledParameter, 1.0f), band (rangeParameter, normalisedRange (-6.0f)),
                                              band (thresholdParameter, normalisedThreshold (-30.0f)) };

    static const std::vector<SwitchCase> cases = {
        { { "channel mode stereo to left", plusTwelve, { band (modeParameter, 0.25f) } } },
        { { "bell slope 12 to 24 dB/oct, heard at 150 Hz", plusTwelve, { band (octaveParameter, 0.2f) }, true, 150.0f, {}, -0.5 } },
        { { "bell to low shelf", plusTwelve, { band (typeParameter, 1.0f / 7.0f) }, false } },
        { { "Q 1 to 4", plusTwelve, { band (qParameter, normalisedQ (4.0f)) } } },
        { { "Q 1 to 4 after a steady bell, heard at 150 Hz", with (lowBell, second), q4, true, 150.0f, {}, -0.5 } },
        { { "Q 1 to 4 after a steady 24 dB/oct high-pass on the mid channel, heard at 150 Hz",
            with (with (bell (40.0f, 0.7f, 0.0f), { band (typeParameter, 4.0f / 7.0f), band (octaveParameter, 0.2f), band (modeParameter, 0.75f) }), second),
            q4, true, 150.0f, {}, -0.5 } },
        { { "Q 1 to 4 after a steady flat-top bell, heard at 150 Hz", with (with (lowBell, { band (octaveParameter, 0.2f) }), second), q4, true, 150.0f, {}, -0.5 } },
        { { "Q 1 to 4 after a dynamic bell, heard at 150 Hz", with (with (lowBell, dynamicFirst), second), q4, true, 150.0f, {}, -0.5, false } },
        { { "Q 1 to 4 after a 24 dB/oct band-pass, heard at 150 Hz",
            with (with (bell (150.0f, 0.5f, 0.0f), { band (typeParameter, 6.0f / 7.0f), band (octaveParameter, 0.2f) }), second), q4, true, 150.0f, {}, -0.5 } },
        { { "Q 1 to 4 of a dynamic bell", with (plusTwelve, dynamicFirst), { band (qParameter, normalisedQ (4.0f)) }, true, 100.0f, {}, -1.0, false }, false },
    };
    return cases;
}

TEST_P (ClickFreeChangeTest, StructuralSwitchesSettleWithinTwentyMilliseconds)
{
    // A band that switches to a new filter (another channel, slope, type or a much narrower Q) is
    // heard at its new level within its crossfade and the period the level is measured over, at
    // any block size and rate, and still without a click, a hole or an overshoot.
    const Render renders[] = { { rate, { 64 } }, { rate, { 512 } }, { rate, { 4096 } }, { rate, { 16 } }, { 44100.0, { 64 } }, { 192000.0, irregularBlocks } };
    for (const auto& s : switchCases())
    {
        for (const auto& render : renders)
        {
            const auto blocks = render.blocks.size() > 1 ? juce::String ("1, 7, 300, 64, 4096, 13...") : juce::String (render.blocks[0]);
            SCOPED_TRACE (testing::Message() << GetParam().format << ", " << s.change.name << ", " << render.sampleRate << " Hz, blocks of " << blocks);
            const auto m = measureChange (GetParam(), s.change, render);
            EXPECT_LE (m.clickDb, -60.0);
            if (s.change.levelHolds)
            {
                EXPECT_GE (m.holeDb, s.change.holeLimitDb);
            }
            if (s.change.levelWithinEnds)
            {
                EXPECT_LE (m.excursionDb, 0.5);
            }
            if (s.settlesAtOnce)
            {
                EXPECT_LE (m.settledMs, 20.0);
            }
            std::cout << "[switch] " << GetParam().format << " | " << s.change.name << " | " << render.sampleRate << " Hz | " << blocks << " | settled "
                      << juce::String (m.settledMs, 1) << " ms | " << juce::String (m.clickDb, 1) << " dB | hole " << juce::String (m.holeDb, 1)
                      << " dB | excursion " << juce::String (m.excursionDb, 1) << " dB" << std::endl;
        }
    }
}

/** A tone of hz at -20 dBFS on both channels for length samples through a fresh instance set to
    before, in blocks of blockSize, the host sending what automation gives for a block's first
    sample before every block; the left output. Empty if the module does not load. */
std::vector<float> renderAutomated (const BuiltModule& module, const std::vector<Setting>& before, double hz, int length, int blockSize,
                                    const std::function<std::vector<Setting> (int)>& automation)
{
    auto session = loadModule (module);
    if (session == nullptr)
        return {};

    auto& instance = session->getInstance();
    send (*session, before);
    instance.setNonRealtime (true);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), rate, blockSize);
    instance.prepareToPlay (rate, blockSize);

    std::vector<float> out ((size_t) length);
    juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        block.clear();
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (start + i) / rate);
            for (int ch = 0; ch < session->getMainInputs(); ++ch)
                block.setSample (ch, i, x);
        }
        send (*session, automation (start));
        instance.processBlock (block, midi);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + std::min (blockSize, length - start), out.begin() + start);
    }
    instance.releaseResources();
    return out;
}

TEST_P (ClickFreeChangeTest, AutomatedQKeepsUp)
{
    // A +12 dB bell at 100 Hz whose Q a host automates from 1 to 4 over half a second, a new value
    // before every block, heard at 150 Hz on its skirt: the level follows within a glide and the
    // band's own settling of where the automation stops, and never strays from its course.
    constexpr int from = 24000, span = 24000, length = from + span + 24000;
    for (const int blockSize : { 16, 64, 512 })
    {
        SCOPED_TRACE (testing::Message() << GetParam().format << ", blocks of " << blockSize);
        const auto qAt = [] (int start) { return std::clamp ((double) (start - from) / (double) span, 0.0, 1.0); };
        const auto out = renderAutomated (GetParam(), bell (100.0f, 1.0f, 12.0f), 150.0, length, blockSize, [&qAt] (int start) {
            return std::vector<Setting> { band (qParameter, normalisedQ ((float) std::exp2 (2.0 * qAt (start)))) };
        });
        ASSERT_EQ ((int) out.size(), length);
        // The first block that brings the last value.
        const int stoppedAt = (from + span + blockSize - 1) / blockSize * blockSize;

        // Over each period of the tone (320 samples); the skirt's level only falls as the band narrows.
        const size_t period = 320;
        const double after = rms (out, (size_t) length - period, period), before = rms (out, (size_t) from - period, period);
        double settledMs = 0.0, rise = 0.0;
        double lowest = before;
        for (size_t i = (size_t) from - period; i + period <= (size_t) length; i += 16)
        {
            const double level = rms (out, i, period);
            rise = std::max (rise, 20.0 * std::log10 (level / lowest));
            lowest = std::min (lowest, level);
            if (std::abs (20.0 * std::log10 (level / after)) > 0.1)
                settledMs = std::max (settledMs, 1000.0 * (double) ((int) (i + period) - stoppedAt) / rate);
        }
        EXPECT_LE (settledMs, 40.0);
        EXPECT_LE (rise, 0.5);
        std::cout << "[automated Q] " << GetParam().format << " | " << blockSize << " | settled " << juce::String (settledMs, 1)
                  << " ms after the last value | rise " << juce::String (rise, 2) << " dB" << std::endl;
    }
}

TEST_P (ClickFreeChangeTest, AutomatedSlopedBandPassFollows)
{
    // A 48 dB/oct band-pass (Q 4) whose frequency a host automates from 100 Hz to 1.6 kHz over a
    // second, a new value before every block: each change of it switches filters, and a switch
    // under way takes the next changes along, so the band sweeps past a 400 Hz tone (its centre
    // passes at 0 dB) while the automation runs rather than only once it stops.
    constexpr int from = 24000, span = 48000, length = from + span + 24000;
    const auto levelDb = [] (const std::vector<float>& out, size_t begin, size_t end) {
        double loudest = 0.0;
        for (size_t i = begin; i + 240 <= end; i += 48)
            loudest = std::max (loudest, rms (out, i, 240));
        return 20.0 * std::log10 (std::max (loudest, 1.0e-12) / (0.1 / std::sqrt (2.0)));
    };
    for (const int blockSize : { 64, 512 })
    {
        SCOPED_TRACE (testing::Message() << GetParam().format << ", blocks of " << blockSize);
        auto before = bell (100.0f, 4.0f, 0.0f);
        before.push_back (band (typeParameter, 6.0f / 7.0f));
        before.push_back (band (octaveParameter, 0.6f));
        const auto out = renderAutomated (GetParam(), before, 400.0, length, blockSize, [] (int start) {
            const double through = std::clamp ((double) (start - from) / (double) span, 0.0, 1.0);
            return std::vector<Setting> { band (frequencyParameter, normalisedFrequency ((float) (100.0 * std::exp2 (4.0 * through)))) };
        });
        ASSERT_EQ ((int) out.size(), length);

        const double beforeDb = levelDb (out, from / 2, from), sweepingDb = levelDb (out, from, from + span);
        EXPECT_LE (beforeDb, -20.0);
        EXPECT_GE (sweepingDb, -1.0);
        std::cout << "[automated band-pass] " << GetParam().format << " | " << blockSize << " | 400 Hz at " << juce::String (beforeDb, 1)
                  << " dB before, at most " << juce::String (sweepingDb, 1) << " dB while it sweeps" << std::endl;
    }
}

/** x under a Hann window, scaled so that a sine of amplitude a measures a in spectrumAt. */
std::vector<double> hannWindowed (const std::vector<float>& x)
{
    std::vector<double> y (x.size());
    double windowSum = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) x.size());
        windowSum += window;
        y[i] = (double) x[i] * window;
    }
    for (auto& v : y)
        v *= 2.0 / windowSum;
    return y;
}

/** Magnitude of a windowed signal's spectrum at hz (Goertzel). */
double spectrumAt (const std::vector<double>& windowed, double hz)
{
    const double w = juce::MathConstants<double>::twoPi * hz / rate, c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (const double x : windowed)
    {
        const double s = x + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double re = s1 - s2 * std::cos (w), im = s2 * std::sin (w);
    return std::sqrt (re * re + im * im);
}

TEST_P (ClickFreeChangeTest, AnAutomatedSweepLeavesNoZipper)
{
    // A +12 dB bell (Q 1) swept from 250 Hz to 4 kHz in 2 s past a 1 kHz tone, the host sending a
    // new frequency before every block. The tone's level rises and falls smoothly with the sweep,
    // which spreads it by a few hertz; a band that follows the automation in steps, or bends its
    // course at every block, modulates it at the block rate as well. The zipper is the largest
    // component of the output's spectrum over the sweep outside 1 kHz +-10 Hz, from 20 Hz to
    // 8 kHz, relative to the tone.
    constexpr int sweepFrom = 24000, sweepLength = 96000, length = sweepFrom + sweepLength + 24000;
    // Blocks of 4096 samples bring a new frequency every 85 ms: a glide (at most 20 ms at any block
    // size) leaves the sweep's steps between them, 0.17 octave each.
    const std::map<int, double> bounds { { 16, -70.0 }, { 64, -70.0 }, { 512, -70.0 }, { 4096, -25.0 } };
    for (const auto& [blockSize, boundDb] : bounds)
    {
        SCOPED_TRACE (testing::Message() << GetParam().format << ", blocks of " << blockSize);
        const auto out = renderAutomated (GetParam(), bell (250.0f, 1.0f, 12.0f), 1000.0, length, blockSize, [] (int start) {
            const double through = std::clamp ((double) (start - sweepFrom) / (double) sweepLength, 0.0, 1.0);
            return std::vector<Setting> { band (frequencyParameter, normalisedFrequency ((float) (250.0 * std::exp2 (4.0 * through)))) };
        });
        ASSERT_EQ ((int) out.size(), length);

        const auto sweep = hannWindowed (std::vector<float> (out.begin() + sweepFrom - 12000, out.begin() + sweepFrom + sweepLength + 12000));
        // A grid, and the block rate's sidebands exactly (they may fall between its points).
        std::vector<double> frequencies;
        for (double hz = 20.0; hz <= 8000.0; hz += 2.0)
            frequencies.push_back (hz);
        for (int k = 1; k <= 8; ++k)
            for (const double sign : { -1.0, 1.0 })
                frequencies.push_back (1000.0 + sign * k * rate / (double) blockSize);
        double zipper = 0.0;
        for (const double hz : frequencies)
            if (std::abs (hz - 1000.0) > 10.0 && hz >= 20.0 && hz <= 8000.0)
                zipper = std::max (zipper, spectrumAt (sweep, hz));
        const double zipperDb = 20.0 * std::log10 (std::max (zipper, 1.0e-12) / 0.1);
        EXPECT_LE (zipperDb, boundDb);
        std::cout << "[zipper] " << GetParam().format << " | " << blockSize << " | " << juce::String (zipperDb, 1) << " dB" << std::endl;
    }
}

TEST_P (ClickFreeChangeTest, BalanceHoldsFromTheFirstSample)
{
    // The balance law: right of centre the left channel falls linearly, left of centre the right.
    struct Case
    {
        float pan, leftGain, rightGain;
    };
    const Case cases[] = { { 0.5f, 1.0f, 1.0f }, { 0.75f, 0.5f, 1.0f }, { 0.25f, 1.0f, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << GetParam().format << ", pan " << c.pan);
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        send (*session, { { panParameter, c.pan } });

        // The first prepare, then a change of rate: each starts with the output fading in.
        for (const double sampleRate : { 48000.0, 44100.0 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
            const auto input = vyrhost::makeTestSignal ("sine:1000:-20", 2, 9600, sampleRate);
            const auto output = session->process (*input, nullptr, sampleRate, { 512 });

            // The whole render: a host that makes a new instance for the new rate and restores its
            // state into it (the framework's LV2 hosting does) hears the restore's fade first.
            int compared = 0;
            for (int i = 0; i < input->getNumSamples(); ++i)
            {
                const float x = input->getSample (0, i), left = output.getSample (0, i), right = output.getSample (1, i);
                if (std::abs (left) + std::abs (right) < 1.0e-4f)
                    continue; // the fade-in's first samples
                ++compared;
                // Both channels fade in alike: their ratio is the balance's from the start.
                ASSERT_NEAR (left * c.rightGain, right * c.leftGain, 1.0e-5f * std::abs (x)) << "sample " << i;
            }
            EXPECT_GT (compared, 4000);
        }
    }
}

TEST_P (ClickFreeChangeTest, MonoTrackBandsByChannelMode)
{
    if (juce::String (GetParam().format) == "VST2")
        GTEST_SKIP() << "VST2 offers a host only the plug-in's full stereo layout";

    if (juce::String (GetParam().format) == "LV2")
        GTEST_SKIP() << "LV2 offers one fixed set of stereo ports; a mono track is the host's mapping";

    // The only channel of a mono track is its left; a mid band filters it as well, a side band sees
    // silence and a right band another channel.
    struct Case
    {
        const char* name;
        int mode;
        float expectedDb;
    };
    const Case cases[] = { { "stereo", 0, 12.0f }, { "left", 1, 12.0f }, { "right", 2, 0.0f }, { "mid", 3, 12.0f }, { "side", 4, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << GetParam().format << ", band on the " << c.name << " channel");
        auto session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);
        ASSERT_TRUE (session->setLayout (1, 1, 0));
        auto settings = bell (1000.0f, 1.0f, 12.0f);
        settings.push_back (band (modeParameter, (float) c.mode / 4.0f));
        send (*session, settings);

        const auto input = vyrhost::makeTestSignal ("sine:1000:-20", 1, 24000, rate);
        const auto output = session->process (*input, nullptr, rate, { 512 });
        ASSERT_EQ (output.getNumChannels(), 1);

        const auto levelDb = [] (const juce::AudioBuffer<float>& b) { return 20.0 * std::log10 (b.getRMSLevel (0, 12000, 12000)); };
        EXPECT_NEAR (levelDb (output) - levelDb (*input), c.expectedDb, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (Modules, ClickFreeChangeTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
