#include "ValueLabel.h"

#include "ValueTextEditor.h"

ValueLabel::ValueLabel()
{
    // The label itself is no place for keys: focused, it would pass arrow keys on to the slider
    // that owns it, which moves the value.
    setMouseClickGrabsKeyboardFocus (false);
}

juce::TextEditor* ValueLabel::createEditorComponent()
{
    // As the framework's own label sets up its editor, with the field that selects its value.
    auto* field = new ValueTextEditor (getName());
    field->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*field);

    const auto copyIfSpecified = [this, field] (int from, int to) {
        if (isColourSpecified (from) || getLookAndFeel().isColourSpecified (from))
            field->setColour (to, findColour (from));
    };
    copyIfSpecified (textWhenEditingColourId, juce::TextEditor::textColourId);
    copyIfSpecified (backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyIfSpecified (outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
    return field;
}
