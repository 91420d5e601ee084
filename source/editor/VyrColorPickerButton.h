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
    /** Places the selector on the display component below the swatch, right-aligned with it,
        selectorWidth wide and at most 400 high (as it appears there, drawn at selectorZoom),
        2 pixels in from the display's edges. */
    void resized() override;

    static constexpr int selectorWidth = 420;
    /** The selector is drawn this much larger than its own layout. */
    static constexpr float selectorZoom = 2.0f;

private:
    void placeSelector();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Component& display;
    /** The framework's own drawing for the selector: the editor's slider layout would lay each
        slider's value box over its track. Declared first, so that it outlives the selector. */
    juce::LookAndFeel_V4 selectorLookAndFeel;
    std::unique_ptr<juce::ColourSelector> selector;
    juce::Colour colour { juce::Colours::black };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrColorPickerButton)
};
