#pragma once

#include <juce_core/juce_core.h>

/** Tells a value the user typed from a typo. A text that does not read as a number must keep the
    old value: the parameters' own parsers read such a text as 0, which can be an extreme of the
    range (10 Hz, 0 dB volume, 0.1 Q) and so a loud jump at the output.
*/
class TypedNumber
{
public:
    /** True when typed reads as a number: after spaces and an optional caption word that shown
        also begins with ("SCALE" in "SCALE 100 %"), a sign, then a digit, a point and a digit, or
        "inf" (the text of the bottom of a level). shown: the control's current value text. */
    [[nodiscard]] static bool isNumber (const juce::String& typed, const juce::String& shown = {});
};
