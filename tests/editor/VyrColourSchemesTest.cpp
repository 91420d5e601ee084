/*
 * Checks the six named colour schemes against the exact ARGB values of their background and text
 * colours. Each scheme must match the default scheme's size, which is two.
 */
#include "editor/VyrColourSchemes.h"

#include <gtest/gtest.h>

TEST (VyrColourSchemes, SixSchemesOfBackgroundAndText)
{
    const struct { const char* button; const juce::Array<juce::Colour>& scheme; juce::uint32 background; juce::uint32 text; } cases[] = {
        { "BLACK", VyrColourSchemes::DefaultColours, 0xff222222, 0xffcccccc },
        { "BROWN", VyrColourSchemes::BrownColours, 0xff3f3833, 0xffffffff },
        { "BLUE", VyrColourSchemes::BlueColours, 0xff27363f, 0xffffffff },
        { "GRAY", VyrColourSchemes::GrayColours, 0xff787878, 0xff000000 },
        { "BEIGE", VyrColourSchemes::BeigeColours, 0xff8c8979, 0xff000000 },
        { "WHITE", VyrColourSchemes::WhiteColours, 0xffcccccc, 0xff000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        // Asserting the size first keeps the two index reads below within range.
        ASSERT_EQ (c.scheme.size(), VyrColourSchemes::DefaultColours.size());
        EXPECT_EQ (c.scheme[0].getARGB(), c.background);
        EXPECT_EQ (c.scheme[1].getARGB(), c.text);
    }

    EXPECT_EQ (VyrColourSchemes::DefaultColours.size(), 2);
}
