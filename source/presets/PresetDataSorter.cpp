/*
 * Orders catalogue records for a sortable table column.
 */
#include "PresetDataSorter.h"

namespace
{
juce::String firstTag (const PresetData& record)
{
    return record.tags.isEmpty() ? juce::String() : record.tags[0];
}
} // namespace

bool PresetDataSorter::operator() (const PresetData& a, const PresetData& b) const
{
    switch (columnId)
    {
        // The direction is ignored here, so favourites always come first.
        case 1: return a.isFavorite && ! b.isFavorite;
        // Multiplying by -1 flips the comparison's sign, which reverses the order.
        case 2: return a.presetName.compareNatural (b.presetName) * direction < 0;
        case 3: return firstTag (a).compareNatural (firstTag (b)) * direction < 0;
        case 4: return a.soundbank.compareNatural (b.soundbank) * direction < 0;
        default: return false;
    }
}
