#pragma once

#include "ITreeStateWrapper.h"
#include "UndoOnMessageThread.h"
#include "VyrMidiMap.h"
#include "engine/ProcessingMode.h"
#include "presets/SharedPresetData.h"

#include <atomic>

/** The processor's host parameters and what hangs off them: the ID-to-parameter map, the undo
    history, the parameter tree, the current preset's metadata and the MIDI map.

    Host order: 22 global parameters, then 23 per band for bands 0..15 (see
    VyrEqStateHandler::registerAudioParameters), then "processing". VST3 and CLAP hosts identify
    parameters by their IDs, VST2 hosts by their index, so neither may change: parameters that come
    later are added at the end.
*/
class Params final : public ITreeStateWrapper
{
public:
    static constexpr int numBands = 16;

    /** Undo history bounds: the unit limit alone would keep only a dozen parameter changes, the
        transaction minimum keeps the last 1000 edits whatever their size. */
    static constexpr int maxUndoUnits = 1000;
    static constexpr int minUndoTransactions = 1000;

    /** Builds every parameter and adds it to the processor, which owns them from then on. */
    explicit Params (juce::AudioProcessor& processor);
    ~Params();

    //==============================================================================
    juce::RangedAudioParameter* getParameter (juce::String parameterId) override;

    /** The processing mode "processing" holds now. Any thread. */
    [[nodiscard]] ProcessingMode::Mode processingMode() const noexcept;

    //==============================================================================
    /** Filled while the layout is built, read-only (from any thread) afterwards. */
    ParameterMap parameterMap;
    /** Parameter changes of the tree, recorded on the message thread. */
    juce::UndoManager undoManager { maxUndoUnits, minUndoTransactions };

    const juce::String paramBypass { "bypass" };
    const juce::String paramVolume { "volume" };
    const juce::String paramPan { "pan" };
    const juce::String paramPhase { "phase" };
    const juce::String paramMiddleSideVolumeEnabled { "middleSideVolumeEnabled" };
    const juce::String paramMiddleVolume { "middleVolume" };
    const juce::String paramSideVolume { "sideVolume" };
    const juce::String paramGainScale { "gainScale" };
    const juce::String paramShowSpectrum { "showspectrum" };
    const juce::String paramMidiLearn { "midilearn" };
    const juce::String paramMidiClear { "midiclear" };
    const juce::String paramMidiLock { "midilock" };
    const juce::String paramMidiEditSelected { "midieditselected" };
    const juce::String paramSelectedBand { "selectedband" };
    /** The processing mode (ProcessingMode index). Stored as an attribute of the state document's
        root, not with the other global parameters, so a reader that predates it ignores it. */
    const juce::String paramProcessing { "processing" };

    /** Value-tree type "VYR-EQ"; records changes in undoManager. */
    juce::AudioProcessorValueTreeState treeState;
    /** The undo history for code that may run on any thread (band edits, state restores). */
    UndoOnMessageThread undo { undoManager, treeState };

    /** The current preset's metadata: stored whole by the state reader, copied whole by the
        writer and the preset user interface, from whichever thread each runs on. */
    SharedPresetData presetData;
    VyrMidiMap midiMap;
    /** "midieditselected" as last set by the engine's listener; read by the audio thread. */
    std::atomic<bool> editSelected { false };
    /** Band selected in the editor (0..15), written by the message thread, read by the audio thread. */
    std::atomic<int> selectedBand { 0 };

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Params)
};
