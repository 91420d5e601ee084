#pragma once

#include "VyrLookAndFeelBase.h"

/** The editor-wide look-and-feel. Installed as the desktop's default, its typeface mapping decides
    the fonts of all text the plug-in draws: "title" is Russo One, "regular" and "medium" the Poppins
    weights of those names, every other name Poppins SemiBold when bold and Poppins Medium otherwise.
    Message thread only.
*/
class VyrLookAndFeel : public VyrLookAndFeelBase
{
public:
    VyrLookAndFeel() = default;

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    juce::Font getPopupMenuFont() override;
    /** Framework width; every item, separators included, is 36 pixels high. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    /** 20 points inside a slider or directly on the main panel, 17 points elsewhere. */
    juce::Font getLabelFont (juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    /** A 22-pixel text box across the top; an "ImageSlider"'s text box covers the whole slider. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    [[nodiscard]] juce::Colour getActualTextColour (juce::Component&) const override;
    [[nodiscard]] juce::Colour getActualBackgroundColour (juce::Component&) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrLookAndFeel)
};
