/*
 * Shows a modal-looking message box inside its parent: a translucent black fill over the dialog's
 * whole area and a dark centred box. The message is near the top and the buttons are laid edge to
 * edge along the box's bottom. Each button reports its index through onButton and then removes the
 * dialog from its parent; Escape removes it without a report. resized must run before the box and
 * buttons have positions.
 */
#include "VyrDialogComponent.h"

#include "VyrLookAndFeelBase.h"

VyrDialogComponent::VyrDialogComponent (juce::Component& parentComponent, const juce::String& messageText,
                                        int width, int height, float textHeight,
                                        const juce::StringArray& buttonTexts, std::function<void (int)> callback)
    : parent (parentComponent),
      message (messageText),
      boxWidth (width),
      boxHeight (height),
      fontHeight (textHeight),
      buttonHeight ((int) (textHeight * 2.4f)),
      onButton (std::move (callback))
{
    // Needed so Escape reaches keyPressed once the creator gives the dialog the focus.
    setWantsKeyboardFocus (true);

    for (const auto& text : buttonTexts)
    {
        // The true argument is what makes the buttons latch on press; buttonClicked relies on that
        // toggle state to act only once.
        auto* button = buttons.add (new VyrButton (text, true));
        // The answers read as large as the question.
        button->fontHeight = textHeight;
        button->addListener (this);
        addAndMakeVisible (button);
    }
}

VyrDialogComponent::~VyrDialogComponent()
{
    // The buttons are owned by the array and outlive this body, so the dialog stops listening
    // before they are destroyed.
    for (auto* button : buttons)
        button->removeListener (this);
}

//==============================================================================
void VyrDialogComponent::resized()
{
    // Centred in the dialog's own bounds; a box larger than the dialog gets a negative origin.
    box = { (getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight };

    if (buttons.isEmpty())
        return;

    // Integer division: for example, a 500 px box with three buttons gives 166 px each, leaving 2
    // px unfilled at the right. The 1 px cut from each width leaves a gap between neighbours.
    const auto buttonWidth = boxWidth / buttons.size();

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (box.getX() + i * buttonWidth, box.getBottom() - buttonHeight, buttonWidth - 1, buttonHeight);
}

void VyrDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x66000000));
    g.setColour (juce::Colour (0xff121212));
    g.fillRoundedRectangle (box.toFloat(), 1.0f);

    g.setColour (juce::Colour (0xffaaaaaa));
    g.setFont (VyrLookAndFeelBase::getFont (fontHeight, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    // The message is inset 40 px on every side; the jmax calls keep the text area's size at zero
    // or more for boxes under 80 px.
    g.drawFittedText (message, box.getX() + 40, box.getY() + 40, juce::jmax (box.getWidth(), 80) - 80,
                      juce::jmax (box.getHeight(), 80) - 80, juce::Justification::centredTop, 4);
}

bool VyrDialogComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves every other key to the parent chain.
    if (key != juce::KeyPress::escapeKey)
        return false;

    // Cancelled: nothing is answered.
    parent.removeChildComponent (this);
    return true;
}

void VyrDialogComponent::buttonClicked (juce::Button* button)
{
    // The buttons are momentary: act on the press, not on the release that follows it.
    if (! button->getToggleState())
        return;

    // Checked after the callback, so the dialog is not touched if the callback deleted it.
    const juce::Component::SafePointer<VyrDialogComponent> self (this);

    // The index is -1 if the button is not one of this dialog's own.
    if (onButton)
        onButton (buttons.indexOf (static_cast<VyrButton*> (button)));

    // Closing only takes the dialog off its parent; its owner deletes it once no handler of it runs.
    if (self != nullptr)
        parent.removeChildComponent (this);
}
