/*
 * Builds the metadata panel: four text editors with labels, each reporting its changes back to the
 * panel. A change sets that field's edit flag and lights the browser's save icon, but only while
 * the selected preset still exists on disk. updateData and clearData refill or empty the editors
 * with setText (text, false), which sends no change message, so a refill never counts as an edit.
 * The author, soundbank and description editors take a length filter that cuts input to what a
 * preset keeps and passes the reason to onTextCut. The panel takes over the save button's onClick
 * and gives it back in its destructor.
 */
#include "PresetInfoComponent.h"

#include <tuple>

namespace
{
// Alpha of the save icon while there is nothing to save, and right after a save.
constexpr float dimmedAlpha = 0.5f;

/** Takes typed or pasted text up to what a preset keeps of the field, and says so when it cuts. */
class KeptLength : public juce::TextEditor::InputFilter
{
public:
    KeptLength (int maxLengthToKeep, std::function<void()> whenCut)
        : maxLength (maxLengthToKeep), onCut (std::move (whenCut))
    {
    }

    // room is what the field can still take once the highlighted text, which the new input
    // replaces, is gone. Example: limit 100, 95 characters held, 10 of them selected: room is 100
    // - 85 = 15. A 20-character paste keeps its first 15 characters and calls onCut.
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override
    {
        const auto room = maxLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());

        if (newInput.length() <= room)
            return newInput;

        // onCut is called on each cut input, before the shortened text is returned.
        onCut();
        // room is below zero when the field already holds more than maxLength; jmax then takes
        // nothing rather than asking for a negative length.
        return newInput.substring (0, juce::jmax (0, room));
    }

private:
    const int maxLength;
    const std::function<void()> onCut;
};
} // namespace

PresetInfoComponent::PresetInfoComponent (VyrPresetListBox& list, const juce::Font& font, float scale, juce::Button& save)
    : presetList (list), panelFont (font.withStyle (juce::Font::plain)), panelScale (scale), saveButton (save)
{
    // Only the single-line fields lose their border; the description keeps the editor's own.
    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor })
        editor->setBorder ({});

    // Multi-line with word wrap, so the description wraps inside the two-row box resized gives it.
    descriptionEditor.setMultiLine (true, true);

    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
    {
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x66121212));
        editor->setJustification (juce::Justification::topLeft);
        // The panel listens to every editor; textEditorTextChanged tells them apart by address.
        editor->addListener (this);
        addAndMakeVisible (editor);
    }

    // The tags field gets no length filter here; each of the other three fields gets a limit from
    // PresetData.
    for (const auto& [editor, field, maxLength] : { std::tuple { &authorEditor, "author", PresetData::maxAuthorLength },
                                                    std::tuple { &soundbankEditor, "soundbank", PresetData::maxSoundbankLength },
                                                    std::tuple { &descriptionEditor, "description", PresetData::maxDescriptionLength } })
    {
        // The message is built once per field, when the filter is made. The editor owns the filter
        // (true). The lambda reads onTextCut at call time, so the browser may set it after
        // construction.
        editor->setInputFilter (new KeptLength (maxLength, [this, message = PresetData::describeLimit (field, maxLength) + " The rest was not taken."]
                                                           {
                                                               if (onTextCut != nullptr)
                                                                   onTextCut (message);
                                                           }),
                                true);
    }

    authorEditor.setComponentID ("author");
    soundbankEditor.setComponentID ("soundbank");
    tagsEditor.setComponentID ("tags");
    descriptionEditor.setComponentID ("description");

    authorLabel.setText ("Author:", juce::dontSendNotification);
    soundbankLabel.setText ("Soundbank:", juce::dontSendNotification);
    tagsLabel.setText ("Tags:", juce::dontSendNotification);
    descriptionLabel.setText ("Description:", juce::dontSendNotification);

    for (auto* label : { &authorLabel, &soundbankLabel, &tagsLabel, &descriptionLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }

    // Sets the panel font on every label and editor, including text the editors already hold.
    applyFont();

    // Runs after the browser has handled the press: the icon is dim again once the save is done.
    saveButton.onClick = [this]
    {
        // Only a press that left the toggle state on dims the icon; other button messages leave it
        // as it is.
        if (saveButton.getToggleState())
            saveButton.setAlpha (dimmedAlpha);
    };
}

PresetInfoComponent::~PresetInfoComponent()
{
    // The lambda captures this; clearing it keeps the browser's save button from calling into a
    // destroyed panel.
    saveButton.onClick = nullptr;
}

void PresetInfoComponent::applyFont()
{
    for (auto* label : { &authorLabel, &soundbankLabel, &tagsLabel, &descriptionLabel })
        label->setFont (panelFont);

    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
    {
        editor->setFont (panelFont);
        editor->applyFontToAllText (panelFont);
    }
}

void PresetInfoComponent::setScaling (float scale)
{
    panelScale = scale;
    // The font height follows the zoom: at scale 1.2 the point height is 19 × 1.2 = 22.8.
    panelFont = panelFont.withPointHeight (19.0f * scale);
    applyFont();
    // Lays out again with the new panelScale.
    resized();
}

void PresetInfoComponent::resized()
{
    // lw is the label width, r the row height and g the gap between rows; at scale 1 these are
    // 130, 32 and 2.
    const auto s = panelScale;
    const auto width = getWidth();
    const auto lw = (int) (130.0f * s);
    const auto r = (int) (32.0f * s);
    const auto g = (int) (2.0f * s);
    // Two columns only where each field is still twice as wide as its label: narrower fields
    // cut a soundbank or an author's name in the middle of a word.
    const auto columns = width / 2 - lw >= 2 * lw ? 2 : 1;
    // Example at scale 1 and width 800: 400 - 130 = 270 ≥ 260, so two columns, each field 270
    // wide. At width 700: 220 < 260, so one column with fields 700 - 130 = 570 wide.
    const auto fw = (int) ((float) width / (float) columns - (float) lw);
    // The description takes two lines; it is the longest text of a preset.
    const auto descriptionHeight = 2 * r + g;

    soundbankLabel.setBounds (0, 0, lw, r);
    tagsLabel.setBounds (0, r + g, lw, r);
    soundbankEditor.setBounds (lw, 0, fw, r);
    tagsEditor.setBounds (lw, r + g, fw, r);

    // Two columns: soundbank and tags on the left, author and description on the right, 4 scaled
    // units apart.
    if (columns == 2)
    {
        const auto x = lw + fw + (int) (4.0f * s);
        authorLabel.setBounds (x, 0, lw, r);
        descriptionLabel.setBounds (x, r + g, lw, r);
        authorEditor.setBounds (x + lw, 0, fw, r);
        descriptionEditor.setBounds (x + lw, r + g, fw, descriptionHeight);
    }
    else
    {
        // One column: author and description go below, on the third and fourth rows.
        authorLabel.setBounds (0, 2 * (r + g), lw, r);
        descriptionLabel.setBounds (0, 3 * (r + g), lw, r);
        authorEditor.setBounds (lw, 2 * (r + g), fw, r);
        // The browser sizes this panel from descriptionEditor's bottom, so the description stays
        // the lowest child in either layout.
        descriptionEditor.setBounds (lw, 3 * (r + g), fw, descriptionHeight);
    }
}

void PresetInfoComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    // Edits count only for a preset that is selected and still on disk: nothing else could be saved.
    const auto selected = presetList.getSelectedPreset();

    if (! selected.has_value() || ! juce::File (selected->filePath).existsAsFile())
        return;

    // An editor that is not one of the four sets no flag and leaves the save state as it is.
    if (&editor == &authorEditor)
        authorEdited = true;
    else if (&editor == &soundbankEditor)
        soundbankEdited = true;
    else if (&editor == &tagsEditor)
        tagsEdited = true;
    else if (&editor == &descriptionEditor)
        descriptionEdited = true;
    else
        return;

    // Any flagged field keeps save available; the flags stay set until updateData, clearData or
    // clearEditFlags.
    setSaveAvailable (true);
}

void PresetInfoComponent::setSaveAvailable (bool available)
{
    // A disabled button does not act, and the alpha shows which state the icon is in.
    saveButton.setEnabled (available);
    saveButton.setAlpha (available ? 1.0f : dimmedAlpha);
}

void PresetInfoComponent::updateData()
{
    // The save state and the flags are reset first; the setText calls below with false send no
    // change message, so they set no flag.
    setSaveAvailable (false);
    clearEditFlags();

    // With no selection, a default PresetData empties every field.
    const auto record = presetList.getSelectedPreset().value_or (PresetData());
    authorEditor.setText (record.author, false);
    soundbankEditor.setText (record.soundbank, false);
    // Tags are shown joined by single spaces.
    tagsEditor.setText (record.tags.joinIntoString (" "), false);
    descriptionEditor.setText (record.description, false);

    // Show each value from its start; a long one would otherwise show only its end.
    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
        editor->setCaretPosition (0);
}

void PresetInfoComponent::clearData()
{
    // Emptied without change messages, so no flag is set here either.
    for (auto* editor : { &authorEditor, &soundbankEditor, &tagsEditor, &descriptionEditor })
        editor->setText ({}, false);

    clearEditFlags();
}
