#pragma once

#include "VyrButton.h"

#include <functional>

/** An in-editor message box: a dimmed overlay over its parent with a centred box holding a message
    and a row of buttons. The first press of a button reports the button's index and takes the
    dialog off its parent. Escape takes it off without an answer: shown, the dialog holds the
    keyboard focus (its creator brings it to the front with the focus); other keys are left unused.

    The dialog has one owner, which keeps it (typically in a std::unique_ptr) and deletes it later,
    for instance when it shows the next dialog; the dialog never deletes itself, because its
    button's mouse handler is still running when it closes. Message thread only.
*/
class VyrDialogComponent : public juce::Component,
                           private juce::Button::Listener
{
public:
    /** parent: the component that shows the dialog; the creator adds the dialog to it.
        onButton: receives the index of the pressed button in buttonTexts; it must not delete the dialog. */
    VyrDialogComponent (juce::Component& parent, const juce::String& message, int boxWidth, int boxHeight,
                        float fontHeight, const juce::StringArray& buttonTexts, std::function<void (int)> onButton);
    ~VyrDialogComponent() override;

    /** The box in the dialog's coordinates, valid after the first layout. */
    [[nodiscard]] juce::Rectangle<int> getBox() const noexcept { return box; }
    /** The buttons, in the order of the texts given at construction. */
    [[nodiscard]] const juce::OwnedArray<VyrButton>& getButtons() const noexcept { return buttons; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void buttonClicked (juce::Button*) override;

    juce::Component& parent;
    const juce::String message;
    const int boxWidth;
    const int boxHeight;
    juce::OwnedArray<VyrButton> buttons;
    juce::Rectangle<int> box;
    const float fontHeight;
    const int buttonHeight;
    std::function<void (int)> onButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrDialogComponent)
};
