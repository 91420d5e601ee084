/*
 * Keeps the caret visible and blinking only while its owner has the focus and no modal component
 * blocks it, and stops the blink timer whenever the caret is hidden.
 */
#include "TextCaret.h"

TextCaret::TextCaret (juce::Component* keyFocusOwner)
    : juce::CaretComponent (keyFocusOwner),
      owner (keyFocusOwner)
{
}

void TextCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    setBounds (characterArea.withWidth (2));
    setVisible (shouldBeShown());

    if (isVisible())
        blinker.startTimer (blinkMs);
    else
        blinker.stopTimer();
}

void TextCaret::blink()
{
    if (shouldBeShown())
    {
        setVisible (! isVisible());
    }
    else
    {
        setVisible (false);
        // Once the focus is lost, the timer stays stopped until the next setCaretPosition.
        blinker.stopTimer();
    }
}

bool TextCaret::shouldBeShown() const
{
    return owner == nullptr || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
}
