#pragma once

#include "MomentaryButton.h"

/** A flat text button of the preset browser and its dialogs: a filled face, lighter while on, with
    the text in the other colour. Message thread only.
*/
class VyrButton : public MomentaryButton<juce::Button>
{
public:
    /** momentary: on while pressed, reporting both the press and the release. */
    VyrButton (const juce::String& text, bool momentary);

    /** Sets the colour the face blends towards; see paintButton. */
    virtual void setBackgroundColour (juce::Colour);

    //==============================================================================
    /** Point height of the text. */
    float fontHeight = 13.0f;
    /** The text colour while off, and what the face is mostly made of while on. */
    juce::Colour foregroundColour { 0xffa0a0a0 };

    //==============================================================================
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

protected:
    juce::Colour backgroundColour { 0xff1c1c1e };

private:
    const juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrButton)
};
