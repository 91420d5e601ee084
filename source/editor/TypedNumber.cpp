#include "TypedNumber.h"

namespace
{
/** The leading word of a value text when a space follows it, as in "SCALE 100 %" or "M -6.00 dB". */
juce::String captionOf (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const auto word = trimmed.initialSectionContainingOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return word.isNotEmpty() && trimmed.substring (word.length()).startsWithChar (' ') ? word : juce::String();
}
} // namespace

bool TypedNumber::isNumber (const juce::String& typed, const juce::String& shown)
{
    auto text = typed.trimStart();

    if (const auto caption = captionOf (shown); caption.isNotEmpty() && text.startsWithIgnoreCase (caption))
        text = text.substring (caption.length()).trimStart();

    if (text.startsWithChar ('+') || text.startsWithChar ('-'))
        text = text.substring (1);

    if (text.startsWithIgnoreCase ("inf"))
        return true;

    if (text.startsWithChar ('.'))
        text = text.substring (1);

    return juce::CharacterFunctions::isDigit (text[0]);
}
