#pragma once

#include "EqBellFlatTopLUT.h"
#include "IEqSvfGainLUT.h"

/** One section's handle on a gain table that several sections of a filter share because their rows
    are identical by construction (the correction bells of a flat-top bell design all their sections
    alike). Each handle keeps its own "has data" state, so the owning filter clears and rebuilds it as
    it would a table of its own, while the shared table does the work once: it rebuilds only when
    the inputs of the build differ from those of its data, and it changes rate only when the rate
    does.

    Audio thread only, like the table; the shared table must outlive the handle.
*/
class EqSharedGainLUT final : public IEqSvfGainLUT
{
public:
    explicit EqSharedGainLUT (EqBellFlatTopLUT& sharedTable) noexcept : shared (sharedTable) {}

    void setSampleRate (float sampleRate) override;
    [[nodiscard]] bool hasData() const noexcept override { return built && shared.hasData(); }
    void clear() noexcept override { built = false; }
    void buildTable (float frequency, float q, FLT_TYPE shape, float lo, float hi) noexcept override;
    [[nodiscard]] GainTableEntry sample (float gainDb, float offsetDb) noexcept override { return shared.sample (gainDb, offsetDb); }
    void sampleBlock (float gainDb, const float* offsetsDb, float offsetScale, GainTableBlock& out, int n) noexcept override
    {
        shared.sampleBlock (gainDb, offsetsDb, offsetScale, out, n);
    }
    [[nodiscard]] float staticSectionGainDb (float sectionGainDb) const noexcept override { return shared.staticSectionGainDb (sectionGainDb); }
    [[nodiscard]] const IEqSvfGainLUT& rowSource() const noexcept override { return shared; }

private:
    EqBellFlatTopLUT& shared;
    bool built = false;
};
