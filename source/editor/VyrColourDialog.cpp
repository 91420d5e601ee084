/*
 * Runs the colour-scheme panel. A scheme button, a typed edit or a loaded file each puts two
 * colours into colours and hands them to the colour target; only closing writes them to the
 * settings. All text goes through readText and parseColourText, which fall back to the default
 * scheme unless exactly two colours are read. The flag initialised turns true only at the end of
 * the constructor, and edits pass it as updateColours' second argument.
 */
#include "VyrColourDialog.h"

#include "VyrColourSchemes.h"
#include "VyrLookAndFeelBase.h"
#include "files/AtomicFileWriter.h"

namespace
{
// Both the save and the load chooser filter on this pattern.
const juce::String colourFilePattern { "*.vyreqcolor" };

/** The number of characters of text, counting no further than limit + 1. */
int lengthUpTo (const juce::String& text, int limit)
{
    int length = 0;

    // The loop stops once the count passes limit, so a huge text costs at most limit + 1 steps;
    // the callers only test for more than limit.
    for (auto p = text.getCharPointer(); ! p.isEmpty() && length <= limit; ++p)
        ++length;

    return length;
}

/** The file's text, read no further than a text of more than maxColourTextLength characters
    needs (a character takes at most four bytes), so a huge file is refused without loading it. */
juce::String readAtMostTheCap (const juce::File& file)
{
    juce::FileInputStream in (file);

    // An unopened file gives an empty text, which holds no colours and so reads as the default
    // scheme.
    if (! in.openedOk())
        return {};

    juce::MemoryBlock block;
    // One byte past what maxColourTextLength four-byte characters could fill.
    in.readIntoMemoryBlock (block, (ssize_t) VyrColourDialog::maxColourTextLength * 4 + 1);
    return juce::String::createStringFromData (block.getData(), (int) block.getSize());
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
    // The chooser opens only when onClick arrives with the button's toggle state on.
    addButton (saveButton, "SAVE").onClick = [this] { if (saveButton->getToggleState()) saveToFile(); };
    addButton (loadButton, "LOAD").onClick = [this] { if (loadButton->getToggleState()) loadFromFile(); };

    // As large as the editor's other texts: at 15 points the dialog read at a 6 px cap height.
    const auto font = VyrLookAndFeelBase::getFont (20.0f, juce::Font::plain, juce::Font::getDefaultSansSerifFontName());

    for (auto* editor : { &labelEditor, &colourEditor })
    {
        editor->setMultiLine (true, true);
        editor->setFont (font);
        addAndMakeVisible (*editor);
    }

    labelEditor.setReadOnly (true);
    // The labels are one per line, the same line breaks setActualColourAsText writes, so each
    // label sits beside its colour.
    labelEditor.setText (labels.joinIntoString ("\r\n"), false);

    colourEditor.setScrollbarsShown (false);
    colourEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xff121212));
    colourEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff121212));
    colourEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff898989));
    colourEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff8989ff));
    // Every change to the colour text, typed or set with notify, reaches textEditorTextChanged.
    colourEditor.addListener (this);
    // Typing or pasting stops at the cap, where the user sees the text end.
    colourEditor.setInputRestrictions (maxColourTextLength);

    messageLabel.setComponentID ("colourMessage");
    messageLabel.setFont (font);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe0a0a0));
    messageLabel.setJustificationType (juce::Justification::topLeft);
    addChildComponent (messageLabel);

    // A missing setting reads as an empty text and so gives the default scheme. It is shown
    // without a change report and applied here directly, with false as the second argument.
    textToActualColours (properties.getProperty (colorsKey, {}));
    setActualColourAsText (false);
    colourTarget.updateColours (colours, false);
    // Set only now, so the constructor's own apply never passes true.
    initialised = true;
}

VyrColourDialog::~VyrColourDialog()
{
    colourEditor.removeListener (this);
}

VyrTextButton& VyrColourDialog::addButton (std::unique_ptr<VyrTextButton>& button, const juce::String& caption)
{
    // Replaces any button already held in the slot.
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

juce::Array<juce::Colour> VyrColourDialog::parseColourText (const juce::String& text, bool lineFeedsEndTokens)
{
    const auto& defaults = VyrColourSchemes::DefaultColours;

    // Tested before parsing, so an over-long text is never scanned for tokens.
    if (lengthUpTo (text, maxColourTextLength) > maxColourTextLength)
        return defaults;

    // One pass: each token's hexadecimal digits accumulate into a 32-bit value (so the last eight
    // count), and a token counts once it holds anything but white space.
    juce::Array<juce::Colour> parsed;
    juce::uint32 value = 0;
    bool tokenHasContent = false, quoted = false;

    // Returns false as soon as more tokens than the default scheme holds have been read. A third
    // colour therefore ends the parse at its separator, without reading the rest of the text.
    const auto endToken = [&]
    {
        if (tokenHasContent)
            parsed.add (juce::Colour (value));

        value = 0;
        tokenHasContent = false;
        return parsed.size() <= defaults.size();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (! quoted && (c == ';' || (lineFeedsEndTokens && c == '\n')))
        {
            if (! endToken())
                return defaults;

            continue;
        }

        // Between two slashes, separators are ordinary content, while hexadecimal digits still
        // accumulate. A slash is itself not white space, so a token of slashes alone counts as
        // colour 0.
        if (c == '/')
            quoted = ! quoted;

        tokenHasContent = tokenHasContent || ! juce::CharacterFunctions::isWhitespace (c);

        // Each digit shifts the value left by four bits, so older digits fall off the top:
        // "1ff222222" keeps ff222222.
        if (const auto digit = juce::CharacterFunctions::getHexDigitValue (c); digit >= 0)
            value = (value << 4) | (juce::uint32) digit;
    }

    // The last token needs no trailing separator, and any count other than exactly two gives the
    // defaults.
    if (! endToken() || parsed.size() != defaults.size())
        return defaults;

    return parsed;
}

void VyrColourDialog::textToActualColours (const juce::String& text)
{
    readText (text, false);
}

void VyrColourDialog::readText (const juce::String& text, bool lineFeedsEndTokens)
{
    // The length is tested apart from the parse because the parse returns the defaults for several
    // reasons, and only the length refusal gets a message. Other bad texts give the defaults
    // silently.
    const auto tooLong = lengthUpTo (text, maxColourTextLength) > maxColourTextLength;
    colours = parseColourText (text, lineFeedsEndTokens);
    messageLabel.setText (tooLong ? "Colour text longer than " + juce::String (maxColourTextLength) + " characters: not read, default colours applied."
                                  : juce::String(),
                          juce::dontSendNotification);
    // The next read that is within the cap hides the message again.
    messageLabel.setVisible (tooLong);
}

void VyrColourDialog::setActualColourAsText (bool notify)
{
    // "ff222222;ffcccccc;" is shown as "FF222222", "FFCCCCCC" and an empty line. Read back with
    // line feeds as separators, the "\r" is white space and the empty last token is dropped.
    colourEditor.setText (getActualColoursAsString().replace (";", "\r\n").toUpperCase(), notify);
}

void VyrColourDialog::textEditorTextChanged (juce::TextEditor& editor)
{
    readText (editor.getText(), true);
    // Every edit goes to the target straight away, not only when the panel closes.
    colourTarget.updateColours (colours, initialised);
}

//==============================================================================
void VyrColourDialog::close()
{
    // The panel is removed only when it is a child of parent, and hidden in either case.
    if (parent.getIndexOfChildComponent (this) >= 0)
        parent.removeChildComponent (this);

    setVisible (false);
    // This is the only place the colours are written to the settings.
    properties.setProperty (colorsKey, getActualColoursAsString());
}

void VyrColourDialog::applyScheme (const juce::Array<juce::Colour>& scheme)
{
    colours = scheme;
    // notify sends the new text through textEditorTextChanged, which reparses it and applies it to
    // the target.
    setActualColourAsText (true);
}

void VyrColourDialog::saveToFile()
{
    // The chooser is held in a member because the asynchronous dialog needs it to stay alive until
    // its callback runs. A new click replaces it.
    chooser = std::make_unique<juce::FileChooser> ("Save colors", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   colourFilePattern, true);

    // The overwrite warning matters here: a chosen name is written as typed, replacing any file.
    constexpr auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (flags, [self = juce::Component::SafePointer<VyrColourDialog> (this)] (const juce::FileChooser& fc)
    {
        // SafePointer turns null if the panel was deleted while the chooser was open, and an empty
        // path means the user cancelled.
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
            // Files are read with ";" as the only separator: two colours on separate lines without
            // semicolons form one token and give the default scheme.
            self->textToActualColours (readAtMostTheCap (file));
            // Shown without a change report: the colours are applied here, and a refusal's
            // message must stay until the user edits.
            self->setActualColourAsText (false);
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
    // The close button sits 2 pixels in from the top-right corner. The two editors stand side by
    // side below it, with the scheme buttons in a column to their right.
    closeButton->setBounds (getWidth() - 32, 2, 30, 30);
    labelEditor.setBounds (40, closeButton->getBottom() + 20, 130, 300);
    colourEditor.setBounds (labelEditor.getRight() + 20, labelEditor.getY(), 120, 300);
    blackButton->setBounds (colourEditor.getRight() + 20, labelEditor.getY(), 110, 30);

    auto* above = blackButton.get();

    // Each button goes 4 pixels below the one above it, in this order rather than the
    // constructor's; LOAD and SAVE follow after a wider gap.
    for (auto* button : { grayButton.get(), beigeButton.get(), brownButton.get(), blueButton.get(), whiteButton.get() })
    {
        button->setBounds (above->getBounds().translated (0, above->getHeight() + 4));
        above = button;
    }

    loadButton->setBounds (whiteButton->getBounds().translated (0, whiteButton->getHeight() + 24));
    saveButton->setBounds (loadButton->getBounds().translated (0, loadButton->getHeight() + 4));
    // The message takes the full width between the editors' left margins and the rest of the
    // height below SAVE.
    messageLabel.setBounds (labelEditor.getX(), saveButton->getBottom() + 4, getWidth() - 2 * labelEditor.getX(), getHeight() - saveButton->getBottom() - 8);
}
