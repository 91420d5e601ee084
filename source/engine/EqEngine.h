#pragma once

#include "LinearPhaseStage.h"
#include "LinearRamp.h"
#include "VyrFadeOutAndIn.h"
#include "core/EqSetting.h"
#include "engine/dsp/AnalyzerSet.h"
#include "engine/dsp/EqDynamicProcessor.h"
#include "engine/dsp/EqFilterAdvanced.h"
#include "engine/dsp/EqSoloProcessor.h"
#include "engine/dsp/PeakMeter.h"
#include "engine/dsp/SwitchFade.h"
#include "engine/dsp/VyrLufs.h"
#include "engine/dsp/VyrParametricEq.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class Params;
class VyrEqStateHandler;

/** The equalizer as the processor sees it: the band records, the output stages and the meters,
    driven by the global host parameters.

    Threading: construct and destroy on the host's creating thread; setSampleRate(), prepare(),
    reset() and process() on the audio thread; the parameter listener on whichever thread changed a
    parameter (it only writes atomics); triggerFade(), beginRestore() and endRestore() on any thread.
*/
class EqEngine final : private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Builds the bands and the meters, takes a provisional rate of 1000 Hz and then takes over the
        current value of every parameter of params, which must outlive the engine. */
    explicit EqEngine (Params& params);
    ~EqEngine() override;

    //==============================================================================
    /** New sample rate in Hz (> 100): the ramps start where their targets stand, and the output
        fades in from silence if anything sounded since the last reset. May allocate
        only when fs is above every rate given to prepare(). Audio thread. */
    void setSampleRate (float fs);

    /** Sizes every working buffer for blocks of up to maximumBlockSize samples (> 0) and the
        loudness windows for the larger of expectedSampleRate (Hz, > 100) and the current rate, so
        that neither process() nor a following setSampleRate() at such a rate allocates. The
        linear-phase modes are sized for expectedSampleRate, whose latencies ProcessingMode gives. */
    void prepare (int maximumBlockSize, double expectedSampleRate);

    /** Clears the filter states and the output peaks; the ramps, the fade and the other meters keep
        their values. */
    void reset() noexcept;

    /** The host bypasses the plug-in (a format's own bypass): the output crossfades to the input as
        with the "bypass" parameter (in a linear-phase mode to the input delayed by the latency the
        host was told), while the bands keep running. Audio thread, before process(). */
    void setHostBypassed (bool shouldBeBypassed) noexcept { hostBypassed = shouldBeBypassed; }

    /** Processes numSamples samples in place. left == right means mono; the side-chain pointers may
        be null. Blocks longer than the prepared size are processed in pieces; before prepare()
        nothing is processed. Audio thread, allocation-free. */
    void process (float* left, float* right, float* sideChainLeft, float* sideChainRight, int numSamples) noexcept;

    /** Rendering offline: a linear-phase mode's filter changes wait for their design, so the
        result does not depend on how fast the host renders. Any thread. */
    void setOffline (bool isOffline) noexcept { bandStage->setOffline (isOffline); }

    /** Mutes the output for 100 ms, then fades it in over 0.1 s, unless nothing sounded since the
        last reset (there is no old state to hide). While bypassed the mute runs out unheard. */
    void triggerFade() noexcept { fade.trigger(); }

    /** A state restore rewrites the band records from now until endRestore(): the output is muted
        and no block takes the bands meanwhile, so none is designed from half of the restored set;
        the 100 ms mute and the fade-in then follow from the end of the restore. Any thread; calls
        nest. */
    void beginRestore() noexcept { fade.hold(); }
    void endRestore() noexcept { fade.release(); }

    //==============================================================================
    [[nodiscard]] float getSampleRate() const noexcept { return sampleRate; }
    [[nodiscard]] bool isMidSideMode() const noexcept { return midSideMode.load (std::memory_order_relaxed); }
    [[nodiscard]] int getMaximumBlockSize() const noexcept { return static_cast<int> (workLeft.size()); }
    /** Parameter changes so far, counted on whichever thread made them; the editor polls it. */
    [[nodiscard]] juce::uint32 getParameterChangeCount() const noexcept { return parameterChanges.load (std::memory_order_relaxed); }

    //==============================================================================
    static constexpr int numBands = 16;

    /** Time of the crossfades of the bypass and the polarity switches. */
    static constexpr float switchFadeSeconds = 0.01f;

    /** The editor's main panel is visible: the meters and the analyser are fed. Written by the
        editor's timer, read once per block. */
    std::atomic<bool> editorShowing { false };

    /** Spectrum analyser and its rate; the spectrum view reads the bins. */
    std::unique_ptr<AnalyzerSet> analyzers;
    /** Momentary loudness of the output. */
    VyrLufs lufs;
    /** Left and right output peaks. */
    std::array<PeakMeter, 2> outputPeaks;
    /** Peaks of the three mid/side meter signals. */
    std::array<PeakMeter, 3> midSidePeaks;

    /** The band records shared by the whole system; storage never moves (the state handler and the
        editor keep pointers into it). */
    juce::Array<EqSetting> eqSettings;

private:
    //==============================================================================
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void updateMidiLearnState (const juce::String& parameterId, float newValue);

    void processPiece (float* left, float* right, float* sideChainLeft, float* sideChainRight, int numSamples) noexcept;
    void processStereoStage (int numSamples) noexcept;
    /** processed: bypass is off. Writes the output stage's result, or while the bypass crossfades a
        mix of it with the input the host channels still hold. */
    void writeOutput (float* left, float* right, int numSamples, bool processed) noexcept;
    static void applyBalance (float& left, float& right, float position) noexcept;

    //==============================================================================
    // Parameter targets: written by the listener on any thread, read once per block.
    std::atomic<bool> bypassed { false };
    std::atomic<float> volumeGain { 1.0f };
    std::atomic<bool> midSideMode { false };
    std::atomic<float> midGain { 1.0f };
    std::atomic<float> sideGain { 1.0f };
    std::atomic<float> panPosition { 0.5f };
    std::atomic<float> polarity { 1.0f };
    std::atomic<bool> showSpectrum { true };
    std::atomic<juce::uint32> parameterChanges { 0 };

    float sampleRate = 1000.0f;
    Params& params;

    LinearRamp volumeRamp, midRamp, sideRamp, panRamp;
    // Switching the bypass or the polarity crossfades instead of jumping, which would click.
    SwitchFade processedFade { switchFadeSeconds }; ///< how much of the processed output sounds
    SwitchFade inversionFade { switchFadeSeconds }; ///< how far the polarity has turned over
    bool soundStartsAnew = true;                     ///< no block has run since the rate was set
    bool hostBypassed = false;                       ///< the host's own bypass, set per block
    std::unique_ptr<VyrEqStateHandler> stateHandler;
    std::unique_ptr<VyrParametricEq<EqFilterAdvanced>> bandChain; ///< the 16 bands in series
    std::unique_ptr<LinearPhaseStage> bandStage;                     ///< runs bandChain, or the linear-phase filter
    std::unique_ptr<EqSoloProcessor> solo;                         ///< audition of a soloed band
    std::unique_ptr<EqDynamicProcessor> dynamics;                  ///< gain changes of the dynamic bands
    VyrFadeOutAndIn fade;

    std::vector<float> workLeft, workRight;
    std::vector<float> dryLeft, dryRight;
    std::array<std::vector<float>, 3> midSideMeterSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqEngine)
};
