#pragma once

#include "EqFilterSimple.h"
#include "IEqBellFlatTopLUTCallback.h"
#include "ParameterSmoother.h"
#include "StateVariableFilterMultiChannelQuarl.h"
#include "core/EqSetting.h"

/** Designs a flat-top bell: two opposite high shelves a plateau width apart form the plateau, and two
    correction bells at the centre lift it to the set gain. Owns the records and filters of both the
    audio path and the gain-table builds, and serves the correction bells' gain tables.

    Audio thread (or the curve view's message thread for a view instance), never both.
*/
class EqFlatTopBellCalculator final : public IEqBellFlatTopLUTCallback
{
public:
    using Filter = EqFilterSimple<StateVariableFilterMultiChannelQuarl<2>>;

    /** band must outlive the calculator. */
    explicit EqFlatTopBellCalculator (EqSetting& band);

    //==============================================================================
    /** Width of the plateau in semitones for a band Q: 64 at Q 0.025, about 22 at Q 0.7071, 0 from
        Q 6.6875 up. */
    [[nodiscard]] static float plateauWidth (float q) noexcept;

    /** hz moved by semitones (may be negative) on the note-number scale of the band filters. */
    [[nodiscard]] static float shiftBySemitones (float hz, float semitones) noexcept;

    /** Copies on, enabled, gain, Q, frequency (each limited to its band range), slope, channel mode
        and the crossover flag; raises to's dirty and changed flags. */
    static void copyFromWithoutTypeAndDynamics (const EqSetting& from, EqSetting& to) noexcept;

    /** The plateau: upper (-gain) and lower (+gain) high shelves around main's frequency. */
    static void updateShelfFilterForBellOctaveSettings (float gainDb, const EqSetting& main, EqSetting& upper, EqSetting& lower) noexcept;

    /** The centre correction: measures the plateau's lower shelf at the centre with measureFilter
        (its record is overwritten) and gives the two bells the shortfall. */
    void updateBell (float gainDb, const EqSetting& main, const EqSetting& lowerShelfRecord, EqSetting& first, EqSetting& second) noexcept;

    //==============================================================================
    void calculateFilterForTableCallback (float gainDb, const EqSetting& band, EqSetting& first, EqSetting& second) override;
    void getMainSettingCallback (EqSetting& out) override;

    /** Sample rate in Hz of the six filters and the gain glide; prepare time (allocates tables). */
    void setSampleRate (float fs);

    /** Clears the six filters; the gain glide restarts from 0. */
    void reset();

    /** reset, and the filters' next designs land at once. */
    void restart();

    //==============================================================================
    // Records first: every filter keeps a reference to its record.
    EqSetting lowerShelf, upperShelf, tableLowerShelf, tableUpperShelf, firstBell, secondBell;

    Filter lowerShelfFilter { lowerShelf };      ///< +gain shelf at the lower plateau edge
    Filter upperShelfFilter { upperShelf };      ///< -gain shelf at the upper plateau edge
    Filter measureFilter { tableUpperShelf };     ///< table builds' upper shelf, and the centre probe
    Filter firstBellFilter { firstBell };
    Filter secondBellFilter { secondBell };

    EqSetting* mainSetting; ///< the band record; not owned
    ParameterSmoother gainSmoother { 0.001f };
    float sampleRate = 44100.0f;
};
