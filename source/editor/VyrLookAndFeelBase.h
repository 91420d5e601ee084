#pragma once

#include "IVyrLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Look-and-feel shared by the editor and the preset browser: the common colour table, the font
    factory, borderless menus and buttons and text editors that draw no frame of their own.
    Message thread only.
*/
class VyrLookAndFeelBase : public juce::LookAndFeel_V4,
                           public IVyrLookAndFeel
{
public:
    /** Typeface name the widgets pass to getFont; the editor's typeface mapping turns it into Poppins. */
    static const juce::String VyrDefaultFontName;

    /** Applies setDefaultColours. */
    VyrLookAndFeelBase();

    /** Sets the colour table shared by every look-and-feel of the plug-in, the theme ids included. */
    void setDefaultColours();

    /** A font of the given point height, style flags (juce::Font::FontStyleFlags) and typeface name. */
    [[nodiscard]] static juce::Font getFont (float pointHeight, int styleFlags, const juce::String& typefaceName);

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    /** The file chooser's rows show the name only: the framework draws the size and date columns at
        half the row's text height in a fixed dim grey, too small and faint to read. */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    [[nodiscard]] juce::Colour getActualTextColour (juce::Component&) const override;
    [[nodiscard]] juce::Colour getActualBackgroundColour (juce::Component&) const override;

protected:
    /** A caret for the focused component in the given colour, blinking only while it has the focus. */
    [[nodiscard]] static juce::CaretComponent* createCaret (juce::Component* keyFocusOwner, juce::Colour colour);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrLookAndFeelBase)
};
