#pragma once

#include "PresetData.h"

/** Orders two catalogue records by a table column: 1 favourites first (in either direction),
    2 name, 3 first tag, 4 soundbank, each in natural order ignoring case and times the direction;
    any other column leaves records unordered. */
struct PresetDataSorter
{
    int columnId = 2;
    int direction = 1; ///< +1 forwards, -1 backwards

    /** Whether a goes before b. */
    [[nodiscard]] bool operator() (const PresetData& a, const PresetData& b) const;
};
