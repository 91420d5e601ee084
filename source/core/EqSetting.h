#pragma once

#include "IEqMultiSelectionCallback.h"
#include "IEqSettingCallback.h"
#include "RelaxedAtomic.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

/** The settings of one equalizer band, shared without locks between the parameter layer, the editor
    and the audio thread.

    Every field is written and read whole (relaxed atomics). Writers store the fields first and then
    raise `changed` (sequentially consistent); the band filter exchanges `changed` to false before it
    reads the fields, so a write that lands during the read is picked up on the next block. The
    dynamic-band detail fields signal through `dynamicDirty` instead, raised last with release and
    taken once per block on the audio thread (collectDynamicChange, takeDynamicChange).

    Setters report the edit to `callback` (host parameters) and, only when both pointers are set,
    to `multiSelectionCallback`. Copies never report anything: their callbacks are null.

    Final: the gesture hooks are virtual but the destructor is not, so nothing may derive from it.
*/
class EqSetting final
{
public:
    enum Type : int
    {
        Bell = 0,
        LowShelf = 1,
        LowPass = 2,
        HighShelf = 3,
        HighPass = 4,
        Notch = 5,
        BandPass = 6,
        Tilt = 7,
        AllPass = 8
    };

    enum Mode : int
    {
        Stereo = 0,
        Left = 1,
        Right = 2,
        Mid = 3,
        Side = 4
    };

    /** Bound of every band gain and dynamic range, in dB; the lower bound is its negation. */
    static constexpr float MaximalDbGain = 36.0f;
    static constexpr float minFrequencyHz = 10.0f;
    static constexpr float maxFrequencyHz = 30000.0f;
    static constexpr float minQ = 0.025f;
    static constexpr float maxQ = 40.0f;

    /** A new band as the host sees it: the defaults of the band parameters, which a fresh
        instance, a state load and restoreDefaults() give every live band. The Q lies on the Q
        parameter's grid, so it survives any number of trips through the parameter. */
    struct Defaults
    {
        static constexpr bool enabled = true;
        static constexpr float frequencyHz = 1000.0f;
        static constexpr float q = 0.7071f;
        static constexpr bool dynamicAutoThreshold = false;
        static constexpr float dynamicRangeDb = 0.0f;
        static constexpr float dynamicThresholdDb = -50.0f;
        static constexpr float dynamicAttackSec = 0.025f;
        static constexpr float dynamicReleaseSec = 0.1f;
    };

    EqSetting() = default;
    EqSetting (const EqSetting& other) noexcept;
    EqSetting& operator= (const EqSetting& other) noexcept;

    //==============================================================================
    [[nodiscard]] static bool hasDbOctave (int type) noexcept;
    [[nodiscard]] static bool hasGain (int type) noexcept;
    [[nodiscard]] static bool hasDynamics (int type) noexcept;

    [[nodiscard]] static float thresholdDbToParameter (float dB) noexcept { return std::min (dB, 0.0f) * 0.01f + 1.0f; }
    [[nodiscard]] static float parameterToThresholdDb (float v) noexcept { return std::max (v, 0.0f) * 100.0f - 100.0f; }
    [[nodiscard]] static float attackSecToParameter (float s) noexcept { return std::sqrt (std::max (s, 0.0f)); }
    [[nodiscard]] static float parameterToAttackSec (float v) noexcept { return v * v; }
    [[nodiscard]] static float releaseSecToParameter (float s) noexcept { return std::sqrt ((std::max (s, 0.01f) - 0.01f) / 0.99f); }
    [[nodiscard]] static float parameterToReleaseSec (float v) noexcept { return v * v * 0.99f + 0.01f; }

    //==============================================================================
    void setOn (bool v)
    {
        on = v;
        raiseChanged();
        if (callback != nullptr)
            callback->setOn (on);
    }

    void setEnabled (bool v)
    {
        enabled = v;
        raiseChanged();
        if (callback != nullptr)
            callback->setEnabled (enabled);
        if (auto* selection = multiSelection())
            selection->setEnabled (enabled);
    }

    void setGain (float dB)
    {
        gain = std::clamp (dB, -MaximalDbGain, MaximalDbGain);
        dirty = true;
        raiseChanged();
        const auto startDb = gainAtGestureStart;
        const auto reported = gain;
        if (callback != nullptr)
            callback->setGain (gain);
        if (auto* selection = multiSelection())
            selection->setGain (startDb, reported);
    }

    void setQ (float v)
    {
        const auto delta = std::clamp (q.load(), minQ, maxQ) - v;
        // Also catches NaN, which fails every comparison.
        q = v > minQ ? std::min (v, maxQ) : 0.1f;
        raiseChanged();
        dirty = true;
        if (callback != nullptr)
            callback->setQ (q);
        if (auto* selection = multiSelection())
            selection->setQDelta (delta);
    }

    void setFrequency (float hz)
    {
        const auto factor = hz / std::max (frequency.load(), 1.0f);
        frequency = std::clamp (hz, minFrequencyHz, maxFrequencyHz);
        dirty = true;
        raiseChanged();
        if (callback != nullptr)
            callback->setFrequency (frequency);
        if (auto* selection = multiSelection())
            selection->setFrequencyFactor (factor);
    }

    void setDbOctave (int v)
    {
        dbOctave = v;
        raiseChanged();
        dirty = true;
        if (callback != nullptr)
            callback->setDbOctave (dbOctave);
        if (auto* selection = multiSelection())
            selection->setDbOctave (dbOctave);
    }

    void setMode (int v)
    {
        mode = v;
        raiseChanged();
        if (callback != nullptr)
            callback->setMode (mode);
        if (auto* selection = multiSelection())
            selection->setMode (mode);
    }

    void setDynamicEnabled (bool v)
    {
        dynamicEnabled = v;
        currentDynamicGainDb = 0.0f;
        dirty = true;
        raiseDynamicDirty();
        if (callback != nullptr)
            callback->setDynamicEnabled (v);
        if (auto* selection = multiSelection())
            selection->setDynamicEnabled (dynamicEnabled);
        raiseChanged();
    }

    void setDynamicAutoThreshold (bool v)
    {
        dynamicAutoThreshold = v;
        currentDynamicGainDb = 0.0f;
        dirty = true;
        raiseDynamicDirty();
        if (callback != nullptr)
            callback->setDynamicAutoThreshold (v);
        if (auto* selection = multiSelection())
            selection->setDynamicAutoThreshold (dynamicAutoThreshold);
    }

    void setDynamicRange (float dB)
    {
        const auto previous = dynamicRange.load();
        dynamicRange = std::clamp (dB, -MaximalDbGain, MaximalDbGain);
        const auto delta = previous - dynamicRange;
        raiseDynamicDirty();
        if (callback != nullptr)
            callback->setDynamicRange (dynamicRange);
        if (auto* selection = multiSelection())
            selection->setDynamicRangeDelta (delta);
    }

    void setDynamicSideChain (bool v)
    {
        dynamicSideChain = v;
        raiseDynamicDirty();
        if (callback != nullptr)
            callback->setDynamicSideChain (v);
        if (auto* selection = multiSelection())
            selection->setDynamicSideGain (dynamicSideChain);
    }

    void setDynamicThresholdDb (float dB)
    {
        dynamicThresholdDb = dB;
        raiseDynamicDirty();
        if (callback != nullptr)
            callback->setDynamicThresholdDb (thresholdDbToParameter (dB));
        if (auto* selection = multiSelection())
            selection->setDynamicThresholdDb (dynamicThresholdDb);
    }

    void setDynamicAttackSec (float s)
    {
        dynamicAttackSec = s;
        raiseDynamicDirty();
        if (callback != nullptr)
            callback->setDynamicAttackSec (attackSecToParameter (s));
        if (auto* selection = multiSelection())
            selection->setDynamicAttackSec (dynamicAttackSec);
    }

    void setDynamicReleaseSec (float s)
    {
        dynamicReleaseSec = s;
        raiseDynamicDirty();
        if (callback != nullptr)
            callback->setDynamicReleaseSec (releaseSecToParameter (s));
        if (auto* selection = multiSelection())
            selection->setDynamicReleaseSec (dynamicReleaseSec);
    }

    void setUseCrossoverQ (bool v)
    {
        useCrossoverQ = v;
        raiseChanged();
    }

    void setGainScale (float v)
    {
        gainScale = v;
        raiseChanged();
        dirty = true;
    }

    /** Applies the type rules: a type without slope, gain or dynamics resets them (and reports it). */
    void setType (int t);

    /** Back to the reset values through the setters, so that every change is reported; gainScale
        stays, as it belongs to a global parameter. */
    void reset();

    /** Back to a new band's values (Defaults) through the setters, so that a live band's
        parameters follow; gainScale stays, as it belongs to a global parameter. */
    void restoreDefaults();

    //==============================================================================
    virtual void setGainBeginGesture()
    {
        gainAtGestureStart = gain;
        if (callback != nullptr)
            callback->setGainBeginGesture();
    }

    virtual void setGainEndGesture()
    {
        if (callback != nullptr)
            callback->setGainEndGesture();
    }

    virtual void setFrequencyBeginGesture()
    {
        if (callback != nullptr)
            callback->setFrequencyBeginGesture();
    }

    virtual void setFrequencyEndGesture()
    {
        if (callback != nullptr)
            callback->setFrequencyEndGesture();
    }

    //==============================================================================
    /** Raises dynamicDirty after the dynamic-band fields were stored: whoever takes the flag then
        reads them as stored. Any thread. */
    void raiseDynamicDirty() noexcept { dynamicDirty.store (true, std::memory_order_release); }

    /** Audio thread, once per block, by the stage that runs ahead of the band filter (the dynamic
        band's detector): takes a raised dynamicDirty with one exchange and keeps it for the filter,
        so that detector and filter act on the same changes and none slips between them. Returns
        whether a change is kept. From the first call on, the filter takes only what was kept. */
    bool collectDynamicChange() noexcept
    {
        dynamicChangesCollected = true;
        keptDynamicChange = dynamicDirty.exchange (false, std::memory_order_acquire) || keptDynamicChange;
        return keptDynamicChange;
    }

    /** Whether collectDynamicChange keeps a change that the filter has not taken yet. Audio thread. */
    [[nodiscard]] bool hasKeptDynamicChange() const noexcept { return keptDynamicChange; }

    /** Audio thread, the band filter: whether the dynamic-band fields changed since it last asked;
        the change kept by collectDynamicChange, or on a record nothing collects from, the raised
        flag itself (one exchange). */
    bool takeDynamicChange() noexcept
    {
        if (dynamicChangesCollected)
            return std::exchange (keptDynamicChange, false);

        return dynamicDirty.exchange (false, std::memory_order_acquire);
    }

    //==============================================================================
    IEqSettingCallback* callback = nullptr;                     ///< not owned
    /** Not owned; installed and removed by the editor while a host thread's restore may use it. */
    std::atomic<IEqMultiSelectionCallback*> multiSelectionCallback { nullptr };
    std::atomic<bool> changed { false };
    std::atomic<bool> dirty { false };
    RelaxedAtomic<bool> on { false };
    RelaxedAtomic<bool> enabled { false };
    RelaxedAtomic<float> gain { 0.0f };
    RelaxedAtomic<int> dbOctave { 0 };
    RelaxedAtomic<int> mode { Stereo };
    RelaxedAtomic<float> frequency { 1000.0f };
    RelaxedAtomic<float> q { 0.5f };
    RelaxedAtomic<bool> solo { false };
    RelaxedAtomic<bool> dynamicEnabled { false };
    RelaxedAtomic<bool> dynamicAutoThreshold { true };
    RelaxedAtomic<float> dynamicRange { -12.0f };
    std::atomic<bool> dynamicDirty { false };
    RelaxedAtomic<bool> dynamicSideChain { false };
    RelaxedAtomic<float> dynamicThresholdDb { -12.0f };
    RelaxedAtomic<float> dynamicAttackSec { 0.1f };
    RelaxedAtomic<float> dynamicReleaseSec { 0.1f };
    RelaxedAtomic<float> gainScale { 1.0f };
    RelaxedAtomic<float> visibleDecibelRange { 34.0f };
    RelaxedAtomic<bool> useCrossoverQ { false };
    RelaxedAtomic<int> type { Bell };
    RelaxedAtomic<float> gainAtGestureStart { 0.0f };
    /** Written by the audio thread, read by the curve view, reset by any writer of the band. */
    RelaxedAtomic<float> currentDynamicGainDb { 0.0f };

private:
    /** Where the band's edits are mirrored: null unless both callbacks are set. Read once per edit:
        the editor may remove it meanwhile. */
    [[nodiscard]] IEqMultiSelectionCallback* multiSelection() const noexcept
    {
        return callback != nullptr ? multiSelectionCallback.load() : nullptr;
    }

    void raiseChanged() noexcept { changed.exchange (true); }

    // The audio thread's own: see collectDynamicChange.
    bool dynamicChangesCollected = false;
    bool keptDynamicChange = false;
};
