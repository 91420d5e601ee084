#pragma once

#include "IEqSettingCallback.h"
#include "ITreeStateWrapper.h"
#include "UndoOnMessageThread.h"

/** One band's edits (through its record's setters) sent to the band's host parameters.

    Discrete edits open an undo transaction (on the message thread: a restore elsewhere records
    nothing) and wrap the change in a host gesture; gain and frequency drags open the transaction
    and the gesture at their begin call, and their values join it. The changes then come back into the record through VyrEqStateHandler's listener, limited and
    quantised by the parameters. Runs on the thread of the setter: the message thread, or a host
    thread when a state is restored.
*/
class EqSettingsParameterNotify final : public IEqSettingCallback
{
public:
    /** Looks up the band's parameters (prefix "EqNN"); a missing one is left null and ignored. */
    EqSettingsParameterNotify (const ITreeStateWrapper::ParameterMap& map,
                               const juce::String& bandPrefix,
                               UndoOnMessageThread* undo);

    void setOn (bool on) override;
    void setEnabled (bool enabled) override;
    void setGain (float gainDb) override;
    void setGainBeginGesture() override;
    void setGainEndGesture() override;
    void setFrequency (float frequencyHz) override;
    void setFrequencyBeginGesture() override;
    void setFrequencyEndGesture() override;
    void setQ (float q) override;
    void setType (int type) override;
    void setDbOctave (int slopeIndex) override;
    void setMode (int mode) override;
    void setDynamicEnabled (bool enabled) override;
    void setDynamicAutoThreshold (bool autoThreshold) override;
    void setDynamicRange (float rangeDb) override;
    void setDynamicSideChain (bool sideChain) override;
    void setDynamicThresholdDb (float normalised) override;
    void setDynamicAttackSec (float normalised) override;
    void setDynamicReleaseSec (float normalised) override;

private:
    void beginTransaction();
    /** Transaction, gesture and the plain value, for the discrete edits. */
    void setInGesture (juce::RangedAudioParameter* parameter, float plainValue);
    /** The plain value alone, inside whatever transaction and gesture are open. */
    static void setPlain (juce::RangedAudioParameter* parameter, float plainValue);

    juce::RangedAudioParameter* const onParameter;
    juce::RangedAudioParameter* const enabledParameter;
    juce::RangedAudioParameter* const gainParameter;
    juce::RangedAudioParameter* const frequencyParameter;
    juce::RangedAudioParameter* const qParameter;
    juce::RangedAudioParameter* const typeParameter;
    juce::RangedAudioParameter* const dbOctaveParameter;
    juce::RangedAudioParameter* const modeParameter;
    juce::RangedAudioParameter* const dynamicEnabledParameter;
    juce::RangedAudioParameter* const dynamicAutoThresholdParameter;
    juce::RangedAudioParameter* const dynamicRangeParameter;
    juce::RangedAudioParameter* const dynamicSideChainParameter;
    juce::RangedAudioParameter* const dynamicThresholdParameter;
    juce::RangedAudioParameter* const dynamicAttackParameter;
    juce::RangedAudioParameter* const dynamicReleaseParameter;
    UndoOnMessageThread* const undo; ///< not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqSettingsParameterNotify)
};
