#include "TypedNumber.h"

#include <cmath>
#include <limits>

namespace
{
const juce::String letters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

/** The leading word of a value text when a space follows it, as in "SCALE 100 %" or "M -6.00 dB". */
juce::String captionOf (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const auto word = trimmed.initialSectionContainingOnly (letters);
    return word.isNotEmpty() && trimmed.substring (word.length()).startsWithChar (' ') ? word : juce::String();
}

/** The unit a value text ends with, as "dB" in "-3.00 dB" or "ms" in "12.0ms". */
juce::String unitOf (const juce::String& text)
{
    const auto trimmed = text.trimEnd();
    int start = trimmed.length();

    while (start > 0 && (letters.containsChar (trimmed[start - 1]) || trimmed[start - 1] == '%'))
        --start;

    return trimmed.substring (start);
}

bool isUnit (const juce::String& text, const juce::String& shown)
{
    if (text.isEmpty())
        return true;

    for (const auto* unit : { "Hz", "dB", "%", "ms" })
        if (text.equalsIgnoreCase (unit))
            return true;

    const auto shownUnit = unitOf (shown);
    return shownUnit.isNotEmpty() && text.equalsIgnoreCase (shownUnit);
}

constexpr juce::juce_wchar typographicMinus = 0x2212;
} // namespace

std::optional<double> TypedNumber::read (const juce::String& typed, const juce::String& shown)
{
    auto text = typed.trim();

    if (const auto caption = captionOf (shown); caption.isNotEmpty() && text.startsWithIgnoreCase (caption))
        text = text.substring (caption.length()).trimStart();

    bool negative = false;

    if (text[0] == '+' || text[0] == '-' || text[0] == typographicMinus)
    {
        negative = text[0] != '+';
        text = text.substring (1);
    }

    if (text.startsWithIgnoreCase ("inf"))
    {
        if (negative && isUnit (text.substring (3).trim(), shown))
            return -std::numeric_limits<double>::infinity();

        return {};
    }

    // Digits with one point or comma, at least one digit, then an optional exponent.
    const auto mantissa = text.initialSectionContainingOnly ("0123456789.,");
    const auto separators = mantissa.length() - mantissa.removeCharacters (".,").length();

    if (mantissa.removeCharacters (".,").isEmpty() || separators > 1)
        return {};

    auto number = mantissa.replaceCharacter (',', '.');
    text = text.substring (mantissa.length());

    if (text.startsWithIgnoreCase ("e"))
    {
        auto exponent = text.substring (1);
        const auto sign = exponent.startsWithChar ('+') || exponent.startsWithChar ('-') ? exponent.substring (0, 1) : juce::String();
        const auto digits = exponent.substring (sign.length()).initialSectionContainingOnly ("0123456789");

        if (digits.isEmpty())
            return {};

        number << "e" << sign << digits;
        text = exponent.substring (sign.length() + digits.length());
    }

    text = text.trimStart();
    auto value = number.getDoubleValue();

    // "k" for thousands, also as in "kHz".
    if (text.startsWithIgnoreCase ("k"))
    {
        value *= 1000.0;
        text = text.substring (1).trimStart();
    }

    if (! isUnit (text, shown) || ! std::isfinite (value))
        return {};

    return negative ? -value : value;
}

juce::String TypedNumber::plainText (double number)
{
    // Plain decimals: the framework's own slider parser stops at an exponent. Every range ends
    // far inside 1e15, so a number beyond, minus infinity included, reads as the same end.
    return juce::String (juce::jlimit (-1.0e15, 1.0e15, number), 9);
}
