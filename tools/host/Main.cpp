// VyrEqHost: a console host that loads a built VYR-EQ module (VST3, VST2 or CLAP) as a DAW would.

#include "EditorScreenshot.h"
#include "PluginSession.h"
#include "TestSignals.h"

#include <iostream>

namespace
{
// Printed to stderr by main whenever the command is unknown or lacks its required arguments; main
// then returns 2, apart from the 1 that any command returns on failure.
constexpr auto usage = R"(usage:
  VyrEqHost info MODULE
  VyrEqHost process MODULE --out OUT.wav [--in IN.wav | --signal SIGNAL] [--sidechain SIGNAL|FILE.wav]
            [--layout IN-OUT] [--sc CHANNELS] [--rate HZ] [--block N[,N...]] [--prepared N]
            [--seconds S] [--set ID=NORMALISED]... [--set-text ID=TEXT]... [--state FILE] [--realtime]
  VyrEqHost save-state MODULE FILE [--set ID=NORMALISED]... [--set-text ID=TEXT]...
  VyrEqHost restore-state MODULE FILE
  VyrEqHost compare A.wav B.wav
  VyrEqHost screenshot MODULE OUT.png [--settle MS] [--while-processing] [--click X,Y]...
            [--set ID=NORMALISED]... [--set-text ID=TEXT]...
            (opens the editor in an X11 window, optionally while a thread processes audio;
             clicks window points before the capture)
signals: sine:HZ:DB  noise:DB  impulse  silence  sweep:F0:F1:DB
)";

// Writes the message to stderr and yields exit code 1, so a command can end with return fail
// (...).
int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}

// A relative path resolves against the current working directory; getChildFile passes an absolute
// path through as it is.
juce::File argumentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Every value of a repeated option, e.g. all "--set" values. */
juce::StringArray optionValues (const juce::ArgumentList& args, const juce::String& option)
{
    // Each occurrence takes the argument that follows it, and an option in the last position has
    // no value and is skipped; "--set a=1 --set b=0.5" gives {"a=1", "b=0.5"}.
    juce::StringArray values;
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option)
            values.add (args[i + 1].text);
    return values;
}

/** The value following an option ("--rate 44100"), or empty. */
juce::String optionValue (const juce::ArgumentList& args, const juce::String& option)
{
    const auto values = optionValues (args, option);
    // When an option repeats, the last occurrence wins: "--rate 44100 --rate 96000" gives "96000".
    return values.isEmpty() ? juce::String() : values[values.size() - 1];
}

bool applyParameterOptions (const juce::ArgumentList& args, vyrhost::PluginSession& session)
{
    // Each assignment splits at the first "=", so "gain=0.5" sets ID "gain" to 0.5, and a value
    // that does not parse becomes 0. All numeric assignments run before any text assignment, and
    // the first unknown ID returns false, with earlier assignments left applied.
    for (const auto& assignment : optionValues (args, "--set"))
        if (! session.setParameter (assignment.upToFirstOccurrenceOf ("=", false, false),
                                    assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue()))
            return false;

    // Everything after the first "=" is passed on as the value text, further "=" signs included.
    for (const auto& assignment : optionValues (args, "--set-text"))
        if (! session.setParameterText (assignment.upToFirstOccurrenceOf ("=", false, false),
                                        assignment.fromFirstOccurrenceOf ("=", false, false)))
            return false;

    return true;
}

// Every module command loads through this; the reason for a failure is already printed, so a
// caller only has to return 1 on null.
std::unique_ptr<vyrhost::PluginSession> loadSession (const juce::String& path)
{
    juce::String error;
    auto session = vyrhost::PluginSession::load (argumentFile (path), error);
    if (session == nullptr)
        std::cerr << "cannot load: " << error << std::endl;
    return session;
}

// The source is tried as a test signal first and read as a WAV path only when its kind is not
// recognised. The file keeps its own length and channel count, and its rate is written into
// fileRate and not used.
std::optional<juce::AudioBuffer<float>> signalOrFile (const juce::String& source, int channels, int samples, double rate)
{
    if (auto signal = vyrhost::makeTestSignal (source, channels, samples, rate))
        return signal;

    double fileRate = rate;
    return vyrhost::readAudioFile (argumentFile (source), fileRate);
}

int runInfo (const juce::ArgumentList& args)
{
    // args[0] is the command and args[1] the module path.
    auto session = loadSession (args[1].text);
    if (session == nullptr)
        return 1;
    std::cout << session->describe();
    return 0;
}

int runProcess (const juce::ArgumentList& args)
{
    auto session = loadSession (args[1].text);
    if (session == nullptr)
        return 1;

    // "--layout 2-2" splits into 2 main inputs and 2 main outputs; when only --sc is given, both
    // main counts read from empty text as 0.
    if (args.containsOption ("--layout") || args.containsOption ("--sc"))
    {
        const auto layout = juce::StringArray::fromTokens (optionValue (args, "--layout"), "-", "");
        const auto sideChainChannels = optionValue (args, "--sc").getIntValue();

        if (! session->setLayout (layout[0].getIntValue(), layout[1].getIntValue(), sideChainChannels))
            return fail ("layout refused: " + layout.joinIntoString ("-") + " side chain " + juce::String (sideChainChannels));
    }

    // Counts are read after any layout change, and every input beyond the main ones counts as side
    // chain: 4 inputs with 2 main leave 2 side-chain channels.
    const auto mainIns = session->getMainInputs();
    const auto sideChainChannels = session->getInstance().getTotalNumInputChannels() - mainIns;

    // The state is restored before the --set options are applied, so explicit assignments override
    // stored values.
    if (args.containsOption ("--state"))
    {
        juce::MemoryBlock state;
        if (! argumentFile (optionValue (args, "--state")).loadFileAsData (state))
            return fail ("cannot read state file");
        session->setState (state);
    }

    if (! applyParameterOptions (args, *session))
        return fail ("unknown parameter in --set/--set-text");

    // The defaults are 48 kHz and one second; the length is rounded, so 44100 Hz for 1.5 s gives
    // 66150 samples.
    const auto rate = args.containsOption ("--rate") ? optionValue (args, "--rate").getDoubleValue() : 48000.0;
    const auto seconds = args.containsOption ("--seconds") ? optionValue (args, "--seconds").getDoubleValue() : 1.0;
    const auto numSamples = (int) std::lround (rate * seconds);

    std::optional<juce::AudioBuffer<float>> input;
    // --in takes precedence over --signal; a generated signal has mainIns channels and defaults to
    // noise at -12 dB.
    if (args.containsOption ("--in"))
    {
        double fileRate = rate;
        input = vyrhost::readAudioFile (argumentFile (optionValue (args, "--in")), fileRate);
    }
    else
    {
        input = vyrhost::makeTestSignal (args.containsOption ("--signal") ? optionValue (args, "--signal") : "noise:-12", mainIns, numSamples, rate);
    }

    if (! input)
        return fail ("cannot read or make the input signal");

    std::optional<juce::AudioBuffer<float>> sideChain;
    // The side-chain signal matches the input length and has at least one channel even when the
    // plug-in has no side-chain channels.
    if (args.containsOption ("--sidechain"))
        if (! (sideChain = signalOrFile (optionValue (args, "--sidechain"), juce::jmax (1, sideChainChannels), input->getNumSamples(), rate)))
            return fail ("cannot read or make the side-chain signal");

    // "--block 64,100" alternates blocks of 64 and 100 samples; the default is a constant 512, and
    // a token that does not parse becomes 0.
    std::vector<int> blocks;
    for (const auto& size : juce::StringArray::fromTokens (args.containsOption ("--block") ? optionValue (args, "--block") : "512", ",", ""))
        blocks.push_back (size.getIntValue());

    // Without --prepared the size is 0, which process replaces with the largest block; processing
    // runs offline unless --realtime is given.
    const auto output = session->process (*input, sideChain ? &*sideChain : nullptr, rate, blocks,
                                          optionValue (args, "--prepared").getIntValue(),
                                          ! args.containsOption ("--realtime"));

    if (! vyrhost::writeAudioFile (argumentFile (optionValue (args, "--out")), output, rate))
        return fail ("cannot write the output file");

    std::cout << "processed " << output.getNumSamples() << " samples, " << output.getNumChannels() << " channels" << std::endl;
    return 0;
}

int runSaveState (const juce::ArgumentList& args)
{
    auto session = loadSession (args[1].text);
    if (session == nullptr)
        return 1;
    // Assignments are applied first so that the saved state includes them.
    if (! applyParameterOptions (args, *session))
        return fail ("unknown parameter in --set/--set-text");

    const auto state = session->getState();
    if (! argumentFile (args[2].text).replaceWithData (state.getData(), state.getSize()))
        return fail ("cannot write the state file");

    std::cout << "saved " << state.getSize() << " bytes" << std::endl;
    return 0;
}

int runRestoreState (const juce::ArgumentList& args)
{
    auto session = loadSession (args[1].text);
    if (session == nullptr)
        return 1;

    juce::MemoryBlock state;
    if (! argumentFile (args[2].text).loadFileAsData (state))
        return fail ("cannot read the state file");

    session->setState (state);
    // The parameter table is printed after restoring so that the restored values can be checked.
    std::cout << session->describeParameters();
    return 0;
}

int runScreenshot (const juce::ArgumentList& args)
{
    auto session = loadSession (args[1].text);
    if (session == nullptr)
        return 1;

    if (! applyParameterOptions (args, *session))
        return fail ("unknown parameter in --set/--set-text");

    // The default settle time is 1500 ms; each "--click X,Y" splits at the first comma into window
    // coordinates.
    const auto settleMs = args.containsOption ("--settle") ? optionValue (args, "--settle").getIntValue() : 1500;
    juce::Array<juce::Point<int>> clicks;
    for (const auto& point : optionValues (args, "--click"))
        clicks.add ({ point.upToFirstOccurrenceOf (",", false, false).getIntValue(),
                      point.fromFirstOccurrenceOf (",", false, false).getIntValue() });

    return vyrhost::saveEditorScreenshot (*session, argumentFile (args[2].text), settleMs,
                                         args.containsOption ("--while-processing"), clicks) ? 0 : 1;
}

int runCompare (const juce::ArgumentList& args)
{
    // The sample rates are read, but only channel counts and lengths are compared.
    double rateA = 0, rateB = 0;
    const auto a = vyrhost::readAudioFile (argumentFile (args[1].text), rateA);
    const auto b = vyrhost::readAudioFile (argumentFile (args[2].text), rateB);

    if (! a || ! b)
        return fail ("cannot read both files");
    // Equal shapes keep every getSample index valid in both buffers.
    if (a->getNumChannels() != b->getNumChannels() || a->getNumSamples() != b->getNumSamples())
        return fail ("shapes differ");

    float maxDifference = 0.0f;
    for (int ch = 0; ch < a->getNumChannels(); ++ch)
        for (int i = 0; i < a->getNumSamples(); ++i)
            maxDifference = juce::jmax (maxDifference, std::abs (a->getSample (ch, i) - b->getSample (ch, i)));

    std::cout << "max difference " << maxDifference << std::endl;
    // The exit code is 0 only when every sample matches exactly; the largest absolute difference
    // is printed either way.
    return maxDifference == 0.0f ? 0 : 1;
}
}

int main (int argc, char* argv[])
{
    vyrhost::installJuceXErrorHandlers();
    juce::ScopedJuceInitialiser_GUI juce;
    // ArgumentList leaves out the executable name, so args[0] is the command.
    const juce::ArgumentList args (argc, argv);
    const auto command = args[0].text;

    // Each command needs its positional arguments before it runs, and process also needs --out;
    // anything else falls through to the usage text.
    if (command == "info" && args.size() >= 2)
        return runInfo (args);
    if (command == "process" && args.size() >= 2 && args.containsOption ("--out"))
        return runProcess (args);
    if (command == "save-state" && args.size() >= 3)
        return runSaveState (args);
    if (command == "restore-state" && args.size() >= 3)
        return runRestoreState (args);
    if (command == "compare" && args.size() >= 3)
        return runCompare (args);
    if (command == "screenshot" && args.size() >= 3)
        return runScreenshot (args);

    std::cerr << usage;
    return 2;
}
