#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

/** A colour swatch. A click opens a colour selector over the display component (the main panel);
    every change in the selector becomes the swatch's colour and is reported through onColourPicked.
    The display component removes the selector again when the user clicks elsewhere.
    Message thread only.
*/
class VyrColorPickerButton : public juce::Component,
                             private juce::ChangeListener
{
public:
    /** display: the component the selector is shown on; it must outlive the button. */
    explicit VyrColorPickerButton (juce::Component& display);
    ~VyrColorPickerButton() override;

    /** Shows colour in the swatch without reporting it. */
    void setCurrentColour (juce::Colour);
    [[nodiscard]] juce::Colour getCurrentColour() const noexcept { return colour; }

    /** The selector, shown as a child of the display component while open. */
    [[nodiscard]] juce::Component& getSelector() noexcept { return *selector; }

    /** Receives each colour picked in the selector; must be set before the swatch can be clicked. */
    std::function<void (juce::Colour)> onColourPicked;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Sizes the selector to the display component: 2 pixels in from its edges, at most 400 high. */
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Component& display;
    std::unique_ptr<juce::ColourSelector> selector;
    juce::Colour colour { juce::Colours::black };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrColorPickerButton)
};
