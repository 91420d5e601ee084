#include "EqEngine.h"

#include "core/Params.h"
#include "core/VyrEqStateHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int maxBandRecords = 32;

/** The level parameters are 0..1 with 0.5 at unity; squaring gives 0 .. +12 dB. */
float levelToGain (float v) noexcept
{
    return (2.0f * v) * (2.0f * v);
}

/** No sample is a NaN or an infinity: none has every exponent bit set. An integer test, which the
    compiler vectorises (a floating-point test would go sample by sample). */
bool allFinite (const float* samples, int n) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    std::uint32_t nonFinite = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        nonFinite |= (std::uint32_t) ((bits & exponentBits) == exponentBits);
    }
    return nonFinite == 0;
}
} // namespace

//==============================================================================
EqEngine::EqEngine (Params& p)
    : params (p)
{
    eqSettings.ensureStorageAllocated (maxBandRecords);

    for (int i = 0; i < numBands; ++i)
        eqSettings.add (EqSetting());

    stateHandler = std::make_unique<VyrEqStateHandler> (params, eqSettings.getRawDataPointer(), numBands);
    analyzers = std::make_unique<AnalyzerSet>();
    bandChain = std::make_unique<VyrParametricEq<EqFilterAdvanced>> (eqSettings.getRawDataPointer(), numBands);
    bandStage = std::make_unique<LinearPhaseStage> (eqSettings.getRawDataPointer(), numBands);
    solo = std::make_unique<EqSoloProcessor> (eqSettings.getRawDataPointer(), numBands);
    dynamics = std::make_unique<EqDynamicProcessor> (eqSettings.getRawDataPointer(), numBands);

    // The band filters allocate their gain tables at their first rate; later rates reuse them.
    setSampleRate (1000.0f);

    for (juce::HashMap<juce::String, juce::RangedAudioParameter*>::Iterator it (params.parameterMap); it.next();)
    {
        const auto id = it.getKey();
        params.treeState.addParameterListener (id, this);
        parameterChanged (id, it.getValue()->convertFrom0to1 (it.getValue()->getValue()));
    }
}

EqEngine::~EqEngine()
{
    for (juce::HashMap<juce::String, juce::RangedAudioParameter*>::Iterator it (params.parameterMap); it.next();)
        params.treeState.removeParameterListener (it.getKey(), this);
}

//==============================================================================
void EqEngine::setSampleRate (float fs)
{
    jassert (fs > 0.0f);
    sampleRate = fs;

    for (auto& meter : outputPeaks)
        meter.setSampleRate (fs);

    for (auto& meter : midSidePeaks)
        meter.setSampleRate (fs);

    analyzers->setSampleRate (fs);

    for (auto* ramp : { &volumeRamp, &midRamp, &sideRamp, &panRamp })
        ramp->setSampleRate (fs);

    processedFade.setSampleRate (fs);
    inversionFade.setSampleRate (fs);
    soundStartsAnew = true;

    lufs.setSampleRate (fs);
    fade.setSampleRate (fs);
    bandChain->setSampleRate (fs);
    solo->setSampleRate (fs);
    dynamics->setSampleRate (fs);
}

void EqEngine::prepare (int maximumBlockSize, double expectedSampleRate)
{
    jassert (maximumBlockSize > 0 && expectedSampleRate > 100.0);
    const auto size = static_cast<size_t> (std::max (maximumBlockSize, 1));

    for (auto* buffer : { &workLeft, &workRight, &dryLeft, &dryRight })
        buffer->assign (size, 0.0f);

    for (auto& signal : midSideMeterSignals)
        signal.assign (size, 0.0f);

    bandChain->prepare (maximumBlockSize);

    // The gain buffers are reallocated: every band filter is handed its band's buffer again.
    dynamics->prepare (maximumBlockSize, std::max (static_cast<float> (expectedSampleRate), sampleRate));
    std::array<float*, numBands> gainBuffers {};
    for (int i = 0; i < numBands; ++i)
        gainBuffers[(size_t) i] = dynamics->getBand (i).getGainBuffer();
    bandChain->setGainBuffers (gainBuffers.data());

    // The loudness windows only grow; sizing them here for the coming rate keeps the rate change at
    // the next block free of allocation. The current rate is restored at once.
    if (static_cast<float> (expectedSampleRate) > sampleRate)
        lufs.setSampleRate (static_cast<float> (expectedSampleRate));

    lufs.setSampleRate (sampleRate);

    bandStage->prepare (expectedSampleRate, maximumBlockSize);
}

void EqEngine::reset() noexcept
{
    for (auto& meter : outputPeaks)
        meter.reset();
    bandChain->reset();
    bandStage->reset();
    solo->reset();
    fade.noteFreshStart();
}

//==============================================================================
void EqEngine::process (float* left, float* right, float* sideChainLeft, float* sideChainRight, int numSamples) noexcept
{
    const auto capacity = getMaximumBlockSize();
    jassert (capacity > 0);

    if (capacity == 0)
        return;

    const auto mono = left == right;
    const auto offsetOf = [] (float* channel, int offset) { return channel != nullptr ? channel + offset : nullptr; };

    for (int offset = 0; offset < numSamples; offset += capacity)
    {
        const auto length = std::min (capacity, numSamples - offset);
        auto* pieceLeft = left + offset;
        processPiece (pieceLeft,
                      mono ? pieceLeft : right + offset,
                      offsetOf (sideChainLeft, offset),
                      offsetOf (sideChainRight, offset),
                      length);
    }
}

void EqEngine::processPiece (float* left, float* right, float* sideChainLeft, float* sideChainRight, int n) noexcept
{
    // Only the analyser reads the dry signal, and only while the editor shows the spectrum.
    const auto show = editorShowing.load (std::memory_order_relaxed);
    const auto analysing = show && showSpectrum.load (std::memory_order_relaxed);

    // At a new rate the output starts at full level, or fades in from silence if filters still hold
    // the old rate's states. The levels, the balance, the bypass and the polarity start where their
    // parameters stand by then: a start that glided up, began lopsided or with a switch
    // crossfading would be heard as such.
    if (soundStartsAnew)
    {
        const auto midSide = midSideMode.load (std::memory_order_relaxed);
        panRamp.current = midSide ? 0.5f : panPosition.load (std::memory_order_relaxed);
        midRamp.current = midSide ? midGain.load (std::memory_order_relaxed) : 1.0f;
        sideRamp.current = midSide ? sideGain.load (std::memory_order_relaxed) : 1.0f;
        volumeRamp.current = volumeGain.load (std::memory_order_relaxed);
        processedFade.snapTo (! bypassed.load (std::memory_order_relaxed) && ! hostBypassed);
        inversionFade.snapTo (polarity.load (std::memory_order_relaxed) < 0.0f);
        soundStartsAnew = false;
    }

    std::copy (left, left + n, workLeft.begin());
    std::copy (right, right + n, workRight.begin());

    // The dynamic-band detectors, the bands and the solo audition run here, in that order, on the
    // working copies; not while a restore rewrites the bands (the output is muted then). In a
    // linear-phase mode the bands also delay the host channels, which the bypass crossfades to.
    if (! fade.isHeld())
    {
        dynamics->processBuffer (workLeft.data(), workRight.data(), sideChainLeft, sideChainRight, n);
        bandStage->process (workLeft.data(), workRight.data(), left, right, n, *bandChain);
        solo->processBuffer (workLeft.data(), workRight.data(), n);
    }
    else
    {
        // The muted processed output can wait; a bypassed output cannot jump ahead in time.
        bandStage->delayOnly (left, right, n);
    }

    // The dry signal for the analyser as the stage left the host channels: in a linear-phase mode
    // as late as the processed one, so that the two spectra show the same moment.
    if (analysing)
    {
        std::copy (left, left + n, dryLeft.begin());
        std::copy (right, right + n, dryRight.begin());
    }

    // A NaN or an infinity from upstream (or a filter overflowing on a huge input) would stay in the
    // filters' states for good: a block that carried one leaves them cleared, so the output is finite
    // again from the next finite block on. The dynamic bands' detectors look after themselves.
    if (! allFinite (workLeft.data(), n) || ! allFinite (workRight.data(), n))
    {
        bandChain->reset();
        bandStage->reset();
        solo->reset();
    }

    if (left != right)
        processStereoStage (n);

    // Bypassed once its crossfade is over, the host channels keep the input bit for bit (in a
    // linear-phase mode delayed by its latency); a fade runs out unheard meanwhile, so that the
    // output comes back at full level.
    const auto processed = ! bypassed.load (std::memory_order_relaxed) && ! hostBypassed;
    if (processed || ! processedFade.isSettledAt (false))
        writeOutput (left, right, n, processed);
    else
        fade.skip (n);
    fade.noteSound();

    analyzers->getAnalyzer().pushBlock ({ dryLeft.data(), dryRight.data(), sideChainLeft, sideChainRight, left, right },
                                        n,
                                        analysing);
    lufs.processBlock (left, right, n, show);
    outputPeaks[0].processBlock (left, n, show);
    outputPeaks[1].processBlock (right, n, show);

    for (size_t i = 0; i < midSideMeterSignals.size(); ++i)
        midSidePeaks[i].processBlock (midSideMeterSignals[i].data(), n, show);
}

void EqEngine::processStereoStage (int n) noexcept
{
    auto* l = workLeft.data();
    auto* r = workRight.data();

    // Outside mid/side mode the mid and side gains stand at unity, where the mid/side matrix gives
    // back L and R: switching the mode glides those gains rather than jumping, and the balance
    // glides between the centre (mid/side) and its own position.
    const auto midSide = midSideMode.load (std::memory_order_relaxed);
    const auto midTarget = midSide ? midGain.load (std::memory_order_relaxed) : 1.0f;
    const auto sideTarget = midSide ? sideGain.load (std::memory_order_relaxed) : 1.0f;
    const auto panTarget = midSide ? 0.5f : panPosition.load (std::memory_order_relaxed);

    if (midSide || midRamp.current != 1.0f || sideRamp.current != 1.0f)
    {
        auto* meter0 = midSideMeterSignals[0].data();
        auto* meter1 = midSideMeterSignals[1].data();
        auto* meter2 = midSideMeterSignals[2].data();

        for (int j = 0; j < n; ++j)
        {
            const auto m = midRamp.stepToward (midTarget) * (l[j] + r[j]);
            const auto s = sideRamp.stepToward (sideTarget) * (l[j] - r[j]);
            l[j] = (s + m) * 0.5f;
            r[j] = (m - s) * 0.5f;

            meter0[j] = l[j] * s;
            meter1[j] = m;
            meter2[j] = s * r[j];

            applyBalance (l[j], r[j], panRamp.stepToward (panTarget));
        }

        return;
    }

    // A settled centre leaves both channels as they are.
    if (panRamp.current == panTarget && std::abs (2.0f * panTarget - 1.0f) < 1.0e-6f)
        return;

    for (int j = 0; j < n; ++j)
        applyBalance (l[j], r[j], panRamp.stepToward (panTarget));
}

void EqEngine::applyBalance (float& left, float& right, float position) noexcept
{
    auto t = 2.0f * position - 1.0f;

    if (std::abs (t) < 1.0e-6f)
        t = 0.0f;

    if (t > 0.0f)
        left *= 1.0f - t;
    else if (t < 0.0f)
        right *= 1.0f + t;
}

void EqEngine::writeOutput (float* left, float* right, int n, bool processed) noexcept
{
    const auto volumeTarget = volumeGain.load (std::memory_order_relaxed);
    const auto sign = polarity.load (std::memory_order_relaxed);
    const auto inverted = sign < 0.0f;

    // A mono track's one channel is its left: the left working sample is its output, so that a band
    // on the left channel acts on it.
    const auto mono = left == right;

    // Settled volume and switches and no fade: the same products with constant factors (the fade's
    // gain of 1 changes none), which vectorise. A fade triggered during this block starts with the
    // next one.
    if (volumeRamp.current == volumeTarget && fade.isIdle() && inversionFade.isSettledAt (inverted) && processed
        && processedFade.isSettledAt (true))
    {
        const auto g = volumeTarget;
        if (mono)
        {
            for (int j = 0; j < n; ++j)
                left[j] = workLeft[(size_t) j] * g * sign;
            return;
        }

        for (int j = 0; j < n; ++j)
        {
            left[j] = workLeft[(size_t) j] * g * sign;
            right[j] = g * workRight[(size_t) j] * sign;
        }
        return;
    }

    // The input the host channels hold, crossfaded with the result while the bypass switches; either
    // end is exact.
    const auto mix = [] (float input, float result, float amount) { return amount == 1.0f ? result : input + amount * (result - input); };

    for (int j = 0; j < n; ++j)
    {
        // Crossfading to the bypass, the volume holds as it will while bypassed.
        const auto g = processed ? volumeRamp.stepToward (volumeTarget) : volumeRamp.current;
        const auto fadeGain = fade.nextGain();
        // The polarity turns over through silence; settled, this is exactly +1 or -1.
        const auto s = 1.0f - 2.0f * inversionFade.nextAmount (inverted);
        const auto amount = processedFade.nextAmount (processed);

        left[j] = mix (left[j], workLeft[(size_t) j] * g * s * fadeGain, amount);
        if (! mono)
            right[j] = mix (right[j], g * workRight[(size_t) j] * s * fadeGain, amount);
    }
}

//==============================================================================
void EqEngine::parameterChanged (const juce::String& id, float v)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    parameterChanges.fetch_add (1, relaxed);

    if (id == params.paramBypass)
    {
        bypassed.store (v > 0.5f, relaxed);
        analyzers->getAnalyzer().clear();
    }
    else if (id == params.paramVolume)
    {
        volumeGain.store (levelToGain (v), relaxed);
    }
    else if (id == params.paramPhase)
    {
        polarity.store (v >= 0.5f ? -1.0f : 1.0f, relaxed);
    }
    else if (id == params.paramMiddleSideVolumeEnabled)
    {
        midSideMode.store (v >= 0.5f, relaxed);
    }
    else if (id == params.paramMiddleVolume)
    {
        midGain.store (levelToGain (v), relaxed);
    }
    else if (id == params.paramSideVolume)
    {
        sideGain.store (levelToGain (v), relaxed);
    }
    else if (id == params.paramPan)
    {
        panPosition.store (v, relaxed);
    }
    else if (id == params.paramGainScale)
    {
        for (auto& setting : eqSettings)
            setting.setGainScale (2.0f * v);
    }
    else if (id == params.paramShowSpectrum)
    {
        showSpectrum.store (v >= 0.5f, relaxed);
    }
    else if (id == params.paramProcessing)
    {
        bandStage->setMode (params.processingMode());
    }

    updateMidiLearnState (id, v);
}

void EqEngine::updateMidiLearnState (const juce::String& id, float v)
{
    auto& midiMap = params.midiMap;

    if (id != params.paramMidiLearn)
        midiMap.setLearnTarget (id);

    if (id == params.paramMidiEditSelected)
    {
        params.editSelected.store (v >= 0.5f);
    }
    else if (id == params.paramMidiLearn)
    {
        midiMap.learnEnabled.store (v >= 0.5f);
    }
    else if (id == params.paramMidiClear)
    {
        // Each press, a rise past the switch point, clears once. The switch keeps the value it was
        // given, so a host reads back and saves what it set.
        const auto on = v >= 0.5f;

        if (! midiMap.clearSwitchOn.exchange (on) && on)
            midiMap.clear();
    }
    else if (id == params.paramMidiLock)
    {
        midiMap.lockEnabled.store (v >= 0.5f);
    }
}
