#pragma once

#include "IColourChanged.h"
#include "VyrTextButton.h"
#include "core/VyrPropertiesBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The colour-scheme panel: buttons for the six built-in schemes, the two theme colours as editable
    hexadecimal lines, SAVE and LOAD of ".vyreqcolor" files, and X, which closes the panel and stores
    the scheme under "Colors". Every change goes to the colour target at once. Owned by the options
    menu and shown over the main panel; message thread only.

    The colour text is each colour's ARGB value in lower-case hexadecimal followed by ";"
    ("ff222222;ffcccccc;"); it is both the settings value and a colour file's content.
*/
class VyrColourDialog : public juce::Component,
                        private juce::TextEditor::Listener
{
public:
    /** properties, parent and colourTarget must outlive the dialog. Reads the stored scheme and
        applies it to the target (not as a dialog choice); the dialog is not added to any parent. */
    VyrColourDialog (VyrPropertiesBase& properties, juce::Component& parent, IColourChanged& colourTarget);
    ~VyrColourDialog() override;

    //==============================================================================
    /** The colour text of the current colours. */
    [[nodiscard]] juce::String getActualColoursAsString() const;
    /** Replaces the colours with those read from text; a text that does not hold exactly two
        colours gives the default scheme. */
    void textToActualColours (const juce::String& text);
    /** Shows the colours as upper-case lines; with notify the edit is applied like a typed one. */
    void setActualColourAsText (bool notify);

    /** The colours a text holds (background, text colour), as written, alpha included; or the
        default scheme. Tokens end at ";" (and, with lineFeedsEndTokens, at a line feed: the
        editor's lines) except between two "/"; blank tokens are dropped; within a token every
        character that is not a hexadecimal digit is skipped and the last eight digits count.
        One pass over the text; a text longer than maxColourTextLength is not read at all. */
    [[nodiscard]] static juce::Array<juce::Colour> parseColourText (const juce::String& text, bool lineFeedsEndTokens = false);

    /** No one writes two colours in more characters: a longer text is refused, and said so. */
    static constexpr int maxColourTextLength = 65536;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String colorsKey { "Colors" };
    /** The colours last applied: background, then text colour. */
    juce::Array<juce::Colour> colours;

private:
    //==============================================================================
    void textEditorTextChanged (juce::TextEditor&) override;
    /** Reads a text into colours; a text over the cap gives the default scheme and the message. */
    void readText (const juce::String& text, bool lineFeedsEndTokens);
    void close();
    void applyScheme (const juce::Array<juce::Colour>& scheme);
    void saveToFile();
    void loadFromFile();
    [[nodiscard]] VyrTextButton& addButton (std::unique_ptr<VyrTextButton>& button, const juce::String& caption);

    std::unique_ptr<VyrTextButton> closeButton, blackButton, grayButton, beigeButton, blueButton, brownButton,
                                   whiteButton, saveButton, loadButton;
    VyrPropertiesBase& properties;
    juce::Component& parent;
    IColourChanged& colourTarget;
    juce::TextEditor colourEditor;
    juce::TextEditor labelEditor;
    /** Says that a colour text was too long to be read; hidden otherwise. */
    juce::Label messageLabel;
    const juce::StringArray labels { "Background", "Text" };
    std::unique_ptr<juce::FileChooser> chooser;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrColourDialog)
};
