#include "VyrColorPickerButton.h"

VyrColorPickerButton::VyrColorPickerButton (juce::Component& displayComponent)
    : display (displayComponent),
      selector (std::make_unique<juce::ColourSelector> (juce::ColourSelector::showAlphaChannel
                                                            | juce::ColourSelector::showColourAtTop
                                                            | juce::ColourSelector::showSliders
                                                            | juce::ColourSelector::editableColour,
                                                        4))
{
    selector->addChangeListener (this);
}

VyrColorPickerButton::~VyrColorPickerButton()
{
    selector->removeChangeListener (this);
}

void VyrColorPickerButton::setCurrentColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

//==============================================================================
void VyrColorPickerButton::mouseDown (const juce::MouseEvent&)
{
    if (selector->getCurrentColour() != colour)
        selector->setCurrentColour (colour, juce::dontSendNotification);

    display.addAndMakeVisible (*selector);
}

void VyrColorPickerButton::paint (juce::Graphics& g)
{
    g.fillAll (colour);
}

void VyrColorPickerButton::resized()
{
    selector->setBounds (2, 2, juce::jmax (0, display.getWidth() - 4),
                         juce::jmin (juce::jmax (0, display.getHeight() - 4), 400));
}

void VyrColorPickerButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    colour = selector->getCurrentColour();

    if (onColourPicked)
        onColourPicked (colour);

    repaint();
}
