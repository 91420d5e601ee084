/*
 * A table test for TypedNumber::read, which turns typed text into a number given the text the
 * control currently shows. A NaN in the value column means "no number expected". The cases cover
 * partial signs and points, exponents, a comma as the decimal point, a k multiplier, trailing
 * units, and the typographic minus. Infinities are accepted only as negative; "inf" and "+inf" are
 * refused. A leading word such as SCALE or M is accepted only when the shown text carries that
 * word, compared without regard to case.
 */
#include "editor/TypedNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (TypedNumber, ReadsWhatIsWhollyANumberAndNothingElse)
{
    // NaN never equals itself, so the loop detects this marker with std::isnan instead of
    // comparing values.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    constexpr double minusInfinity = -std::numeric_limits<double>::infinity();
    const struct { const char* typed; const char* shown; double value; } cases[] = {
        { "abc", "", none },
        { "", "", none },
        { "   ", "", none },
        { "-", "", none },
        { "+", "", none },
        { ".", "", none },
        { "-.", "", none },
        { "e5", "", none },
        { "1e9", "", 1.0e9 },
        { "-4.5", "", -4.5 },
        { "\xe2\x88\x92" "4.5", "", -4.5 }, // a typographic minus
        { "+6", "", 6.0 },
        { ".5", "", 0.5 },
        { "-.5", "", -0.5 },
        { " 2000 Hz", "", 2000.0 },
        { "1k", "1234.56", 1000.0 },
        { "2.5k", "", 2500.0 },
        { "2.5 kHz", "", 2500.0 },
        { "1,5", "", 1.5 },
        { "1,5k", "", 1500.0 },
        { "-6 dB", "-3.00 dB", -6.0 },
        { "12ms", "12.0ms", 12.0 },
        { "12abc", "", none },
        { "1.2.3", "", none },
        { "1,2,3", "", none },
        { "1kk", "", none },
        { "1 k Hz x", "", none },
        { "inf", "", none },
        { "inf", "0.00 dB", none },
        { "+inf", "-INF dB", none },
        { "-inf", "", minusInfinity }, // below every minimum, as any negative may be
        { "-inf", "-INF dB", minusInfinity }, // the bottom of a level, as it is shown
        { "-INF dB", "0.00 dB", minusInfinity },
        { "nan", "", none },
        { "SCALE 150", "SCALE 100 %", 150.0 },
        { "scale 150 %", "SCALE 100 %", 150.0 },
        { "SCALE", "SCALE 100 %", none },
        { "M -3", "M -6.00 dB", -3.0 },
        { "SCALE 150", "", none }, // a word the value is not shown with is a typo
        { "abc 5", "SCALE 100 %", none },
    };

    for (const auto& c : cases)
    {
        // The typed text is decoded as UTF-8 so that the three-byte typographic minus reaches read
        // as one character.
        const auto typed = juce::String (juce::CharPointer_UTF8 (c.typed));
        SCOPED_TRACE ("\"" + typed + "\" shown as \"" + c.shown + "\"");
        const auto read = TypedNumber::read (typed, c.shown);

        if (std::isnan (c.value))
        {
            // gtest evaluates the streamed message only when the check fails, which is exactly
            // when read holds a value, so dereferencing it there prints the unexpected number.
            EXPECT_FALSE (read.has_value()) << *read;
        }
        else
        {
            ASSERT_TRUE (read.has_value());
            // The values compare exactly, so a result such as "2.5k" must come out as exactly
            // 2500.0.
            EXPECT_EQ (*read, c.value);
        }
    }
}
