#pragma once

#include "VyrPresetListBox.h"

/** The metadata panel of the preset browser: soundbank, tags, author and description of the
    selected preset, with a flag per field that records an edit, so that a save writes exactly
    the fields the user changed. It dims the browser's save icon while there is nothing to save. */
class PresetInfoComponent : public juce::Component,
                            public juce::TextEditor::Listener
{
public:
    /** presetList: the catalogue whose selection is shown; saveButton: the browser's save icon. */
    PresetInfoComponent (VyrPresetListBox& presetList, const juce::Font& font, float scale, juce::Button& saveButton);
    ~PresetInfoComponent() override;

    /** Refills the fields from the selected preset (empty when none) and clears the edit flags. */
    void updateData();

    /** Empties the fields without notifications and clears the edit flags. */
    void clearData();

    /** Takes the browser's zoom and font height, then lays itself out again. */
    void setScaling (float scale);

    /** Lights the save icon and lets it be pressed, or dims it and keeps it from acting. */
    void setSaveAvailable (bool available);

    [[nodiscard]] bool anyFieldEdited() const noexcept { return authorEdited || soundbankEdited || tagsEdited || descriptionEdited; }
    void clearEditFlags() noexcept { authorEdited = soundbankEdited = tagsEdited = descriptionEdited = false; }

    void resized() override;
    void textEditorTextChanged (juce::TextEditor&) override;

    /** Called with the reason when a typed or pasted text is cut to what a preset keeps. */
    std::function<void (const juce::String&)> onTextCut;

    VyrPresetListBox& presetList;
    juce::Label authorLabel, soundbankLabel, tagsLabel, descriptionLabel;
    juce::TextEditor authorEditor, soundbankEditor, tagsEditor, descriptionEditor;
    juce::Font panelFont;
    float panelScale;
    juce::Button& saveButton;
    bool authorEdited = false, soundbankEdited = false, tagsEdited = false, descriptionEdited = false;

private:
    void applyFont();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetInfoComponent)
};
