#pragma once

#include "IEqMultiSelectionCallback.h"
#include "IEqSettingCallback.h"

#include <algorithm>
#include <atomic>
#include <cmath>

/** The settings of one equalizer band, shared without locks between the parameter layer, the editor
    and the audio thread.

    Writers store the plain fields first and then raise `changed` (sequentially consistent); the
    band filter exchanges `changed` to false before it reads the fields, so a write that lands during
    the read is picked up on the next block. The dynamic-band detail fields signal through
    `dynamicDirty` instead.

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
        if (reportsToMultiSelection())
            multiSelectionCallback->setEnabled (enabled);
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
        if (reportsToMultiSelection())
            multiSelectionCallback->setGain (startDb, reported);
    }

    void setQ (float v)
    {
        const auto delta = std::clamp (q, minQ, maxQ) - v;
        // Also catches NaN, which fails every comparison.
        q = v > minQ ? std::min (v, maxQ) : 0.1f;
        raiseChanged();
        dirty = true;
        if (callback != nullptr)
            callback->setQ (q);
        if (reportsToMultiSelection())
            multiSelectionCallback->setQDelta (delta);
    }

    void setFrequency (float hz)
    {
        const auto factor = hz / std::max (frequency, 1.0f);
        frequency = std::clamp (hz, minFrequencyHz, maxFrequencyHz);
        dirty = true;
        raiseChanged();
        if (callback != nullptr)
            callback->setFrequency (frequency);
        if (reportsToMultiSelection())
            multiSelectionCallback->setFrequencyFactor (factor);
    }

    void setDbOctave (int v)
    {
        dbOctave = v;
        raiseChanged();
        dirty = true;
        if (callback != nullptr)
            callback->setDbOctave (dbOctave);
        if (reportsToMultiSelection())
            multiSelectionCallback->setDbOctave (dbOctave);
    }

    void setMode (int v)
    {
        mode = v;
        raiseChanged();
        if (callback != nullptr)
            callback->setMode (mode);
        if (reportsToMultiSelection())
            multiSelectionCallback->setMode (mode);
    }

    void setDynamicEnabled (bool v)
    {
        dynamicEnabled = v;
        currentDynamicGainDb = 0.0f;
        dirty = true;
        dynamicDirty = true;
        if (callback != nullptr)
            callback->setDynamicEnabled (v);
        if (reportsToMultiSelection())
            multiSelectionCallback->setDynamicEnabled (dynamicEnabled);
        raiseChanged();
    }

    void setDynamicAutoThreshold (bool v)
    {
        dynamicAutoThreshold = v;
        currentDynamicGainDb = 0.0f;
        dirty = true;
        dynamicDirty = true;
        if (callback != nullptr)
            callback->setDynamicAutoThreshold (v);
        if (reportsToMultiSelection())
            multiSelectionCallback->setDynamicAutoThreshold (dynamicAutoThreshold);
    }

    void setDynamicRange (float dB)
    {
        const auto previous = dynamicRange;
        dynamicRange = std::clamp (dB, -MaximalDbGain, MaximalDbGain);
        const auto delta = previous - dynamicRange;
        dynamicDirty = true;
        if (callback != nullptr)
            callback->setDynamicRange (dynamicRange);
        if (reportsToMultiSelection())
            multiSelectionCallback->setDynamicRangeDelta (delta);
    }

    void setDynamicSideChain (bool v)
    {
        dynamicSideChain = v;
        dynamicDirty = true;
        if (callback != nullptr)
            callback->setDynamicSideChain (v);
        if (reportsToMultiSelection())
            multiSelectionCallback->setDynamicSideGain (dynamicSideChain);
    }

    void setDynamicThresholdDb (float dB)
    {
        dynamicThresholdDb = dB;
        dynamicDirty = true;
        if (callback != nullptr)
            callback->setDynamicThresholdDb (thresholdDbToParameter (dB));
        if (reportsToMultiSelection())
            multiSelectionCallback->setDynamicThresholdDb (dynamicThresholdDb);
    }

    void setDynamicAttackSec (float s)
    {
        dynamicAttackSec = s;
        dynamicDirty = true;
        if (callback != nullptr)
            callback->setDynamicAttackSec (attackSecToParameter (s));
        if (reportsToMultiSelection())
            multiSelectionCallback->setDynamicAttackSec (dynamicAttackSec);
    }

    void setDynamicReleaseSec (float s)
    {
        dynamicReleaseSec = s;
        dynamicDirty = true;
        if (callback != nullptr)
            callback->setDynamicReleaseSec (releaseSecToParameter (s));
        if (reportsToMultiSelection())
            multiSelectionCallback->setDynamicReleaseSec (dynamicReleaseSec);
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
    IEqSettingCallback* callback = nullptr;                     ///< not owned
    IEqMultiSelectionCallback* multiSelectionCallback = nullptr; ///< not owned
    std::atomic<bool> changed { false };
    bool dirty = false;
    bool on = false;
    bool enabled = false;
    float gain = 0.0f;
    int dbOctave = 0;
    int mode = Stereo;
    float frequency = 1000.0f;
    float q = 0.5f;
    bool solo = false;
    bool dynamicEnabled = false;
    bool dynamicAutoThreshold = true;
    float dynamicRange = -12.0f;
    bool dynamicDirty = false;
    bool dynamicSideChain = false;
    float dynamicThresholdDb = -12.0f;
    float dynamicAttackSec = 0.1f;
    float dynamicReleaseSec = 0.1f;
    float gainScale = 1.0f;
    float visibleDecibelRange = 34.0f;
    bool useCrossoverQ = false;
    int type = Bell;
    float gainAtGestureStart = 0.0f;
    float currentDynamicGainDb = 0.0f;

private:
    [[nodiscard]] bool reportsToMultiSelection() const noexcept
    {
        return callback != nullptr && multiSelectionCallback != nullptr;
    }

    void raiseChanged() noexcept { changed.exchange (true); }
};
