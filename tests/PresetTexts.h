#pragma once

#include <juce_core/juce_core.h>

/** Pieces of the texts users type into a preset's fields, in scripts whose characters XML
    writers escape. */
namespace preset_texts
{
/** A named text of a table. */
struct Text
{
    const char* name;
    juce::String text;
};

/** The piece repeated and cut to exactly length characters. */
inline juce::String repeatedTo (const juce::String& piece, int length)
{
    return juce::String::repeatedString (piece, length / piece.length() + 1).substring (0, length);
}

inline const juce::String cyrillic { juce::CharPointer_UTF8 ("\xd0\x96") };                            // Ж
inline const juce::String japanese { juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e") }; // 日本語
inline const juce::String emoji { juce::CharPointer_UTF8 ("\xf0\x9f\x8e\x9b\xef\xb8\x8f") };          // 🎛️ (two code points)

/** A user's preset file of this name: one high-pass band. */
inline juce::String oneBandPreset (const juce::String& name)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<vyr curprogram="0" version="3" presetName=")" + name + R"(">
  <program programname=")" + name + R"(" selectedband="0">
    <parametriceq visibledecibelrange="18">
      <eq type="4" q="0.707" gain="0" frequency="80" dboctave="1" mode="0" on="1" enabled="1"/>
    </parametriceq>
  </program>
</vyr>
)";
}
} // namespace preset_texts
