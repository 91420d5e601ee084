#include "ValueTextEditor.h"

ValueTextEditor::ValueTextEditor (const juce::String& componentName)
    : juce::TextEditor (componentName)
{
    // The field selects on its own terms (below); the framework's variant lets the caret land
    // where a second click of a double click falls.
    setSelectAllWhenFocused (false);
    // The right button opens a value for typing; inside the field it shows no menu either.
    setPopupMenuEnabled (false);
}

//==============================================================================
void ValueTextEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
    selectAll();
    openingClicks = true;
    focusedByPress = cause == focusChangedByMouseClick;
}

void ValueTextEditor::mouseDown (const juce::MouseEvent& e)
{
    // A new single left click inside the open field edits as usual; the press that focused it, the
    // further clicks of the same double click and right clicks (which open the bar sliders'
    // values) belong to the opening.
    const auto partOfOpening = focusedByPress || e.getNumberOfClicks() > 1 || e.mods.isPopupMenu();
    focusedByPress = false;

    if (! partOfOpening)
        openingClicks = false;

    if (openingClicks)
        selectAll();
    else if (! e.mods.isPopupMenu())
        juce::TextEditor::mouseDown (e);
}

void ValueTextEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! openingClicks)
        juce::TextEditor::mouseDrag (e);
}

void ValueTextEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! openingClicks && ! e.mods.isPopupMenu())
        juce::TextEditor::mouseUp (e);
}

void ValueTextEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (openingClicks)
        selectAll();
    else
        juce::TextEditor::mouseDoubleClick (e);
}

bool ValueTextEditor::keyPressed (const juce::KeyPress& key)
{
    openingClicks = false;
    return juce::TextEditor::keyPressed (key);
}
