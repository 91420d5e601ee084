/*
 * Sets the plug-in's shared colour table at construction, including the theme ids, and builds
 * fonts from a point height, style flags and a typeface name. It supplies carets in a
 * caller-chosen colour through createCaret, which subclasses reuse with their own colour. It also
 * overrides popup-menu drawing and sizing, file browser rows and combo box menu options.
 */
#include "VyrLookAndFeelBase.h"

#include "TextCaret.h"
#include "VyrColourSchemes.h"

// Used as getFont's typeface name; a subclass's typeface mapping resolves it.
const juce::String VyrLookAndFeelBase::VyrDefaultFontName { "default" };

VyrLookAndFeelBase::VyrLookAndFeelBase()
{
    // Set here so every widget finds these ids from its very first paint.
    setDefaultColours();
}

void VyrLookAndFeelBase::setDefaultColours()
{
    setColour (juce::TableHeaderComponent::highlightColourId, juce::Colour (0xff262323));
    setColour (juce::TableHeaderComponent::textColourId, juce::Colour (0xffaaaaaa));
    // Alpha 0 makes these outlines and this background invisible, whatever their RGB.
    setColour (juce::TableHeaderComponent::outlineColourId, juce::Colour (0x00aaaaaa));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0x00aaaaaa));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00ff1212));
    setColour (juce::ListBox::textColourId, juce::Colour (0xffaaaaaa));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff465e6d));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffd5dada));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff454545));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff434343));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff242424));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff121212));

    // The theme ids are read at paint time by buttons and combo boxes that may paint before the
    // main panel has applied the user's scheme; findColour knows nothing of ids never set.
    VyrColourSchemes::setThemeColourDefaults (*this);
}

juce::Font VyrLookAndFeelBase::getFont (float pointHeight, int styleFlags, const juce::String& typefaceName)
{
    const auto bold = (styleFlags & juce::Font::bold) != 0;
    const auto italic = (styleFlags & juce::Font::italic) != 0;
    // Flags bold | italic give "Bold Italic"; no style flags give "Regular".
    const auto styleName = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    // Clamped to 0.1..10000, so a zero or negative height becomes 0.1.
    const auto height = juce::jlimit (0.1f, 10000.0f, pointHeight);

    auto font = juce::Font (typefaceName, styleName, height).withPointHeight (height);
    // Reapplied after construction, so flags the style name cannot carry, such as underlined,
    // still take effect.
    font.setStyleFlags (styleFlags);
    return font;
}

//==============================================================================
juce::CaretComponent* VyrLookAndFeelBase::createCaret (juce::Component* keyFocusOwner, juce::Colour colour)
{
    // Returned as a raw pointer; the caller takes ownership.
    auto* caret = new TextCaret (keyFocusOwner);
    caret->setColour (juce::CaretComponent::caretColourId, colour);
    return caret;
}

juce::CaretComponent* VyrLookAndFeelBase::createCaretComponent (juce::Component* keyFocusOwner)
{
    return createCaret (keyFocusOwner, juce::Colour (0xffaaaaaa));
}

void VyrLookAndFeelBase::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // Black if the menu background id has been removed from the table.
    g.fillAll (isColourSpecified (juce::PopupMenu::backgroundColourId)
                   ? findColour (juce::PopupMenu::backgroundColourId)
                   : juce::Colours::black);
}

juce::Font VyrLookAndFeelBase::getPopupMenuFont()
{
    return getFont (15.0f, juce::Font::plain, juce::Font::getDefaultSansSerifFontName());
}

void VyrLookAndFeelBase::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                             const juce::String& filename, juce::Image* icon, const juce::String&,
                                             const juce::String&, bool isDirectory, bool isItemSelected, int itemIndex,
                                             juce::DirectoryContentsDisplayComponent& list)
{
    // Empty strings go in place of the size and time descriptions, so those columns stay blank.
    juce::LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, {}, {}, isDirectory, isItemSelected,
                                              itemIndex, list);
}

// The menu is at least as wide as the box, has one column, and its items are as tall as the box's
// label. The current id is marked as selected.
juce::PopupMenu::Options VyrLookAndFeelBase::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Unlike the framework's options, no item is forced into view: long lists open at their top.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withInitiallySelectedItem (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

juce::Colour VyrLookAndFeelBase::getActualTextColour (juce::Component&) const
{
    // Opaque grey here; VyrLookAndFeel overrides both of these colours.
    return juce::Colour (0xffaaaaaa);
}

juce::Colour VyrLookAndFeelBase::getActualBackgroundColour (juce::Component&) const
{
    return juce::Colour (0xff424141);
}
