#include "VyrColourDialog.h"

#include "VyrColourSchemes.h"
#include "VyrLookAndFeelBase.h"
#include "presets/AtomicFileWriter.h"

namespace
{
const juce::String colourFilePattern { "*.vyreqcolor" };

/** The text cut at ";" except between two "/", without blank tokens. */
juce::StringArray colourTokens (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ";", "/");
    tokens.removeEmptyStrings (true);
    return tokens;
}

/** The hexadecimal digits of token as one value; other characters are skipped, and only the last
    eight digits remain, as in a 32-bit accumulator. */
juce::uint32 hexValue (const juce::String& token)
{
    juce::uint32 value = 0;

    for (auto c : token)
        if (const auto digit = juce::CharacterFunctions::getHexDigitValue (c); digit >= 0)
            value = (value << 4) | (juce::uint32) digit;

    return value;
}
} // namespace

VyrColourDialog::VyrColourDialog (VyrPropertiesBase& settings, juce::Component& parentComponent, IColourChanged& target)
    : properties (settings), parent (parentComponent), colourTarget (target)
{
    addButton (closeButton, "X").onClick = [this] { close(); };
    addButton (blackButton, "BLACK").onClick = [this] { applyScheme (VyrColourSchemes::DefaultColours); };
    addButton (brownButton, "BROWN").onClick = [this] { applyScheme (VyrColourSchemes::BrownColours); };
    addButton (blueButton, "BLUE").onClick = [this] { applyScheme (VyrColourSchemes::BlueColours); };
    addButton (grayButton, "GRAY").onClick = [this] { applyScheme (VyrColourSchemes::GrayColours); };
    addButton (beigeButton, "BEIGE").onClick = [this] { applyScheme (VyrColourSchemes::BeigeColours); };
    addButton (whiteButton, "WHITE").onClick = [this] { applyScheme (VyrColourSchemes::WhiteColours); };
    addButton (saveButton, "SAVE").onClick = [this] { if (saveButton->getToggleState()) saveToFile(); };
    addButton (loadButton, "LOAD").onClick = [this] { if (loadButton->getToggleState()) loadFromFile(); };

    const auto font = VyrLookAndFeelBase::getFont (15.0f, juce::Font::plain, juce::Font::getDefaultSansSerifFontName());

    for (auto* editor : { &labelEditor, &colourEditor })
    {
        editor->setMultiLine (true, true);
        editor->setFont (font);
        addAndMakeVisible (*editor);
    }

    labelEditor.setReadOnly (true);
    labelEditor.setText (labels.joinIntoString ("\r\n"), false);

    colourEditor.setScrollbarsShown (false);
    colourEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xff121212));
    colourEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff121212));
    colourEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff898989));
    colourEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff8989ff));
    colourEditor.addListener (this);

    textToActualColours (properties.getProperty (colorsKey, {}));
    setActualColourAsText (false);
    colourTarget.updateColours (colours, false);
    initialised = true;
}

VyrColourDialog::~VyrColourDialog()
{
    colourEditor.removeListener (this);
}

VyrTextButton& VyrColourDialog::addButton (std::unique_ptr<VyrTextButton>& button, const juce::String& caption)
{
    button = std::make_unique<VyrTextButton> (caption, true, false);
    addAndMakeVisible (*button);
    return *button;
}

//==============================================================================
juce::String VyrColourDialog::getActualColoursAsString() const
{
    juce::String text;

    for (const auto& colour : colours)
        text << juce::String::toHexString ((int) colour.getARGB()) << ";";

    return text;
}

juce::Array<juce::Colour> VyrColourDialog::parseColourText (const juce::String& text)
{
    const auto tokens = colourTokens (text);

    if (tokens.size() != VyrColourSchemes::DefaultColours.size())
        return VyrColourSchemes::DefaultColours;

    juce::Array<juce::Colour> parsed;

    for (const auto& token : tokens)
    {
        const juce::Colour colour (hexValue (token));
        parsed.add (colour.isTransparent() ? colour.withAlpha ((juce::uint8) 0xff) : colour);
    }

    return parsed;
}

void VyrColourDialog::textToActualColours (const juce::String& text)
{
    colours = parseColourText (text);
}

void VyrColourDialog::setActualColourAsText (bool notify)
{
    colourEditor.setText (getActualColoursAsString().replace (";", "\r\n").toUpperCase(), notify);
}

void VyrColourDialog::textEditorTextChanged (juce::TextEditor& editor)
{
    textToActualColours (editor.getText().replace ("\n", ";"));
    colourTarget.updateColours (colours, initialised);
}

//==============================================================================
void VyrColourDialog::close()
{
    if (parent.getIndexOfChildComponent (this) >= 0)
        parent.removeChildComponent (this);

    setVisible (false);
    properties.setProperty (colorsKey, getActualColoursAsString());
}

void VyrColourDialog::applyScheme (const juce::Array<juce::Colour>& scheme)
{
    colours = scheme;
    setActualColourAsText (true);
}

void VyrColourDialog::saveToFile()
{
    chooser = std::make_unique<juce::FileChooser> ("Save colors", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   colourFilePattern, true);

    // The overwrite warning matters here: a chosen name is written as typed, replacing any file.
    constexpr auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (flags, [self = juce::Component::SafePointer<VyrColourDialog> (this)] (const juce::FileChooser& fc)
    {
        if (const auto file = fc.getResult(); self != nullptr && file.getFullPathName().isNotEmpty())
            AtomicFileWriter::replaceWithText (file, self->getActualColoursAsString());
    });
}

void VyrColourDialog::loadFromFile()
{
    chooser = std::make_unique<juce::FileChooser> ("Load colors", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   colourFilePattern, true);

    constexpr auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [self = juce::Component::SafePointer<VyrColourDialog> (this)] (const juce::FileChooser& fc)
    {
        if (const auto file = fc.getResult(); self != nullptr && file.getFullPathName().isNotEmpty())
        {
            self->textToActualColours (file.loadFileAsString());
            self->setActualColourAsText (true);
            self->colourTarget.updateColours (self->colours, self->initialised);
        }
    });
}

//==============================================================================
void VyrColourDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff121212));
}

void VyrColourDialog::resized()
{
    closeButton->setBounds (getWidth() - 32, 2, 30, 30);
    labelEditor.setBounds (40, closeButton->getBottom() + 20, 120, 300);
    colourEditor.setBounds (labelEditor.getRight() + 20, labelEditor.getY(), 100, 300);
    blackButton->setBounds (colourEditor.getRight() + 20, labelEditor.getY(), 100, 30);

    auto* above = blackButton.get();

    for (auto* button : { grayButton.get(), beigeButton.get(), brownButton.get(), blueButton.get(), whiteButton.get() })
    {
        button->setBounds (above->getBounds().translated (0, above->getHeight() + 4));
        above = button;
    }

    loadButton->setBounds (whiteButton->getBounds().translated (0, whiteButton->getHeight() + 24));
    saveButton->setBounds (loadButton->getBounds().translated (0, loadButton->getHeight() + 4));
}
