#pragma once

#include "ProcessingMode.h"
#include "core/EqSetting.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/LinearPhaseDesign.h"
#include "engine/dsp/PartitionedConvolver.h"
#include "engine/dsp/VyrParametricEq.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The band stage in every processing mode: the zero-latency band chain, or the same curve as a
    linear-phase FIR matrix (LinearPhaseDesign) run by a partitioned convolution.

    A designer thread builds a linear-phase mode when it is first asked for (zero latency costs no
    memory and no time for them), then redesigns the filter of each mode in use at a control rate
    whenever what shapes the curve changed (an edit, a dynamic band's gain, a solo) and hands it
    over through a pool of preallocated filters; the convolution crossfades to it. Switching the mode runs the new
    mode beside the sounding one until its filter and history are complete, then crossfades the
    two, the band result and the dry signal alike (in a linear-phase mode the host channels carry
    the input delayed by the mode's latency, so that a bypass stays in time with the processed
    sound).

    Threads: construct, prepare() and destroy off the audio thread (prepare() stops and restarts the
    designer); process() and reset() on the audio thread, allocation- and lock-free; setMode() on any.
*/
class LinearPhaseStage final : private juce::Thread
{
public:
    /** bands: the first of count records, which must outlive the stage. */
    LinearPhaseStage (EqSetting* bands, int count);
    ~LinearPhaseStage() override;

    //==============================================================================
    /** Takes the rate and the largest block for every linear-phase mode, builds the requested one
        (the others are built by the designer when asked for) and starts the designer. Allocates. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** The mode to move to. Any thread. */
    void setMode (ProcessingMode::Mode mode) noexcept { requested.store (mode, std::memory_order_relaxed); }

    /** Rendering offline, the blocks wait for the designer: every change of the curve and every
        switch lands at the same sample however fast the host renders. Real time, the designer
        keeps its own pace. Any thread. */
    void setOffline (bool shouldWait) noexcept { offline.store (shouldWait, std::memory_order_relaxed); }

    /** Clears the convolutions' histories and the dry delays. */
    void reset() noexcept;

    /** The bands on n samples: workLeft and workRight in place through the sounding mode (chain is
        the zero-latency chain); the host channels (equal pointers for mono) are delayed in place as
        the sounding mode delays the bands. Zero latency leaves the host channels alone and runs
        the chain exactly as without this stage. Before prepare() every mode sounds as zero latency. */
    void process (float* workLeft, float* workRight, float* hostLeft, float* hostRight, int n,
                  VyrParametricEq<EqFilterAdvanced>& chain) noexcept;

    /** A block whose bands do not run (a restore rewrites them): the host channels (equal pointers
        for mono) only delayed as the sounding mode delays them, so that a bypassed output keeps the
        latency the host counts on. Zero latency leaves them alone. Audio thread. */
    void delayOnly (float* hostLeft, float* hostRight, int n) noexcept;

    /** Time of the crossfade between two modes. */
    static constexpr double modeFadeSeconds = 0.02;
    /** Time of the crossfade to a newly designed filter; also the designer's period. */
    static constexpr double filterFadeSeconds = 0.01;

private:
    static constexpr int numSlots = 4;

    /** One linear-phase mode: its convolution, its filter pool, its dry delay and its designer. */
    struct Mode
    {
        explicit Mode (int count) : design (count) {}

        PartitionedConvolver convolver;
        std::array<PartitionedConvolver::Filter, numSlots> slots;
        std::unique_ptr<FftwComplexFft> partitionFft; ///< the designer's, for the filter spectra
        LinearPhaseDesign design;
        int latency = 0;

        std::array<std::vector<float>, 2> delay; ///< the dry delay line, latency samples per channel
        int delayPosition = 0;

        // Slot hand-over: the designer publishes, the audio thread takes and returns.
        std::atomic<int> published { -1 };
        juce::AbstractFifo returnedFifo { 8 };
        std::array<int, 8> returned {};
        std::vector<int> freeSlots; ///< the designer's
        bool designPending = true;  ///< the designer's: the last change is not yet published
    };

    void run() override;
    /** Designer: builds mode m for the prepared rate and publishes it with its first filter. */
    void build (ProcessingMode::Mode m);
    /** Designer: a new filter for the mode when its curve changed and a slot is free. */
    void designFor (Mode& mode);

    /** Audio thread: the built mode m; null for zero latency or a mode not built yet. */
    [[nodiscard]] Mode* modeFor (ProcessingMode::Mode m) noexcept { return built[(size_t) m].load (std::memory_order_acquire); }
    /** The host channels through the mode's dry delay. */
    static void delay (Mode& mode, float* hostLeft, float* hostRight, int n) noexcept;
    /** Audio thread: returns a faded-out filter, takes a published one when none is fading. */
    void exchangeFilters (Mode& mode) noexcept;
    /** The mode m on the work and host channels (zero latency: the chain, host untouched). */
    void runMode (ProcessingMode::Mode m, float* workLeft, float* workRight, float* hostLeft, float* hostRight, int n,
                  VyrParametricEq<EqFilterAdvanced>& chain) noexcept;
    /** Offline: lets the designer take the bands as they stand now, and waits for it. */
    void waitForDesigner() noexcept;
    /** Starts moving to target; zero latency starts at once (startTarget). */
    void beginSwitch (ProcessingMode::Mode target, VyrParametricEq<EqFilterAdvanced>& chain) noexcept;
    /** Once the target is built: clears what it will run on and sets how long it runs unheard.
        Whether the target runs. */
    bool startTarget() noexcept;

    //==============================================================================
    EqSetting* bands; ///< not owned
    int count;
    std::array<std::unique_ptr<Mode>, ProcessingMode::numModes> modes; ///< the designer's; [0] (zero latency) unused
    std::array<std::atomic<Mode*>, ProcessingMode::numModes> built {}; ///< published once complete
    double sampleRate = 0.0;
    int maximumBlockSize = 1;
    bool prepared = false;

    std::atomic<ProcessingMode::Mode> requested { ProcessingMode::zeroLatency };
    /** The modes the designer keeps up: the sounding and the target (a bit per mode). */
    std::atomic<int> modesInUse { 0 };
    std::atomic<bool> offline { false };
    /** The designer's rounds so far: an offline block waits for a whole round after it began. */
    std::atomic<juce::uint32> designRounds { 0 };

    // Audio thread.
    ProcessingMode::Mode sounding = ProcessingMode::zeroLatency;
    ProcessingMode::Mode target = ProcessingMode::zeroLatency;
    int warmupLeft = 0;  ///< samples the target still runs unheard
    bool targetStarted = false; ///< the target mode was built and cleared for the switch
    int fadeDone = -1;   ///< samples of the mode crossfade so far; -1 when none is under way
    int fadeLength = 1;
    std::vector<float> targetLeft, targetRight, targetDryLeft, targetDryRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearPhaseStage)
};
