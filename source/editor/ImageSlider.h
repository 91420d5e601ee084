#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A flat bar slider of the main panel (volume, balance, mid/side, gain scale): a bipolar bar
    growing from the centre when horizontal, a bar rising from the bottom when vertical. Its value
    text covers the slider, and a right click opens that text for typing when text entry is enabled.
    Message thread only.
*/
class ImageSlider : public juce::Slider
{
public:
    /** horizontal: a bipolar bar from the centre; otherwise a bar rising from the bottom. */
    explicit ImageSlider (bool horizontal);

    //==============================================================================
    /** The value text is shown and a right click opens it for typing; read at each layout. */
    bool textEntryEnabled = true;
    /** Draws "L" and "R" at the two ends (balance). */
    bool showLeftRightLabels = false;

    /** The bar's colour over the given background, for a value text in the given colour: the text
        keeps its contrast on the bar. */
    [[nodiscard]] static juce::Colour barColour (juce::Colour background, juce::Colour text);

    /** The value text over the slider; a child only after the first layout with a non-zero width. */
    [[nodiscard]] juce::Label& getTextBox() noexcept { return *textBox; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    /** Keys are not the slider's: they pass on to the host, also those its open text field leaves. */
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void paint (juce::Graphics&) override;
    void resized() override;
    void valueChanged() override;

private:
    void showValueText();
    /** The text box's typed text, when it reads as a number, becomes the value. */
    void applyTypedText();

    const bool horizontal;
    std::unique_ptr<juce::Label> textBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSlider)
};
