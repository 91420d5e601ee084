#include "VyrLookAndFeel.h"

#include "ValueLabel.h"

#include "BinaryData.h"

namespace
{
juce::Typeface::Ptr createEmbeddedTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

/** The font the slider text boxes show and type in. */
juce::Font sliderTextBoxFont()
{
    return juce::Font (14.0f).withPointHeight (20.0f);
}
} // namespace

//==============================================================================
juce::Typeface::Ptr VyrLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The framework caches the result by typeface name and style, so each embedded face is
    // created once per combination that is actually drawn.
    const auto& name = font.getTypefaceName();

    if (name == "title")
        return createEmbeddedTypeface (BinaryData::RussoOneRegular_ttf, BinaryData::RussoOneRegular_ttfSize);

    if (name == "regular")
        return createEmbeddedTypeface (BinaryData::PoppinsRegular_ttf, BinaryData::PoppinsRegular_ttfSize);

    if (name == "medium")
        return createEmbeddedTypeface (BinaryData::PoppinsMedium_ttf, BinaryData::PoppinsMedium_ttfSize);

    if (juce::StringArray::fromTokens (font.getTypefaceStyle(), false).contains ("Bold", true))
        return createEmbeddedTypeface (BinaryData::PoppinsSemiBold_ttf, BinaryData::PoppinsSemiBold_ttfSize);

    return createEmbeddedTypeface (BinaryData::PoppinsMedium_ttf, BinaryData::PoppinsMedium_ttfSize);
}

juce::CaretComponent* VyrLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    return createCaret (keyFocusOwner, juce::Colour (0xb2ffffff));
}

juce::Font VyrLookAndFeel::getPopupMenuFont()
{
    return getFont (21.0f, juce::Font::plain, juce::Font::getDefaultSansSerifFontName());
}

void VyrLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    idealHeight = 36;
}

juce::Font VyrLookAndFeel::getLabelFont (juce::Label& label)
{
    // The label's own font is ignored on purpose: all editor labels share two sizes.
    const auto* parent = label.getParentComponent();
    const auto large = parent != nullptr
                       && (dynamic_cast<const juce::Slider*> (parent) != nullptr || parent->getName() == "VyrSubComponent");

    return juce::Font (14.0f).withPointHeight (large ? 20.0f : 17.0f);
}

juce::Label* VyrLookAndFeel::createSliderTextBox (juce::Slider&)
{
    auto* label = new ValueLabel();
    const auto text = isColourSpecified (juce::Slider::textBoxTextColourId)
                          ? findColour (juce::Slider::textBoxTextColourId)
                          : juce::Colours::black;

    // Value texts in the full theme text colour: at any lower alpha some scheme reads below 4.5:1.
    label->setColour (juce::Label::textColourId, text);
    label->setColour (juce::Label::textWhenEditingColourId, text);
    label->setColour (juce::Label::backgroundWhenEditingColourId, text.withAlpha ((juce::uint8) 0x1a));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));

    const auto font = sliderTextBoxFont();
    label->setFont (font);
    label->setJustificationType (juce::Justification::centred);

    // The label owns this callback, so it never outlives the label it points to.
    label->onEditorShow = [label, font]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            editor->setIndents (4, 0);
            editor->setBorder (juce::BorderSize<int> (0));
            editor->setFont (font);
            // Opened for typing: the whole value selected (the caret at its end scrolls into view).
            editor->setHighlightedRegion ({ 0, editor->getTotalNumChars() });
        }
    };

    return label;
}

juce::Slider::SliderLayout VyrLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V2::getSliderLayout (slider);
    const auto textBoxHeight = slider.getName() == "ImageSlider" ? slider.getHeight() : 22;
    layout.textBoxBounds = { 0, 0, slider.getWidth(), textBoxHeight };
    return layout;
}

juce::Colour VyrLookAndFeel::getActualTextColour (juce::Component&) const
{
    return juce::Colour (0xccbbbbbb);
}

juce::Colour VyrLookAndFeel::getActualBackgroundColour (juce::Component&) const
{
    return juce::Colour (0x00121212);
}
