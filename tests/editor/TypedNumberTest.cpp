#include "editor/TypedNumber.h"

#include <gtest/gtest.h>

TEST (TypedNumber, TellsNumbersFromTypos)
{
    const struct { const char* typed; const char* shown; bool number; } cases[] = {
        { "abc", "", false },
        { "", "", false },
        { "   ", "", false },
        { "-", "", false },
        { "+", "", false },
        { ".", "", false },
        { "-.", "", false },
        { "e5", "", false },
        { "1e9", "", true },
        { "-4.5", "", true },
        { "+6", "", true },
        { ".5", "", true },
        { "-.5", "", true },
        { " 2000 Hz", "", true },
        { "-inf", "-INF dB", true },
        { "SCALE 150", "SCALE 100 %", true },
        { "scale 150", "SCALE 100 %", true },
        { "SCALE", "SCALE 100 %", false },
        { "M -3", "M -6.00 dB", true },
        { "SCALE 150", "", false }, // a word the value is not shown with is a typo
        { "abc 5", "SCALE 100 %", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.typed + "\" shown as \"" + c.shown + "\"");
        EXPECT_EQ (TypedNumber::isNumber (c.typed, c.shown), c.number);
    }
}
