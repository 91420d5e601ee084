/*
 * Sets the browser window's colour table and draws its table header columns. Each column gets a
 * flat background fill and, only when the column sorts, a filled triangle at the right end of its
 * text area. The column name takes what is left, in a font scaled to the header height.
 */
#include "VyrBrowserLookAndFeel.h"

VyrBrowserLookAndFeel::VyrBrowserLookAndFeel()
{
    // These entries are set on top of what the base class sets, so they override any shared entry
    // with the same id.
    setColour (juce::TableHeaderComponent::highlightColourId, juce::Colour (0xff242424));
    setColour (juce::TableHeaderComponent::textColourId, juce::Colour (0xffcccccc));
    setColour (juce::TableHeaderComponent::outlineColourId, juce::Colour (0x00aaaaaa));
    setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colour (0xff181818));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0x00aaaaaa));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00ff1212));
    setColour (juce::ListBox::textColourId, juce::Colour (0xffcccccc));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff465e6d));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffcccccc));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff181818));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xff434343));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff242424));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff121212));
    setColour (juce::Label::textColourId, juce::Colour (0xffcccccc));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xffcccccc));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff303030));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffcccccc));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x22aaaaaa));
}

juce::Font VyrBrowserLookAndFeel::getPopupMenuFont()
{
    // Popup menus take the default sans-serif face in bold at 15 points, not the editor's default
    // face.
    return getFont (15.0f, juce::Font::bold, juce::Font::getDefaultSansSerifFontName());
}

void VyrBrowserLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                   const juce::String& columnName, int, int width, int height,
                                                   bool, bool, int columnFlags)
{
    // Hover and press are deliberately not shown: the header only sorts.
    g.setColour (header.findColour (juce::TableHeaderComponent::backgroundColourId));
    // The fill covers the whole cell, so the header's own background never shows through a column.
    g.fillRect (0, 0, width, height);

    const auto textColour = header.findColour (juce::TableHeaderComponent::textColourId);
    g.setColour (textColour);

    // The text keeps 20 pixels clear on each side. jmax keeps the width at zero for narrow
    // columns: a 30-pixel column gives 0, not -10.
    juce::Rectangle<int> textArea (20, 0, juce::jmax (0, width - 40), height);
    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;

    if (forwards || backwards)
    {
        juce::Path arrow;
        // The triangle is drawn in unit space, tip up (negative y) when sorted forwards and down
        // when sorted backwards. The scale-to-fit transform sizes it to the arrow area and keeps
        // its proportions.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        // The arrow area is carved from the text area, so the name shrinks to make room. For width
        // 200 and height 24, the text area (20, 0, 160, 24) gives up 12 pixels, leaving an arrow
        // area of (170, 2, 8, 20) and text 148 wide. jmin keeps the arrow area within what
        // remains.
        const auto arrowArea = textArea.removeFromRight (juce::jmin (height / 2, textArea.getWidth())).reduced (2);
        g.fillPath (arrow, arrow.getTransformToScaleToFit (arrowArea.toFloat(), true));
    }

    g.setColour (textColour);
    // The font height is 46 percent of the header height, and the name is fitted onto one line
    // within the text area.
    g.setFont (getFont ((float) height * 0.46f, juce::Font::plain, VyrDefaultFontName));
    g.drawFittedText (columnName, textArea, juce::Justification::centredLeft, 1);
}
