// What an instance costs a host besides its audio: the heap it holds and the CPU its open editor
// takes. Works on any VST3, VST2 or CLAP module, so that Debian's peers can be measured alike.
//
//   VyrEqFootprintBench memory FILE [--instances 8]
//       heap in use after loading, preparing and running one instance (editor closed), and the
//       average that each further instance in the same process adds
//   VyrEqFootprintBench editor FILE [--seconds 10] [--audio none|silence|noise] [--closed]
//       CPU of the whole process while the editor is open (or, with --closed, while it is not: the
//       host's own share), less the audio thread's own, per core; audio: nothing processed (a
//       stopped host), or a thread processing silence or noise at the pace of 512-sample blocks at
//       48 kHz. The host waits for messages without polling. Also how often the threads besides
//       the audio thread were woken (context switches), in all and the message thread's: an idle
//       editor's cost is mostly wake-ups. Needs an X display (xvfb-run).
//
// Never part of CI: the figures need a quiet machine.

#include "EditorScreenshot.h"
#include "PluginSession.h"
#include "TestSignals.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <malloc.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double heapInUseMb()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

/** For each of this process's threads (by id), how often it has been switched out so far. */
std::map<pid_t, long> contextSwitchesByThread()
{
    std::map<pid_t, long> switches;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream status (task.path() / "status");
        long total = 0;

        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol (line.substr (line.find (':') + 1));

        switches[(pid_t) std::stol (task.path().filename().string())] = total;
    }

    return switches;
}

double seconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

juce::String optionValue (const juce::StringArray& args, const juce::String& option, const juce::String& fallback)
{
    const int i = args.indexOf (option);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

void prepare (juce::AudioPluginInstance& instance)
{
    instance.setNonRealtime (false);
    instance.setPlayConfigDetails (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
}

/** Processes a signal in 512-sample blocks on a thread of its own at the pace of 48 kHz, as a host
    does while playing, and keeps the CPU time that thread spent. */
class PacedAudio
{
public:
    PacedAudio (juce::AudioPluginInstance& p, bool silent) : instance (p)
    {
        const auto channels = std::max ({ 1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels() });
        signal = *vyrhost::makeTestSignal ("noise:-12", channels, (int) sampleRate, sampleRate);
        if (silent)
            signal.clear();
        block.setSize (channels, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~PacedAudio()
    {
        running = false;
        thread.join();
    }

    /** CPU seconds the audio thread has spent so far. */
    [[nodiscard]] double cpuSeconds() const noexcept { return spent.load(); }
    /** The audio thread's id, once it runs. */
    [[nodiscard]] pid_t threadId() const noexcept { return tid.load(); }

private:
    void run()
    {
        tid = gettid();
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        int offset = 0;
        const double start = seconds (CLOCK_THREAD_CPUTIME_ID);
        while (running)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, signal, ch, offset, blockSize);
            offset = (offset + blockSize) % (signal.getNumSamples() - blockSize);
            instance.processBlock (block, midi);
            midi.clear();
            spent = seconds (CLOCK_THREAD_CPUTIME_ID) - start;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> signal, block;
    std::atomic<bool> running { true };
    std::atomic<double> spent { 0.0 };
    std::atomic<pid_t> tid { 0 };
    std::thread thread;
};

int measureMemory (const juce::File& module, int instances)
{
    std::vector<std::unique_ptr<vyrhost::PluginSession>> sessions;
    const double before = heapInUseMb();
    double afterFirst = before;

    for (int i = 0; i < instances; ++i)
    {
        juce::String error;
        auto session = vyrhost::PluginSession::load (module, error);
        if (session == nullptr)
        {
            std::cerr << module.getFullPathName() << ": " << error << std::endl;
            return 1;
        }

        // Prepared and run: whatever a playing instance allocates is held.
        auto& instance = session->getInstance();
        prepare (instance);
        juce::AudioBuffer<float> block (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < 100; ++b)
        {
            block.clear();
            instance.processBlock (block, midi);
        }
        sessions.push_back (std::move (session));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        if (i == 0)
            afterFirst = heapInUseMb();
    }

    const double afterAll = heapInUseMb();
    std::cout << std::fixed << std::setprecision (2) << module.getFileName() << ": heap in use with one instance +" << afterFirst - before
              << " MB (module and host included), with " << instances << " +" << afterAll - before << " MB; each further instance "
              << (instances > 1 ? (afterAll - afterFirst) / (instances - 1) : 0.0) << " MB" << std::endl;
    return 0;
}

struct Shares
{
    double processPercent = 0.0; ///< the process besides the audio thread, % of a core
    double audioPercent = 0.0;   ///< the audio thread
    double wakeUpsPerSecond = 0.0;        ///< every thread besides the audio thread
    double messageWakeUpsPerSecond = 0.0; ///< the message thread alone
};

/** Handles messages for duration seconds, blocking while there are none (as a host's event loop
    does), and returns what the process spent meanwhile. */
Shares measureWhileIdle (double duration, const PacedAudio* paced)
{
    const double wall0 = seconds (CLOCK_MONOTONIC), process0 = seconds (CLOCK_PROCESS_CPUTIME_ID);
    const double audio0 = paced != nullptr ? paced->cpuSeconds() : 0.0;
    const auto switches0 = contextSwitchesByThread();
    juce::Timer::callAfterDelay ((int) (duration * 1000.0), [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    const auto switches1 = contextSwitchesByThread();
    const double wall = seconds (CLOCK_MONOTONIC) - wall0;
    const double audioSpent = (paced != nullptr ? paced->cpuSeconds() : 0.0) - audio0;

    Shares shares { 100.0 * (seconds (CLOCK_PROCESS_CPUTIME_ID) - process0 - audioSpent) / wall, 100.0 * audioSpent / wall };

    for (const auto& [thread, count] : switches1)
    {
        if (paced != nullptr && thread == paced->threadId())
            continue;

        const auto it = switches0.find (thread);
        const auto woken = (double) (count - (it != switches0.end() ? it->second : 0)) / wall;
        shares.wakeUpsPerSecond += woken;

        if (thread == gettid())
            shares.messageWakeUpsPerSecond = woken;
    }

    return shares;
}

int measureEditor (const juce::File& module, double duration, const juce::String& audio, bool closed)
{
    juce::String error;
    auto session = vyrhost::PluginSession::load (module, error);
    if (session == nullptr)
    {
        std::cerr << module.getFullPathName() << ": " << error << std::endl;
        return 1;
    }

    prepare (session->getInstance());
    std::unique_ptr<PacedAudio> paced;
    if (audio != "none")
        paced = std::make_unique<PacedAudio> (session->getInstance(), audio == "silence");

    Shares shares;
    bool shown = true;
    if (closed)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
        shares = measureWhileIdle (duration, paced.get());
    }
    else
    {
        shown = vyrhost::showEditor (*session, 2000, [&] { shares = measureWhileIdle (duration, paced.get()); }, error);
    }
    paced.reset();

    if (! shown)
    {
        std::cerr << module.getFullPathName() << ": " << error << std::endl;
        return 1;
    }

    std::cout << std::fixed << std::setprecision (2) << module.getFileName() << ": editor " << (closed ? "closed" : "open") << ", audio "
              << audio << ": " << shares.processPercent << " % of a core besides the audio thread (audio thread " << shares.audioPercent
              << " %); wake-ups " << std::setprecision (0) << shares.wakeUpsPerSecond << "/s besides the audio thread, message thread "
              << shares.messageWakeUpsPerSecond << "/s" << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    vyrhost::installJuceXErrorHandlers();
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.size() < 2 || ! (args[0] == "memory" || args[0] == "editor"))
    {
        std::cerr << "usage: VyrEqFootprintBench memory FILE [--instances 8] | editor FILE [--seconds 10] [--audio none|silence|noise] [--closed]"
                  << std::endl;
        return 2;
    }

    const juce::File module (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
    if (args[0] == "memory")
        return measureMemory (module, std::max (2, optionValue (args, "--instances", "8").getIntValue()));
    return measureEditor (module, optionValue (args, "--seconds", "10").getDoubleValue(), optionValue (args, "--audio", "none"),
                          args.contains ("--closed"));
}
