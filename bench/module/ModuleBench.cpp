// Speed as a host sees it: the built modules (VST3, VST2, CLAP) and, when Debian's lsp-plugins-vst is
// installed, its 16-band stereo parametric equalizer run the same loads through the test host's
// hosting code; realtime factors, block-time statistics and our time ratio to the peer per load.
// With all bands off, where little but the format layers is left to time, Debian's ZamEQ2 (a small
// equalizer with few parameters) runs at its defaults as VST3 and VST2 beside them: the difference
// of its two builds is what the host's VST3 layer costs a plug-in with few parameters.
//
//   VyrEqModuleBench [--runs 5] [--seconds 10] [--formats VST3,VST2,CLAP] [--loads bells,off,...]
//                    [--modules DIR] [--compare-modules DIR[,DIR...]] [--peer FILE.so] [--no-peer] [--slow-blocks]
//                    [--scale-peers FILE,FILE]   (all bands off only; default ZamEQ2's VST3 and VST2)
//   VyrEqModuleBench --render DIR [--modules DIR]   writes each load's output through each module,
//                    and each band's sine gains (centre, corners, far skirts) under each load
//   VyrEqModuleBench --compare-renders DIR DIR       how far two such renders differ
//
// Renders of two builds (e.g. a baseline worktree's modules) compared show whether a change left the
// sound alone, or by how much it moved it. Never part of CI: timings need a quiet machine.

#include "PluginSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

//==============================================================================
/** The loads: what the user set on both equalizers, and how the host drives them. */
struct Load
{
    const char* key;
    const char* description;
    int blockSize;
    bool automated;   ///< every band's gain (a swept load's frequency and Q) changes before every block
    bool peerHasIt;   ///< the peer can run a matching setting
};

const Load loads[] = {
    { "bells", "16 bells +6 dB, Q 1, 20 Hz to 9 kHz", 512, false, true },
    { "linear", "the same bells in linear phase medium (peer: its FFT mode)", 512, false, true },
    { "linear-fir", "the same bells in linear phase medium (peer: its FIR mode)", 512, false, true },
    { "linear-iir", "the same bells in linear phase medium (peer: its IIR mode)", 512, false, true },
    { "off", "all bands off", 512, false, true },
    { "highpass", "16 high-pass bands, 96 dB/oct (peer: its steepest)", 512, false, true },
    { "dynamic", "16 dynamic flat-top bells, Q 4, 96 dB/oct", 512, false, false },
    { "dynamic-64", "the same in 64-sample blocks, nothing automated", 64, false, false },
    { "automated", "the dynamic bells, every gain automated, 64-sample blocks", 64, true, false },
    { "swept", "16 bells +6 dB, every frequency (half an octave) and Q (0.7 to 1.4) automated, 64-sample blocks", 64, true, false },
};

float bandFrequency (int band)
{
    return 20.0f * std::pow (9000.0f / 20.0f, (float) band / 15.0f);
}

//==============================================================================
/** VYR-EQ's band parameters by host order (the same in every format). */
struct VyrEqSetter
{
    static constexpr int numGlobals = 22, perBand = 23, processing = numGlobals + 16 * perBand;
    enum Offset { type = 0, q, gain, frequency, octave, mode, on, enabled, dynamicOn, autoThreshold, sideChain, range, threshold };

    juce::AudioPluginInstance& instance;

    void set (int band, Offset which, float normalised)
    {
        instance.getParameters()[numGlobals + band * perBand + (int) which]->setValue (normalised);
    }

    /** The normalised value of the point of range's grid nearest to plain that a normalised value
        reaches exactly. Builds before the band parameters dropped their grids (those of the ranges
        here) snapped what the host set onto them; later ones play the value as set. On a grid point
        both play the same value, so that renders of builds from either side compare like with like. */
    static float onGrid (const juce::NormalisableRange<float>& range, float plain)
    {
        const float nearest = range.snapToLegalValue (plain);
        for (int step = 0; step < 1000; ++step)
            for (const float side : { 1.0f, -1.0f })
            {
                const float point = range.snapToLegalValue (nearest + side * (float) step * range.interval);
                if (range.snapToLegalValue (point) != point)
                    continue;
                // A normalised step may move the value by more than the float spacing at point.
                float below = range.convertTo0to1 (point), above = below;
                for (int ulp = 0; ulp < 8; ++ulp, below = std::nextafter (below, 0.0f), above = std::nextafter (above, 1.0f))
                    for (const float x : { below, above })
                        if (range.convertFrom0to1 (x) == point)
                            return x;
            }
        return range.convertTo0to1 (plain);
    }

    static float frequencyValue (float hz) { return onGrid ({ 10.0f, 30000.0f, 0.01f, 0.17236994f }, hz); }
    static float gainValue (float dB) { return onGrid ({ -36.0f, 36.0f, 0.01f }, dB); }
    static float qValue (float q) { return onGrid ({ 0.025f, 40.0f, 0.0001f, 0.18665241f }, q); }

    void configure (const Load& load)
    {
        for (int b = 0; b < 16; ++b)
        {
            const bool off = juce::String (load.key) == "off";
            set (b, on, off ? 0.0f : 1.0f);
            // A fresh band follows its Enabled switch only once it has been toggled.
            set (b, enabled, 0.0f);
            set (b, enabled, 1.0f);
            if (off)
                continue;

            const bool highPass = juce::String (load.key) == "highpass";
            const bool linear = juce::String (load.key).startsWith ("linear");
            const bool swept = juce::String (load.key) == "swept";
            const bool dynamic = ! highPass && ! linear && ! swept && juce::String (load.key) != "bells";
            set (b, type, highPass ? 4.0f / 7.0f : 0.0f);
            set (b, frequency, frequencyValue (bandFrequency (b)));
            set (b, q, qValue (dynamic ? 4.0f : (highPass ? 0.70710677f : 1.0f)));
            set (b, gain, gainValue (highPass ? 0.0f : 6.0f));
            set (b, octave, highPass || dynamic ? 1.0f : 0.0f);
            if (dynamic)
            {
                set (b, dynamicOn, 1.0f);
                set (b, range, onGrid ({ -36.0f, 36.0f, 0.1f }, -12.0f));
                set (b, threshold, -40.0f * 0.01f + 1.0f);
            }
        }

        // "Linear phase medium", the third of the four processing modes.
        if (juce::String (load.key).startsWith ("linear"))
            instance.getParameters()[processing]->setValue (2.0f / 3.0f);
    }

    void automate (const Load& load, int block)
    {
        const bool swept = juce::String (load.key) == "swept";
        for (int b = 0; b < 16; ++b)
        {
            const float phase = 0.05f * (float) block + (float) b;
            if (! swept)
            {
                set (b, gain, gainValue (6.0f * std::sin (phase)));
                continue;
            }
            set (b, frequency, frequencyValue (bandFrequency (b) * std::exp2 (0.25f * std::sin (phase))));
            set (b, q, qValue (std::exp2 (0.5f * std::sin (1.3f * phase))));
        }
    }
};

//==============================================================================
/** The peer's parameters, found by their display texts (its ranges are its own). */
struct PeerSetter
{
    juce::AudioPluginInstance& instance;
    static constexpr int firstBand = 13, perBand = 9;
    enum Offset { filterType = 0, filterMode, slope, solo, mute, frequency, gain, q };

    juce::AudioProcessorParameter& parameter (int band, Offset which) { return *instance.getParameters()[firstBand + band * perBand + (int) which]; }

    /** The text p shows at v: a hosted VST2 parameter only describes its current value. */
    static juce::String textAt (juce::AudioProcessorParameter& p, float v)
    {
        p.setValue (v);
        return p.getCurrentValueAsText();
    }

    /** The first value whose text starts with text, scanning an enumeration. */
    static float choice (juce::AudioProcessorParameter& p, const juce::String& text)
    {
        juce::StringArray seen;
        for (int i = 0; i <= 200; ++i)
        {
            const float v = (float) i / 200.0f;
            const auto shown = textAt (p, v).trim();
            if (shown.startsWithIgnoreCase (text))
                return v;
            seen.addIfNotAlreadyThere (shown);
        }
        std::cerr << "peer: no value \"" << text << "\" for " << p.getName (64) << "; it has " << seen.joinIntoString (", ") << std::endl;
        return 0.0f;
    }

    /** The value whose text reads target, for a parameter whose text rises with its value. */
    static float number (juce::AudioProcessorParameter& p, float target)
    {
        float lo = 0.0f, hi = 1.0f;
        for (int i = 0; i < 40; ++i)
        {
            const float mid = 0.5f * (lo + hi);
            (textAt (p, mid).getFloatValue() < target ? lo : hi) = mid;
        }
        return hi;
    }

    void configure (const Load& load)
    {
        const bool off = juce::String (load.key) == "off";
        const bool highPass = juce::String (load.key) == "highpass";
        for (int b = 0; b < 16; ++b)
        {
            auto& type = parameter (b, filterType);
            type.setValue (off ? choice (type, "Off") : choice (type, highPass ? "Hi-pass" : "Bell"));
            if (off)
                continue;
            auto& s = parameter (b, slope);
            s.setValue (highPass ? 1.0f : choice (s, "x1"));
            parameter (b, frequency).setValue (number (parameter (b, frequency), bandFrequency (b)));
            parameter (b, gain).setValue (number (parameter (b, gain), highPass ? 0.0f : 6.0f));
            parameter (b, q).setValue (number (parameter (b, q), highPass ? 0.70710677f : 1.0f));
        }

        // The peer's processing mode: IIR 0, FIR 0.5, FFT 0.75.
        const juce::String key (load.key);
        if (key.startsWith ("linear"))
            for (auto* p : instance.getParameters())
                if (p->getName (64).equalsIgnoreCase ("mode"))
                {
                    p->setValue (key == "linear-iir" ? 0.0f : (key == "linear-fir" ? 0.5f : 0.75f));
                    std::cout << "  peer's mode: " << p->getCurrentValueAsText() << std::endl;
                }

        std::cout << "  peer's band 16:";
        for (const auto which : { filterType, filterMode, slope, frequency, gain, q })
            std::cout << " " << parameter (15, which).getName (16) << " " << parameter (15, which).getCurrentValueAsText();
        std::cout << std::endl;
    }
};

//==============================================================================
struct Target
{
    enum class Kind
    {
        ours,  ///< set up for the load by VYR-EQ's parameters
        peer,  ///< set up for the load by the peer's parameters
        scale  ///< left at its defaults
    };

    juce::String name;
    juce::File file;
    Kind kind;
};

struct RunResult
{
    double realtimeFactor;
    std::vector<double> blockSeconds;
};

juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> b (channels, samples);
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> d (-0.25f, 0.25f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, d (generator));
    return b;
}

/** A loaded, configured and prepared instance of a target for a load. */
class Rig
{
public:
    Rig (const Target& t, const Load& l) : target (t), load (l)
    {
        juce::String error;
        session = vyrhost::PluginSession::load (target.file, error);
        if (session == nullptr)
        {
            std::cerr << target.name << ": " << error << std::endl;
            return;
        }

        auto& instance = session->getInstance();
        if (target.kind == Target::Kind::peer)
            PeerSetter { instance }.configure (load);
        else if (target.kind == Target::Kind::ours)
            VyrEqSetter { instance }.configure (load);

        instance.setNonRealtime (false);
        instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), sampleRate, load.blockSize);
        instance.prepareToPlay (sampleRate, load.blockSize);
        block.setSize (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), load.blockSize);
        input = noise (2, (int) sampleRate);
    }

    ~Rig()
    {
        if (session != nullptr)
            session->getInstance().releaseResources();
    }

    [[nodiscard]] bool isLoaded() const noexcept { return session != nullptr; }

    /** How many parameters the host sees: the host's VST3 layer does work for each in every block. */
    [[nodiscard]] int parameterCount() const { return session->getInstance().getParameters().size(); }

    /** Runs samples of a sine at hz (amplitude 0.25, both channels) through the instance in the
        load's blocks and returns the output's RMS over the last measured samples, in dB. */
    double sineGainDb (double hz, int samples, int measured)
    {
        auto& instance = session->getInstance();
        juce::MidiBuffer midi;
        double sum = 0.0;
        const int numBlocks = samples / load.blockSize;
        for (int b = 0; b < numBlocks; ++b, ++blockCount)
        {
            block.clear();
            for (int i = 0; i < load.blockSize; ++i)
            {
                const auto x = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (b * load.blockSize + i) / sampleRate));
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }
            if (load.automated && target.kind == Target::Kind::ours)
                VyrEqSetter { instance }.automate (load, (int) blockCount);
            instance.processBlock (block, midi);
            if (b * load.blockSize >= samples - measured)
                for (int i = 0; i < load.blockSize; ++i)
                    sum += (double) block.getSample (0, i) * (double) block.getSample (0, i);
        }
        const double rms = std::sqrt (sum / (double) (numBlocks * load.blockSize - (samples - measured)));
        return 20.0 * std::log10 (std::max (rms / (0.25 / std::sqrt (2.0)), 1.0e-30));
    }

    /** Processes seconds of noise; keeps the output's left channel when out is given. */
    RunResult run (double seconds, std::vector<float>* out = nullptr)
    {
        auto& instance = session->getInstance();
        const int numBlocks = (int) std::ceil (seconds * sampleRate / load.blockSize);
        RunResult result { 0.0, {} };
        result.blockSeconds.reserve ((size_t) numBlocks);
        juce::MidiBuffer midi;
        using Clock = std::chrono::steady_clock;
        double total = 0.0;

        for (int b = 0; b < numBlocks; ++b, ++blockCount)
        {
            const int offset = (int) ((blockCount * (juce::int64) load.blockSize) % (input.getNumSamples() - load.blockSize));
            block.clear();
            // A mono plug-in (ZamEQ2) takes the left channel only.
            for (int ch = 0; ch < std::min (2, block.getNumChannels()); ++ch)
                block.copyFrom (ch, 0, input, ch, offset, load.blockSize);

            if (load.automated && target.kind == Target::Kind::ours)
                VyrEqSetter { instance }.automate (load, (int) blockCount);

            const auto start = Clock::now();
            instance.processBlock (block, midi);
            const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
            result.blockSeconds.push_back (elapsed);
            total += elapsed;

            if (out != nullptr)
                out->insert (out->end(), block.getReadPointer (0), block.getReadPointer (0) + load.blockSize);
        }

        result.realtimeFactor = numBlocks * load.blockSize / sampleRate / total;
        return result;
    }

private:
    const Target& target;
    const Load& load;
    std::unique_ptr<vyrhost::PluginSession> session;
    juce::AudioBuffer<float> block, input;
    juce::int64 blockCount = 0;
};

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile (std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[std::min (v.size() - 1, (size_t) (p * (double) v.size()))];
}

/** Where the slow blocks are: how often one comes, and how far apart. */
void describeSlowBlocks (const std::vector<double>& blocks, double typical)
{
    std::vector<size_t> slow;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i] > 1.5 * typical)
            slow.push_back (i);

    std::map<size_t, int> gaps;
    for (size_t i = 1; i < slow.size(); ++i)
        ++gaps[slow[i] - slow[i - 1]];

    std::cout << "      blocks over 1.5 x median: " << slow.size() << " of " << blocks.size();
    int shown = 0;
    std::vector<std::pair<int, size_t>> common;
    for (const auto& [gap, count] : gaps)
        common.push_back ({ count, gap });
    std::sort (common.rbegin(), common.rend());
    std::cout << "; commonest gaps (blocks x times):";
    for (const auto& [count, gap] : common)
        if (shown++ < 5)
            std::cout << " " << gap << "x" << count;
    double slowTime = 0.0, allTime = 0.0;
    for (size_t i : slow)
        slowTime += blocks[i] - typical;
    for (double b : blocks)
        allTime += b;
    std::cout << "; their excess is " << std::fixed << std::setprecision (1) << 100.0 * slowTime / allTime << " % of the time" << std::endl;
}

juce::String optionValue (const juce::StringArray& args, const juce::String& option, const juce::String& fallback)
{
    const int i = args.indexOf (option);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

/** The frequencies at which each band's response is measured: its centre, a corner half an octave
    either side, and the far skirts three octaves away, limited to the audible range. */
std::vector<double> probeFrequencies (int band)
{
    std::vector<double> hz;
    for (const double octaves : { -3.0, -0.5, 0.0, 0.5, 3.0 })
        hz.push_back (std::clamp ((double) bandFrequency (band) * std::pow (2.0, octaves), 15.0, 20000.0));
    return hz;
}

/** Writes out, as raw floats, the left output of 3 s of noise through the target under the load,
    and as text each band's sine gains. False when the target does not load. */
bool render (const Target& target, const Load& load, const juce::File& directory)
{
    const auto stem = target.name.fromFirstOccurrenceOf (" ", false, false) + "-" + load.key;
    {
        Rig rig (target, load);
        if (! rig.isLoaded())
            return false;
        std::vector<float> out;
        rig.run (3.0, &out);
        directory.getChildFile (stem + ".f32").replaceWithData (out.data(), out.size() * sizeof (float));
    }

    // A fresh instance: every sine follows the same history in both builds. 0.25 s per sine lets the
    // narrowest band settle; the last 0.1 s (a whole number of periods or many of them) is measured.
    Rig rig (target, load);
    if (! rig.isLoaded())
        return false;
    juce::String lines;
    for (int b = 0; b < 16; ++b)
        for (const double hz : probeFrequencies (b))
            lines << b << " " << juce::String (hz, 3) << " " << juce::String (rig.sineGainDb (hz, 12288, 4096), 6) << "\n";
    directory.getChildFile (stem + ".txt").replaceWithText (lines);
    return true;
}

/** Every render of a compared with the same render of b: how far below the output's RMS the
    difference lies, and the largest change of a band's sine gain. False when a bound is missed
    (120 dB, 0.001 dB) or a render is missing. */
bool compareRenders (const juce::File& a, const juce::File& b)
{
    bool allWithin = true;
    for (const auto& file : a.findChildFiles (juce::File::findFiles, false, "*.f32"))
    {
        juce::MemoryBlock mine, theirs;
        const auto other = b.getChildFile (file.getFileName());
        if (! file.loadFileAsData (mine) || ! other.loadFileAsData (theirs) || mine.getSize() != theirs.getSize())
        {
            std::cout << file.getFileNameWithoutExtension() << ": no render of the same length in " << b.getFullPathName() << std::endl;
            allWithin = false;
            continue;
        }

        const auto* x = static_cast<const float*> (mine.getData());
        const auto* y = static_cast<const float*> (theirs.getData());
        const size_t n = mine.getSize() / sizeof (float);
        double signal = 0.0, difference = 0.0, largest = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            signal += (double) y[i] * (double) y[i];
            const double d = (double) x[i] - (double) y[i];
            difference += d * d;
            largest = std::max (largest, std::abs (d));
        }
        const double belowDb = difference > 0.0 ? 10.0 * std::log10 (signal / difference) : 999.0;

        // A probe more than 120 dB down in both builds (deep in a high-pass cascade's stop band) reads
        // the float noise floor, not a band's response; the output bound covers it.
        double worstBandDb = 0.0;
        int belowFloor = 0;
        const auto responses = file.withFileExtension ("txt"), otherResponses = other.withFileExtension ("txt");
        juce::StringArray mineLines, theirLines;
        mineLines.addLines (responses.loadFileAsString());
        theirLines.addLines (otherResponses.loadFileAsString());
        mineLines.removeEmptyStrings();
        theirLines.removeEmptyStrings();
        const bool haveResponses = mineLines.size() > 0 && mineLines.size() == theirLines.size();
        for (int i = 0; haveResponses && i < mineLines.size(); ++i)
        {
            const auto gain = [] (const juce::String& line) { return line.fromLastOccurrenceOf (" ", false, false).getDoubleValue(); };
            if (gain (mineLines[i]) < -120.0 && gain (theirLines[i]) < -120.0)
                ++belowFloor;
            else
                worstBandDb = std::max (worstBandDb, std::abs (gain (mineLines[i]) - gain (theirLines[i])));
        }

        const bool within = belowDb >= 120.0 && haveResponses && worstBandDb <= 0.001;
        allWithin = allWithin && within;
        std::cout << std::left << std::setw (18) << file.getFileNameWithoutExtension().toStdString() << std::right << std::fixed
                  << (difference > 0.0 ? "  difference " : "  identical  ") << std::setprecision (1) << std::setw (6)
                  << std::min (belowDb, 999.0) << " dB below the output, largest sample difference " << std::scientific
                  << std::setprecision (2) << largest << std::fixed << "; band sine gains "
                  << (haveResponses ? "moved at most " + juce::String (worstBandDb, 6).toStdString() + " dB" : std::string ("missing"))
                  << (belowFloor > 0 ? " (" + std::to_string (belowFloor) + " probes below -120 dB left out)" : std::string())
                  << (within ? "" : "   OUT OF BOUNDS") << std::endl;
    }
    return allWithin;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const juce::File modules (optionValue (args, "--modules", VYREQ_MODULES_DIR));
    const juce::File peerFile (optionValue (args, "--peer", "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so"));
    const int runs = optionValue (args, "--runs", "5").getIntValue();
    const double seconds = optionValue (args, "--seconds", "10").getDoubleValue();
    const auto formats = juce::StringArray::fromTokens (optionValue (args, "--formats", "VST3,VST2,CLAP"), ",", "");
    const auto loadKeys = juce::StringArray::fromTokens (optionValue (args, "--loads", "bells,off,highpass,dynamic,dynamic-64,automated,swept"), ",", "");

    std::vector<Target> targets;
    const std::pair<const char*, const char*> moduleFiles[] = { { "VST3", "VyrEqVst3.vst3" }, { "VST2", "VyrEqVst2.so" }, { "CLAP", "VyrEqClap.clap" } };
    for (const auto& [format, file] : moduleFiles)
        if (formats.contains (format))
            targets.push_back ({ juce::String ("VYR-EQ ") + format, modules.getChildFile (file), Target::Kind::ours });

    // Other builds' modules (e.g. baseline worktrees'), measured in the same interleaved runs.
    if (args.contains ("--compare-modules"))
    {
        const auto others = juce::StringArray::fromTokens (optionValue (args, "--compare-modules", {}), ",", "");
        for (const auto& path : others)
        {
            const juce::File other (path);
            const auto label = others.size() > 1 ? " (" + other.getFileName() + ")" : juce::String (" (compared)");
            for (const auto& [format, file] : moduleFiles)
                if (formats.contains (format))
                    targets.push_back ({ juce::String ("VYR-EQ ") + format + label, other.getChildFile (file), Target::Kind::ours });
        }
    }

    if (args.contains ("--compare-renders"))
    {
        const int i = args.indexOf ("--compare-renders");
        if (i + 2 >= args.size())
            return 2;
        return compareRenders (juce::File (args[i + 1]), juce::File (args[i + 2])) ? 0 : 1;
    }

    if (args.contains ("--render"))
    {
        // The same loads, always the same input: identical files mean identical sound.
        const juce::File directory (optionValue (args, "--render", "render"));
        directory.createDirectory();
        for (const auto& target : targets)
            for (const auto& load : loads)
                if (loadKeys.contains (load.key) && ! render (target, load, directory))
                    return 1;
        std::cout << "rendered into " << directory.getFullPathName() << std::endl;
        return 0;
    }

    const bool withPeer = peerFile.existsAsFile() && ! args.contains ("--no-peer");
    if (! withPeer)
        std::cout << "peer not installed (" << peerFile.getFullPathName() << "): skipped" << std::endl;

    std::vector<Target> scalePeers;
    const auto scaleFiles = juce::StringArray::fromTokens (optionValue (args, "--scale-peers", "/usr/lib/vst3/ZamEQ2.vst3,/usr/lib/vst/ZamEQ2-vst.so"), ",", "");
    for (const auto& path : scaleFiles)
    {
        const juce::File file (path);
        if (args.contains ("--no-peer") || ! file.exists())
            continue;
        scalePeers.push_back ({ file.getFileNameWithoutExtension() + (file.hasFileExtension ("vst3") ? " VST3" : " VST2") + ", defaults", file, Target::Kind::scale });
    }

    std::cout << "48 kHz stereo, noise, editor closed; " << runs << " interleaved runs of " << seconds << " s each; medians" << std::endl;

    for (const auto& load : loads)
    {
        if (! loadKeys.contains (load.key))
            continue;

        std::cout << "\n" << load.description << " (" << load.blockSize << "-sample blocks)" << std::endl;
        std::vector<Target> here = targets;
        if (juce::String (load.key) == "off")
            here.insert (here.end(), scalePeers.begin(), scalePeers.end());
        if (withPeer && load.peerHasIt)
            here.push_back ({ "peer (LSP Para EQ x16 Stereo)", peerFile, Target::Kind::peer });

        // One rig per target, warmed up, then runs taken in turn so that drift hits all alike.
        std::vector<std::unique_ptr<Rig>> rigs;
        std::vector<std::vector<double>> firstBlocks (here.size());
        std::vector<int> parameterCounts (here.size());
        for (size_t t = 0; t < here.size(); ++t)
        {
            rigs.push_back (std::make_unique<Rig> (here[t], load));
            if (rigs.back()->isLoaded())
            {
                firstBlocks[t] = rigs.back()->run (1.0).blockSeconds;
                parameterCounts[t] = rigs.back()->parameterCount();
            }
        }

        std::vector<std::vector<double>> factors (here.size());
        std::vector<std::vector<double>> blocks (here.size());
        for (int r = 0; r < runs; ++r)
            for (size_t t = 0; t < here.size(); ++t)
                if (rigs[t]->isLoaded())
                {
                    auto result = rigs[t]->run (seconds);
                    factors[t].push_back (result.realtimeFactor);
                    blocks[t].insert (blocks[t].end(), result.blockSeconds.begin(), result.blockSeconds.end());
                }

        const double blockDuration = load.blockSize / sampleRate;
        const bool timedPeer = here.back().kind == Target::Kind::peer;
        const double peerFactor = timedPeer ? median (factors.back()) : 0.0;
        for (size_t t = 0; t < here.size(); ++t)
        {
            if (factors[t].empty())
                continue;
            const double f = median (factors[t]);
            const double typical = median (blocks[t]);
            double mean = 0.0;
            for (double b : blocks[t])
                mean += b;
            mean /= (double) blocks[t].size();

            std::cout << "  " << std::left << std::setw (32) << here[t].name.toStdString() << std::right << std::fixed
                      << std::setprecision (0) << std::setw (7) << f << "x realtime";
            if (peerFactor > 0.0 && here[t].kind != Target::Kind::peer)
                std::cout << "  time ratio to peer " << std::setprecision (2) << peerFactor / f;
            std::cout << std::setprecision (2) << "  block median " << typical * 1.0e6 << " us, mean " << mean * 1.0e6 << " us (+"
                      << std::setprecision (0) << 100.0 * (mean / typical - 1.0) << " %)" << std::setprecision (1) << ", 99.9th pct "
                      << 100.0 * percentile (blocks[t], 0.999) / blockDuration << " %, longest "
                      << 100.0 * *std::max_element (blocks[t].begin(), blocks[t].end()) / blockDuration << " % of the block's duration; "
                      << parameterCounts[t] << " parameters" << std::endl;
            if (args.contains ("--slow-blocks"))
            {
                describeSlowBlocks (blocks[t], typical);
                // The blocks right after prepareToPlay take the rate, the designs and the tables.
                std::cout << "      first blocks after prepare:" << std::setprecision (0);
                for (size_t i = 0; i < std::min<size_t> (4, firstBlocks[t].size()); ++i)
                    std::cout << " " << firstBlocks[t][i] * 1.0e6 << " us";
                std::cout << std::endl;
            }
        }
    }
    return 0;
}
