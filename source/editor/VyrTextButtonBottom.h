#pragma once

#include "HoverToggleButton.h"

/** The latching text button of the lower panels, drawn on the theme panel with a hover overlay; its
    text is lit while it is on. Message thread only.
*/
class VyrTextButtonBottom : public HoverToggleButton
{
public:
    /** text: UTF-8 captions such as "Ø" must be built with juce::CharPointer_UTF8. */
    explicit VyrTextButtonBottom (const juce::String& text);

    //==============================================================================
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrTextButtonBottom)
};
