#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Expands the expected rows of one band into the host-order rows of all 16 bands: each band's
    rows with its "EqNN" prefix on ID and name, then its eight reserve parameters. */
template <typename Row, size_t numRows, typename MakeReserve>
void appendBandRows (std::vector<Row>& table, const Row (&band)[numRows], MakeReserve makeReserve)
{
    for (int b = 0; b < 16; ++b)
    {
        const auto prefix = "Eq" + juce::String (b).paddedLeft ('0', 2);

        for (auto row : band)
        {
            row.id = prefix + row.id;
            row.name = prefix + row.name;
            table.push_back (row);
        }

        for (int r = 6; r <= 13; ++r)
        {
            const auto number = juce::String (r).paddedLeft ('0', 2);
            table.push_back (makeReserve (prefix + "BandReserve" + number, prefix + "Reserve" + number));
        }
    }
}
