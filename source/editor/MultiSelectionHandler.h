#pragma once

#include "IMultiSelectionCallback.h"
#include "core/EqSetting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The response-curve view's group of bands: every edit of the primary band (through its record's
    setters) is mirrored onto the other members through their own setters, so their host parameters
    follow. Gains scale or shift from the gesture start, frequencies move by the same factor, Q and
    dynamic range by the same amount; switches and detector values are copied; slope and gain only
    where the member's type has them.

    Installs one forwarding object into every band record on construction and removes them on
    destruction. The set and the primary band are written by the view on the message thread, and
    only edits made there are mirrored: a state read on any thread (host restore, preset, A/B,
    DEFAULT) sets every band itself and must neither be copied onto the group nor touch the set.
*/
class MultiSelectionHandler final : public IMultiSelectionCallback
{
public:
    /** Forwards one band's reports made on the message thread to the handler with the band's index. */
    class MultiSelectionCallback final : public IEqMultiSelectionCallback
    {
    public:
        MultiSelectionCallback (int bandIndex, IMultiSelectionCallback& owner) : index (bandIndex), handler (&owner) {}

        void setEnabled (bool v) override                { if (auto* h = onMessageThread()) h->setEnabled (index, v); }
        void setMode (int v) override                    { if (auto* h = onMessageThread()) h->setMode (index, v); }
        void setGain (float start, float gain) override  { if (auto* h = onMessageThread()) h->setGain (index, start, gain); }
        void setQDelta (float d) override                { if (auto* h = onMessageThread()) h->setQDelta (index, d); }
        void setFrequencyFactor (float f) override       { if (auto* h = onMessageThread()) h->setFrequencyFactor (index, f); }
        void setDynamicEnabled (bool v) override         { if (auto* h = onMessageThread()) h->setDynamicEnabled (index, v); }
        void setDynamicSideGain (bool v) override        { if (auto* h = onMessageThread()) h->setDynamicSideGain (index, v); }
        void setDynamicAutoThreshold (bool v) override   { if (auto* h = onMessageThread()) h->setDynamicAutoThreshold (index, v); }
        void setDynamicRangeDelta (float d) override     { if (auto* h = onMessageThread()) h->setDynamicRangeDelta (index, d); }
        void setDynamicThresholdDb (float v) override    { if (auto* h = onMessageThread()) h->setDynamicThresholdDb (index, v); }
        void setDynamicAttackSec (float v) override      { if (auto* h = onMessageThread()) h->setDynamicAttack (index, v); }
        void setDynamicReleaseSec (float v) override     { if (auto* h = onMessageThread()) h->setDynamicRelease (index, v); }
        void setDbOctave (int v) override                { if (auto* h = onMessageThread()) h->setDbOctave (index, v); }

        const int index;

    private:
        /** The handler, only on the message thread that owns it: a state read on a host thread
            mirrors nothing, and must not reach a handler the editor is closing meanwhile. */
        [[nodiscard]] IMultiSelectionCallback* onMessageThread() const
        {
            return juce::MessageManager::existsAndIsCurrentThread() ? handler : nullptr;
        }

        IMultiSelectionCallback* const handler; ///< not owned: the handler that owns this object
    };

    /** bands must outlive the handler. isLoadingState says whether a state read is under way on
        any thread; nothing is mirrored while it returns true. */
    MultiSelectionHandler (juce::Array<EqSetting>& bands, std::function<bool()> isLoadingState);
    ~MultiSelectionHandler() override;

    //==============================================================================
    void setEnabled (int band, bool enabled) override;
    void setMode (int band, int mode) override;
    void setGain (int band, float gainAtGestureStartDb, float gainDb) override;
    void setQDelta (int band, float delta) override;
    void setFrequencyFactor (int band, float factor) override;
    void setDynamicEnabled (int band, bool enabled) override;
    void setDynamicSideGain (int band, bool sideChain) override;
    void setDynamicAutoThreshold (int band, bool autoThreshold) override;
    void setDynamicRangeDelta (int band, float deltaDb) override;
    void setDynamicThresholdDb (int band, float thresholdDb) override;
    void setDynamicAttack (int band, float attackSec) override;
    void setDynamicRelease (int band, float releaseSec) override;
    void setDbOctave (int band, int slopeIndex) override;

    //==============================================================================
    /** Whether band is in the set. */
    [[nodiscard]] bool contains (int band) const;
    /** Adds band when it is not in the set, removes it when it is. */
    void toggle (int band);

    //==============================================================================
    /** Band indices in the order they were added, without repeats. Written by the view. */
    std::vector<int> selectedBands;
    /** The band whose edits are mirrored; -1 for none. Written by the view. */
    int primaryBand = -1;

private:
    /** Runs rule on every member other than the primary band, when an edit of band is mirrored. */
    template <typename Rule>
    void mirror (int band, Rule&& rule);

    juce::OwnedArray<MultiSelectionCallback> callbacks;
    juce::Array<EqSetting>* const bands; ///< not owned: the engine's live records
    const std::function<bool()> isLoadingState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSelectionHandler)
};
