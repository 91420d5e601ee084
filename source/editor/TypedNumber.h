#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reads a value the user typed, and tells it from a typo. A text that is not wholly a number
    must keep the old value: the parameters' own parsers read "12abc" as 12 and "inf" as the top
    of the range, a loud jump at the output for a slip of the finger.
*/
class TypedNumber
{
public:
    /** The number typed reads as, or nothing. Accepted, around spaces: the caption word that shown
        begins with ("SCALE" in "SCALE 100 %"), a sign ('+', '-' or the typographic minus), a
        decimal number with a point or a comma and an optional exponent, "k" for thousands, and a
        unit ("Hz", "dB", "%", "ms", or the one shown ends with). "-inf" is read as minus
        infinity, which every field limits to its minimum like any other negative beyond it;
        "inf" is no value the user can mean. shown: the control's current value text. */
    [[nodiscard]] static std::optional<double> read (const juce::String& typed, const juce::String& shown = {});

    /** The number as a text that the parameters' parsers and the framework's slider read back. */
    [[nodiscard]] static juce::String plainText (double number);
};
