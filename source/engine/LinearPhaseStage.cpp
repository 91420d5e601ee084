/*
 * Runs the equalizer's bands either through the minimum-phase chain (zero latency) or through a
 * partitioned convolver per linear-phase mode, and crossfades between modes when another is
 * requested. A designer thread, run(), builds each linear-phase mode the first time it is in use
 * and redesigns its impulse response from the band records, publishing finished filter slots
 * through an atomic index. The audio thread, in process(), picks up published slots, hands retired
 * ones back through a FIFO, and delays the dry signal to match the mode's latency. The two threads
 * agree on which modes are wanted only through modesInUse, which process() updates every block.
 */
#include "LinearPhaseStage.h"

#include "engine/dsp/SwitchFade.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
// One bit per mode, so the sounding and target modes fit in one mask; mode 2, for example, gives 1
// << 2 = 4.
constexpr int bitOf (ProcessingMode::Mode m) noexcept
{
    return 1 << (int) m;
}
} // namespace

//==============================================================================
LinearPhaseStage::LinearPhaseStage (EqSetting* records, int numBands)
    : juce::Thread ("VYR-EQ linear phase"), bands (records), count (numBands)
{
}

LinearPhaseStage::~LinearPhaseStage()
{
    stopThread (10000);
}

//==============================================================================
void LinearPhaseStage::prepare (double fs, int blockSize)
{
    // The designer must be stopped before the modes are freed and rebuilt; it is started again at
    // the end.
    stopThread (10000);
    prepared = false;
    sampleRate = fs;
    maximumBlockSize = std::max (blockSize, 1);

    // Built again for this rate when asked for.
    for (auto& mode : built)
        mode.store (nullptr);
    // The atomic pointers are cleared before the modes they point to are freed.
    for (auto& mode : modes)
        mode.reset();

    for (auto* buffer : { &targetLeft, &targetRight, &targetDryLeft, &targetDryRight })
        buffer->assign ((size_t) maximumBlockSize, 0.0f);

    // Rounded to samples and never 0, because the crossfade divides by it.
    fadeLength = std::max (1, juce::roundToInt (modeFadeSeconds * fs));
    fadeDone = -1;
    warmupLeft = 0;
    targetStarted = false;

    // The sound starts anew: the requested mode sounds from the first block, its filter in place.
    sounding = target = requested.load (std::memory_order_relaxed);

    // Built here rather than by the designer, so a linear-phase mode has its filter installed
    // before the first block and needs no warm-up.
    if (sounding != ProcessingMode::zeroLatency)
    {
        build (sounding);
        exchangeFilters (*modeFor (sounding));
    }

    // Set before the thread starts, so its first round designs for the sounding mode.
    modesInUse.store (bitOf (sounding));
    prepared = true;
    startThread();
}

void LinearPhaseStage::build (ProcessingMode::Mode m)
{
    auto mode = std::make_unique<Mode> (count);
    const auto half = ProcessingMode::halfFilterLength (m, sampleRate);
    const auto partition = ProcessingMode::partitionSize (m, sampleRate);
    // Rounds up, so the partitions hold all 2 * half + 1 taps; with half = 1000 and partition =
    // 512, (2001 + 511) / 512 = 4.
    const auto partitions = (2 * half + 1 + partition - 1) / partition;

    mode->convolver.prepare (partition, partitions, juce::roundToInt (filterFadeSeconds * sampleRate / partition));
    for (auto& slot : mode->slots)
        slot.resize (partition, partitions);

    mode->partitionFft = std::make_unique<FftwComplexFft> (2 * partition);
    mode->design.prepare (sampleRate, half);
    mode->latency = ProcessingMode::latencySamples (m, sampleRate);
    jassert (mode->latency == half + partition);

    for (auto& channel : mode->delay)
        channel.assign ((size_t) mode->latency, 0.0f);

    // Each slot index starts out free; the audio thread hands retired slots back through
    // returnedFifo.
    mode->freeSlots.reserve (numSlots);
    for (int slot = numSlots; --slot >= 0;)
        mode->freeSlots.push_back (slot);

    designFor (*mode);
    modes[(size_t) m] = std::move (mode);
    // The release store publishes the finished mode, which the acquire loads on the audio thread
    // then see complete.
    built[(size_t) m].store (modes[(size_t) m].get(), std::memory_order_release);
}

void LinearPhaseStage::reset() noexcept
{
    for (auto& slot : built)
    {
        auto* mode = slot.load (std::memory_order_acquire);
        if (mode == nullptr)
            continue;

        mode->convolver.reset();
        for (auto& channel : mode->delay)
            std::fill (channel.begin(), channel.end(), 0.0f);
    }
}

//==============================================================================
void LinearPhaseStage::process (float* workLeft, float* workRight, float* hostLeft, float* hostRight, int n,
                                VyrParametricEq<EqFilterAdvanced>& chain) noexcept
{
    // Before prepare() no buffers or modes exist, so the chain filters the block directly.
    if (! prepared)
    {
        chain.processBuffer (workLeft, workRight, n);
        return;
    }

    // A mode crossfade runs to its end before the next switch begins.
    if (const auto wanted = requested.load (std::memory_order_relaxed); fadeDone < 0 && wanted != target)
        beginSwitch (wanted, chain);

    const auto inUse = bitOf (sounding) | bitOf (target);
    modesInUse.store (inUse, std::memory_order_relaxed);

    // Offline, every block waits for two design rounds, so a band change is heard in the same
    // block however fast the host renders.
    if (inUse != bitOf (ProcessingMode::zeroLatency) && offline.load (std::memory_order_relaxed))
        waitForDesigner();

    // The chain's filters are the ones that take each band's changes (and the dynamic bands'
    // detectors wait for them to): while it is not heard it still runs, on one silent sample a
    // block, and it starts from a clear state when it is heard again.
    if (sounding != ProcessingMode::zeroLatency && target != ProcessingMode::zeroLatency)
    {
        float silentLeft = 0.0f, silentRight = 0.0f;
        chain.processBuffer (&silentLeft, &silentRight, 1);
    }

    // Without a switch, or while the target mode has not yet been built, only the sounding mode
    // runs.
    if (target == sounding || ! startTarget())
    {
        runMode (sounding, workLeft, workRight, hostLeft, hostRight, n, chain);
        return;
    }

    // The target gets copies of the unprocessed input, because running the sounding mode
    // overwrites the buffers in place.
    const auto mono = hostLeft == hostRight;
    std::copy (workLeft, workLeft + n, targetLeft.begin());
    std::copy (workRight, workRight + n, targetRight.begin());
    std::copy (hostLeft, hostLeft + n, targetDryLeft.begin());
    if (! mono)
        std::copy (hostRight, hostRight + n, targetDryRight.begin());

    runMode (sounding, workLeft, workRight, hostLeft, hostRight, n, chain);
    runMode (target, targetLeft.data(), targetRight.data(), targetDryLeft.data(), mono ? targetDryLeft.data() : targetDryRight.data(), n, chain);

    if (fadeDone < 0)
    {
        // Unheard until its filter is in place and has the whole of its history.
        if (auto* mode = modeFor (target); mode != nullptr && ! mode->convolver.hasFilter())
            return;

        // The target runs unheard until its warm-up has passed; then the crossfade starts at 0.
        warmupLeft -= n;
        if (warmupLeft > 0)
            return;

        fadeDone = 0;
    }

    const auto mix = [] (float from, float to, float amount) { return from + amount * (to - from); };

    for (int j = 0; j < n; ++j)
    {
        // The fade position counts across blocks: with fadeLength 480 and blocks of 256, the first
        // block rises to 256/480, and the second reaches 1 at sample 224 and holds it there.
        const auto p = std::min (1.0f, (float) (fadeDone + j + 1) / (float) fadeLength);
        const auto amount = SwitchFade::shape (p);
        workLeft[j] = mix (workLeft[j], targetLeft[(size_t) j], amount);
        workRight[j] = mix (workRight[j], targetRight[(size_t) j], amount);
        hostLeft[j] = mix (hostLeft[j], targetDryLeft[(size_t) j], amount);
        if (! mono)
            hostRight[j] = mix (hostRight[j], targetDryRight[(size_t) j], amount);
    }

    fadeDone += n;

    // From here on the target is the sounding mode, and a new request can begin another switch.
    if (fadeDone >= fadeLength)
    {
        sounding = target;
        fadeDone = -1;
    }
}

void LinearPhaseStage::waitForDesigner() noexcept
{
    // The round under way may have read the bands before this block: the next one has not.
    const auto started = designRounds.load();
    // Loops only while the thread runs, so an exit cannot leave the audio thread spinning;
    // notify() cuts short the designer's wait.
    while (designRounds.load() - started < 2 && isThreadRunning())
    {
        notify();
        std::this_thread::yield();
    }
}

void LinearPhaseStage::beginSwitch (ProcessingMode::Mode next, VyrParametricEq<EqFilterAdvanced>& chain) noexcept
{
    target = next;
    warmupLeft = 0;
    targetStarted = false;

    // A linear-phase target is started later by startTarget(), once the designer has built it. A
    // request that returns to the sounding mode before its fade cancels the switch.
    if (target == sounding || target != ProcessingMode::zeroLatency)
        return;

    // Back to the chain: its filters start from a clear state and settle before they are heard.
    chain.reset();
    warmupLeft = fadeLength;
    targetStarted = true;
}

bool LinearPhaseStage::startTarget() noexcept
{
    if (targetStarted)
        return true;

    // The designer builds a mode the first time it is asked for; until then the sounding mode
    // goes on alone.
    auto* mode = modeFor (target);

    if (mode == nullptr)
        return false;

    mode->convolver.reset();
    for (auto& channel : mode->delay)
        std::fill (channel.begin(), channel.end(), 0.0f);
    // The warm-up is the filter length plus one partition, long enough for the convolver's history
    // to fill.
    warmupLeft = mode->design.getLength() + mode->convolver.getPartitionSize();
    targetStarted = true;
    return true;
}

void LinearPhaseStage::runMode (ProcessingMode::Mode m, float* workLeft, float* workRight, float* hostLeft, float* hostRight, int n,
                                VyrParametricEq<EqFilterAdvanced>& chain) noexcept
{
    auto* mode = modeFor (m);

    // Zero latency, and any mode not yet built, falls back to the chain.
    if (mode == nullptr)
    {
        chain.processBuffer (workLeft, workRight, n);
        return;
    }

    // Runs before every block, so the convolver picks up the newest published filter.
    exchangeFilters (*mode);
    mode->convolver.process (workLeft, workRight, n);

    // The dry signal as late as the filtered one.
    delay (*mode, hostLeft, hostRight, n);
}

void LinearPhaseStage::delay (Mode& mode, float* hostLeft, float* hostRight, int n) noexcept
{
    const auto length = mode.latency;
    auto& delayLeft = mode.delay[0];
    auto& delayRight = mode.delay[1];
    auto position = mode.delayPosition;
    const auto mono = hostLeft == hostRight;

    while (n > 0)
    {
        // Up to the end of the line: what went in latency samples ago comes out.
        const auto count = std::min (n, length - position);
        // Swapping puts the new input into the line and takes out what was stored latency samples
        // ago. With latency 1512, position 1500 and n = 256, it moves 12 samples, wraps to 0, then
        // moves 244.
        std::swap_ranges (hostLeft, hostLeft + count, delayLeft.begin() + position);
        if (! mono)
            std::swap_ranges (hostRight, hostRight + count, delayRight.begin() + position);

        hostLeft += count;
        hostRight += count;
        n -= count;

        if ((position += count) == length)
            position = 0;
    }

    mode.delayPosition = position;
}

void LinearPhaseStage::delayOnly (float* hostLeft, float* hostRight, int n) noexcept
{
    // Keeps the dry path as late as the sounding linear-phase mode; in zero latency it does
    // nothing.
    if (auto* mode = prepared ? modeFor (sounding) : nullptr)
        delay (*mode, hostLeft, hostRight, n);
}

void LinearPhaseStage::exchangeFilters (Mode& mode) noexcept
{
    if (const auto* retired = mode.convolver.takeRetired())
    {
        // The slot's index comes from its address in the slots array; the designer reuses it once
        // it reads the FIFO.
        const auto slot = (int) (retired - mode.slots.data());
        const auto scope = mode.returnedFifo.write (1);

        if (scope.blockSize1 > 0)
            mode.returned[(size_t) scope.startIndex1] = slot;
        else
            jassertfalse; // more slots than the queue holds: cannot happen
    }

    // A new filter is offered only once the convolver's current fade between filters has ended;
    // until then the published slot stays waiting.
    if (mode.convolver.isCrossfading())
        return;

    // Exchanging with -1 takes ownership of the published slot, so no slot is offered twice.
    if (const auto slot = mode.published.exchange (-1); slot >= 0)
        mode.convolver.offer (&mode.slots[(size_t) slot]);
}

//==============================================================================
void LinearPhaseStage::run()
{
    const auto periodMs = juce::roundToInt (filterFadeSeconds * 1000.0);

    while (! threadShouldExit())
    {
        const auto inUse = modesInUse.load (std::memory_order_relaxed);

        // Only the linear-phase modes need a designer; zero latency has no mode object.
        for (int m = ProcessingMode::linearPhaseLow; m < ProcessingMode::numModes; ++m)
        {
            if ((inUse & (1 << m)) == 0)
                continue;

            if (modes[(size_t) m] == nullptr)
                build (static_cast<ProcessingMode::Mode> (m));
            else
                designFor (*modes[(size_t) m]);
        }

        // Counted after each full pass, which is what waitForDesigner() measures.
        ++designRounds;

        // Idle in zero latency: only a switch to a linear-phase mode needs an answer, and that
        // crossfades anyway.
        wait (inUse == bitOf (ProcessingMode::zeroLatency) ? 5 * periodMs : periodMs);
    }
}

void LinearPhaseStage::designFor (Mode& mode)
{
    {
        // Retired slots come back first, so a design can use them in this round.
        const auto scope = mode.returnedFifo.read (mode.returnedFifo.getNumReady());
        scope.forEach ([&mode] (int index) { mode.freeSlots.push_back (mode.returned[(size_t) index]); });
    }

    // takeBands() is called first, so it runs on every round even while a design is still pending.
    // A pending design carries over until a slot is free.
    mode.designPending = mode.design.takeBands (bands) || mode.designPending;

    if (! mode.designPending || mode.freeSlots.empty())
        return;

    auto& design = mode.design;
    design.design();

    const auto slot = mode.freeSlots.back();
    mode.freeSlots.pop_back();

    const auto cross = design.hasCrossPaths();
    mode.slots[(size_t) slot].set (*mode.partitionFft,
                                   design.getResponse (LinearPhaseDesign::leftToLeft),
                                   cross ? design.getResponse (LinearPhaseDesign::rightToLeft) : nullptr,
                                   cross ? design.getResponse (LinearPhaseDesign::leftToRight) : nullptr,
                                   design.getResponse (LinearPhaseDesign::rightToRight),
                                   design.getLength());

    // If the audio thread has not yet taken the previously published slot, that slot is replaced
    // and goes straight back to the free list.
    if (const auto unused = mode.published.exchange (slot); unused >= 0)
        mode.freeSlots.push_back (unused);

    mode.designPending = false;
}
