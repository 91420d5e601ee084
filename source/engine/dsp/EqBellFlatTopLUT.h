#pragma once

#include "EqSvfGainLUT.h"
#include "IEqBellFlatTopLUTCallback.h"
#include "StateVariableFilterMultiChannelQuarl.h"
#include "core/EqSetting.h"

#include <cstdint>

/** Gain table of one correction bell of a flat-top bell: its rows are indexed by the band's total
    gain (gain scale applied, dynamic offset added), and each row holds one section of the bell that
    the calculator derives for that total. */
class EqBellFlatTopLUT : public EqSvfGainLUT<StateVariableFilterMultiChannelQuarl<2>>
{
public:
    /** calculator must outlive the table; useFirstBell picks the first or the second correction bell. */
    EqBellFlatTopLUT (IEqBellFlatTopLUTCallback& calculator, bool useFirstBell);

    /** The table of the other correction bell of the same band (not owned; may be null). Every row
        designs both bells at once, so a build sets up both tables and a row designed for one is
        stored in both. */
    void setPartner (EqBellFlatTopLUT* otherBell) noexcept { partner = otherBell; }

    /** frequency is the bell's frequency in Hz; q, shape, lo and hi are taken from the band instead.
        The rows are designed on first use from the band settings of the build. A build for the same
        design keeps the rows in place and the gains they cover: a change of the band's gain glides
        from where it sounded, through gains the new build alone would not reach, and a gain that
        moves block after block reads the rows designed before. */
    void buildTable (float frequency, float q, FLT_TYPE shape, float lo, float hi) noexcept override;

    /** gainDb is ignored (the band's static gain is known from the last build); offsetDb is the
        dynamic offset of one section, as the band filter passes it: gain-buffer value x scale / n. */
    [[nodiscard]] GainTableEntry sample (float gainDb, float offsetDb) noexcept override;
    void sampleBlock (float gainDb, const float* offsetsDb, float offsetScale, GainTableBlock& out, int n) noexcept override;
    /** The band's static gain of the build, shared among the sections. */
    [[nodiscard]] float staticSectionGainDb (float sectionGainDb) const noexcept override;

protected:
    void designRow (int i) noexcept override;

private:
    [[nodiscard]] int sectionCount() const noexcept;
    /** Whether the rows in place were designed for band's slope, Q, frequency and type at frequency. */
    [[nodiscard]] bool designsAs (const EqSetting& band, float frequency) const noexcept;
    void startBuild (const EqSetting& band, float frequency, double lo, double hi) noexcept;

    EqSetting mainSetting;
    EqSetting firstBell;
    EqSetting secondBell;
    IEqBellFlatTopLUTCallback* callback; ///< the band's flat-top calculator; not owned
    EqBellFlatTopLUT* partner = nullptr; ///< the other bell's table; not owned
    float builtFrequency = 0.0f;
    std::uint64_t pairedBuild = 0; ///< equal in both tables while they hold one build
    bool useFirstBell;
};
