/*
 * Checks the look-and-feel family: how typeface names and styles map onto the embedded fonts, the
 * static getFont, and the theme colour ids and colour tables. It also covers the fallback text and
 * background colours, label fonts chosen by parent, the slider text-box layout and colours, and
 * popup menu item size and fill. Most tests construct fresh look-and-feels and compare exact ARGB
 * values. Tests that measure font heights first call setDefaultLookAndFeel(nullptr), so JUCE's own
 * default is in place rather than one left set by an earlier test.
 */
#include "editor/CustomComboBoxLookAndFeel.h"
#include "editor/VyrBrowserLookAndFeel.h"
#include "editor/VyrLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct TypefaceCase
{
    const char* typefaceName;
    int styleFlags;
    const char* family;
    const char* style;
};

// The size is fixed at 20 because only the name and style flags matter to the typeface lookup.
juce::Font fontNamed (const juce::String& name, int styleFlags)
{
    return juce::Font (name, 20.0f, styleFlags);
}

/** The height of a font of that typeface name and style at the given point size. */
float heightAtPoints (const juce::Font& font, float points)
{
    // Rebuilds the font at size 10 and converts with withPointHeight, so the expected height comes
    // from JUCE's own point-to-height conversion for that typeface instead of a hard-coded number.
    return juce::Font (font.getTypefaceName(), font.getTypefaceStyle(), 10.0f).withPointHeight (points).getHeight();
}
} // namespace

// "Bold" and "Title" fall through to Poppins Medium, so a family name is matched exactly and
// case-sensitively. Italic never changes the result.
TEST (VyrLookAndFeel, MapsTypefaceNamesAndStylesOntoTheEmbeddedFonts)
{
    // Only the name picks a family; for any other name only the bold style picks SemiBold.
    const TypefaceCase cases[] = {
        { "title", juce::Font::plain, "Russo One", "Regular" },
        { "title", juce::Font::bold, "Russo One", "Regular" },
        { "regular", juce::Font::plain, "Poppins", "Regular" },
        { "regular", juce::Font::bold, "Poppins", "Regular" },
        { "medium", juce::Font::plain, "Poppins", "Medium" },
        { "default", juce::Font::plain, "Poppins", "Medium" },
        { "default", juce::Font::bold, "Poppins", "SemiBold" },
        { "default", juce::Font::bold | juce::Font::italic, "Poppins", "SemiBold" },
        { "default", juce::Font::italic, "Poppins", "Medium" },
        { "Bold", juce::Font::plain, "Poppins", "Medium" },
        { "Title", juce::Font::plain, "Poppins", "Medium" },
        { "<Sans-Serif>", juce::Font::plain, "Poppins", "Medium" },
        { "<Sans-Serif>", juce::Font::bold, "Poppins", "SemiBold" },
    };

    VyrLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typefaceName) + " flags " + juce::String (c.styleFlags));
        const auto typeface = lookAndFeel.getTypefaceForFont (fontNamed (c.typefaceName, c.styleFlags));
        // Stops the case before the null typeface is dereferenced.
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
    }
}

// "SemiBold" maps to Medium, so "bold" counts only as a separate word in the style. Case is
// ignored, so "Bold Italic" counts.
TEST (VyrLookAndFeel, StyleIsMatchedAsAWholeWordIgnoringCase)
{
    VyrLookAndFeel lookAndFeel;
    const struct { const char* style; const char* expected; } cases[] = {
        { "bold", "SemiBold" }, { "Bold Italic", "SemiBold" }, { "SemiBold", "Medium" }, { "Regular", "Medium" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("default", c.style, 20.0f))->getStyle(), c.expected);
    }
}

TEST (VyrLookAndFeel, GetFontKeepsTheRequestedPointHeightAndStyle)
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    const struct { float points; int flags; const char* style; } cases[] = {
        { 20.0f, juce::Font::plain, "Regular" },
        { 40.0f, juce::Font::bold, "Bold" },
        { 15.0f, juce::Font::italic, "Italic" },
        { 12.0f, juce::Font::bold | juce::Font::italic | juce::Font::underlined, "Bold Italic" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.points);
        // getFont is static, so no look-and-feel instance is needed. The name "title" is kept as
        // the typeface name.
        const auto font = VyrLookAndFeelBase::getFont (c.points, c.flags, "title");
        EXPECT_FLOAT_EQ (font.getHeight(), heightAtPoints (font, c.points));
        // All requested flags survive, underline included. The typeface style string reflects only
        // bold and italic.
        EXPECT_EQ (font.getStyleFlags(), c.flags);
        EXPECT_EQ (font.getTypefaceStyle(), c.style);
        EXPECT_EQ (font.getTypefaceName(), "title");
    }
}

// Each of the four look-and-feels must specify each of the four ids with the same value, giving
// sixteen checks.
TEST (VyrLookAndFeel, EveryThemeColourIdHasAValueInEveryLookAndFeel)
{
    VyrLookAndFeelBase base;
    VyrLookAndFeel editor;
    VyrBrowserLookAndFeel browser;
    CustomComboBoxLookAndFeel comboBox;
    const std::pair<const char*, juce::LookAndFeel*> lookAndFeels[] = {
        { "base", &base }, { "editor", &editor }, { "browser", &browser }, { "combo box", &comboBox }
    };
    const std::pair<int, juce::uint32> ids[] = {
        { IVyrLookAndFeel::buttonBackgroundColourId, 0xff161616 },
        { IVyrLookAndFeel::buttonTextColourId, 0xffcccccc },
        { IVyrLookAndFeel::themeBackgroundColourId, 0xff222222 },
        { IVyrLookAndFeel::themeTextColourId, 0xffcccccc },
    };

    for (const auto& [name, lookAndFeel] : lookAndFeels)
        for (const auto& [id, value] : ids)
        {
            SCOPED_TRACE (juce::String (name) + " id " + juce::String (id));
            // Asserting the id is specified first means a missing entry fails here instead of
            // comparing against a fallback colour.
            ASSERT_TRUE (lookAndFeel->isColourSpecified (id));
            EXPECT_EQ (lookAndFeel->findColour (id).getARGB(), value);
        }
}

// Each id has its expected ARGB value for the editor and for the browser. ListBox background is
// the same in both and has alpha 0.
TEST (VyrLookAndFeel, ColourTablesOfEditorAndBrowser)
{
    VyrLookAndFeel editor;
    VyrBrowserLookAndFeel browser;
    const struct { int id; juce::uint32 editorValue; juce::uint32 browserValue; } cases[] = {
        { juce::TableHeaderComponent::highlightColourId, 0xff262323, 0xff242424 },
        { juce::TableHeaderComponent::textColourId, 0xffaaaaaa, 0xffcccccc },
        { juce::ListBox::backgroundColourId, 0x00ff1212, 0x00ff1212 },
        { juce::ListBox::textColourId, 0xffaaaaaa, 0xffcccccc },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff465e6d, 0xff465e6d },
        { juce::PopupMenu::textColourId, 0xffd5dada, 0xffcccccc },
        { juce::PopupMenu::backgroundColourId, 0xff454545, 0xff181818 },
        { juce::ScrollBar::thumbColourId, 0xff242424, 0xff242424 },
        { juce::ScrollBar::trackColourId, 0xff121212, 0xff121212 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.id));
        EXPECT_EQ (editor.findColour (c.id).getARGB(), c.editorValue);
        EXPECT_EQ (browser.findColour (c.id).getARGB(), c.browserValue);
    }

    // These two ids are checked only on the browser.
    EXPECT_EQ (browser.findColour (juce::TableHeaderComponent::backgroundColourId).getARGB(), 0xff181818u);
    EXPECT_EQ (browser.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0x22aaaaaau);
}

// The component sets no colours of its own, so every value comes from the look-and-feel. The
// editor's background is transparent.
TEST (VyrLookAndFeel, ActualColours)
{
    juce::Component component;
    VyrLookAndFeelBase base;
    VyrLookAndFeel editor;
    VyrBrowserLookAndFeel browser;

    EXPECT_EQ (base.getActualTextColour (component).getARGB(), 0xffaaaaaau);
    EXPECT_EQ (base.getActualBackgroundColour (component).getARGB(), 0xff424141u);
    EXPECT_EQ (editor.getActualTextColour (component).getARGB(), 0xccbbbbbbu);
    EXPECT_TRUE (editor.getActualBackgroundColour (component).isTransparent());
    EXPECT_EQ (browser.getActualTextColour (component).getARGB(), 0xffaaaaaau);
}

// A parent that is a Slider, or a component named "VyrSubComponent", gives 20 points. Any other
// parent, or no parent, gives 17. In every case the label's own 60-unit font is ignored.
TEST (VyrLookAndFeel, LabelFontDependsOnlyOnTheParent)
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    VyrLookAndFeel lookAndFeel;
    juce::Slider slider;
    juce::Component mainPanel ("VyrSubComponent");
    juce::Component otherPanel ("Other");

    const struct { const char* name; juce::Component* parent; float points; } cases[] = {
        { "in a slider", &slider, 20.0f },
        { "on the main panel", &mainPanel, 20.0f },
        { "elsewhere", &otherPanel, 17.0f },
        { "without parent", nullptr, 17.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Label label;
        label.setFont (juce::Font (60.0f));

        if (c.parent != nullptr)
            c.parent->addChildComponent (label);

        const auto font = lookAndFeel.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getHeight(), heightAtPoints (font, c.points));

        // Detaches the label before it goes out of scope, so each parent has no children when the
        // next case starts.
        if (c.parent != nullptr)
            c.parent->removeChildComponent (&label);
    }
}

TEST (VyrLookAndFeel, SliderTextBoxLayout)
{
    VyrLookAndFeel lookAndFeel;
    // A slider named "ImageSlider" gets a text box the full 50 px height. One named "Knob" gets 22
    // px.
    const struct { const char* name; int expectedHeight; } cases[] = { { "ImageSlider", 50 }, { "Knob", 22 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Slider slider (c.name);
        slider.setBounds (5, 7, 120, 50);
        // The bounds start at (5, 7), but the text box rectangle is expected in local coordinates
        // starting at 0,0.
        EXPECT_EQ (lookAndFeel.getSliderLayout (slider).textBoxBounds, juce::Rectangle<int> (0, 0, 120, c.expectedHeight));
    }
}

TEST (VyrLookAndFeel, SliderTextBoxTakesTheFullTextColour)
{
    VyrLookAndFeel lookAndFeel;
    lookAndFeel.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff336699));
    juce::Slider slider;
    // createSliderTextBox returns a new Label, and the unique_ptr owns and deletes it.
    std::unique_ptr<juce::Label> label (lookAndFeel.createSliderTextBox (slider));

    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff336699u);
    // The editing background is the text colour with alpha lowered to 0x1a.
    EXPECT_EQ (label->findColour (juce::Label::backgroundWhenEditingColourId).getARGB(), 0x1a336699u);
    EXPECT_TRUE (label->findColour (juce::Label::outlineColourId).isTransparent());
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
}

TEST (VyrLookAndFeel, EveryPopupMenuItemIs36PixelsHigh)
{
    VyrLookAndFeel lookAndFeel;

    for (const auto separator : { false, true })
    {
        SCOPED_TRACE (separator ? "separator" : "item");
        int width = 0;
        int height = 0;
        // A separator and an ordinary item must both report a height of 36.
        lookAndFeel.getIdealPopupMenuItemSize ("Show Presets Folder...", separator, 20, width, height);
        EXPECT_EQ (height, 36);
    }
}

TEST (VyrLookAndFeel, PopupMenuBackgroundFillsWithTheMenuColour)
{
    VyrLookAndFeel editor;
    CustomComboBoxLookAndFeel comboBox;
    // Each look-and-feel is paired with the ARGB value its menu background should fill with. The
    // combo box fill keeps its 0xcc alpha.
    const std::pair<juce::LookAndFeel*, juce::uint32> cases[] = { { &editor, 0xff454545 }, { &comboBox, 0xcc282828 } };

    for (const auto& [lookAndFeel, expected] : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (expected));
        // The image starts fully transparent, so a painted pixel should read back as the fill
        // colour, alpha included.
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        {
            // The Graphics is scoped so it is destroyed before the image pixels are read.
            juce::Graphics g (image);
            lookAndFeel->drawPopupMenuBackgroundWithOptions (g, 8, 8, juce::PopupMenu::Options());
        }
        // Opposite corners are checked so the fill is known to reach the whole area.
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), expected);
        EXPECT_EQ (image.getPixelAt (7, 7).getARGB(), expected);
    }
}
