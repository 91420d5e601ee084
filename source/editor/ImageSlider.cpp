#include "ImageSlider.h"

#include "TypedNumber.h"
#include "VyrLookAndFeelBase.h"

ImageSlider::ImageSlider (bool isHorizontal)
    : juce::Slider ("ImageSlider"),
      horizontal (isHorizontal)
{
    setBufferedToImage (true);
    textBox.reset (getLookAndFeel().createSliderTextBox (*this));

    // Only an edit the user commits sets the value, as one gesture; Escape restores the shown text
    // without a change, and so does a text that is no number.
    textBox->onTextChange = [this] { applyTypedText(); };

    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

//==============================================================================
void ImageSlider::showValueText()
{
    textBox->setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void ImageSlider::resized()
{
    const auto w = getWidth();

    if (w == 0)
        return;

    juce::Slider::resized();
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (horizontal ? w : getHeight());
    setWantsKeyboardFocus (false);

    if (! textEntryEnabled)
        return;

    textBox->setEditable (true, false, false);
    textBox->setBounds (getLocalBounds());
    addAndMakeVisible (*textBox);
    // Drags go to the slider; only the editor opened by a right click takes the mouse.
    textBox->setInterceptsMouseClicks (false, true);
    showValueText();
}

void ImageSlider::applyTypedText()
{
    const auto typed = textBox->getText();

    if (const auto number = TypedNumber::read (typed, getTextFromValue (getValue())))
    {
        const ScopedDragNotification gesture (*this);
        setValue (getValueFromText (TypedNumber::plainText (*number)), juce::sendNotificationSync);
    }

    showValueText();
}

void ImageSlider::valueChanged()
{
    showValueText();
}

void ImageSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);

    if (! e.mods.isRightButtonDown() || ! textEntryEnabled)
        return;

    textBox->showEditor();

    if (auto* editor = textBox->getCurrentTextEditor())
        editor->setReturnKeyStartsNewLine (false);
}

juce::Colour ImageSlider::barColour (juce::Colour background, juce::Colour text)
{
    // A quarter of the way towards the lighter of the text and white: a light text then still
    // reads on the bar as on the background, and a dark one reads better. A bar that darkened a
    // light scheme took the value text below 4.5:1.
    const auto lightText = text.getPerceivedBrightness() > background.getPerceivedBrightness();
    return background.interpolatedWith (lightText ? text : juce::Colours::white, 0.25f);
}

void ImageSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto proportion = (float) valueToProportionOfLength (getValue());
    const auto background = findColour (juce::Slider::backgroundColourId);

    g.fillAll (background);
    const auto text = findColour (juce::Slider::rotarySliderFillColourId);
    g.setColour (barColour (background, text));

    if (! horizontal)
    {
        const auto top = h * (1.0f - proportion);
        g.fillRect (0.0f, top, w, h - top);
        return;
    }

    const auto barWidth = std::abs (proportion - 0.5f) * w;

    if (proportion > 0.5f)
        g.fillRect (w / 2.0f, 0.0f, barWidth, h);
    else if (proportion < 0.5f)
        g.fillRect (w / 2.0f - barWidth, 0.0f, barWidth, h);

    if (showLeftRightLabels)
    {
        // Bold: at the smallest zoom the letters are a few pixels high, and thin strokes never
        // reach the full text colour there, which the darker schemes need for 4.5:1.
        g.setColour (text);
        g.setFont (VyrLookAndFeelBase::getFont (20.0f, juce::Font::bold, VyrLookAndFeelBase::VyrDefaultFontName));
        const juce::Rectangle<float> labels { 10.0f, 0.0f, juce::jmax (0.0f, w - 20.0f), h };
        g.drawText ("L", labels, juce::Justification::centredLeft, true);
        g.drawText ("R", labels, juce::Justification::centredRight, true);
    }
}
