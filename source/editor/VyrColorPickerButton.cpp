#include "VyrColorPickerButton.h"

VyrColorPickerButton::VyrColorPickerButton (juce::Component& displayComponent)
    : display (displayComponent),
      selector (std::make_unique<juce::ColourSelector> (juce::ColourSelector::showAlphaChannel
                                                            | juce::ColourSelector::showColourAtTop
                                                            | juce::ColourSelector::showSliders
                                                            | juce::ColourSelector::editableColour,
                                                        4))
{
    selector->setLookAndFeel (&selectorLookAndFeel);
    selector->addChangeListener (this);
}

VyrColorPickerButton::~VyrColorPickerButton()
{
    selector->removeChangeListener (this);
    selector->setLookAndFeel (nullptr);
}

void VyrColorPickerButton::setCurrentColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

//==============================================================================
void VyrColorPickerButton::mouseDown (const juce::MouseEvent& e)
{
    // A button: the left one alone opens the selector.
    if (! e.mods.isLeftButtonDown())
        return;

    if (selector->getCurrentColour() != colour)
        selector->setCurrentColour (colour, juce::dontSendNotification);

    placeSelector();
    display.addAndMakeVisible (*selector);
}

void VyrColorPickerButton::paint (juce::Graphics& g)
{
    g.fillAll (colour);
}

void VyrColorPickerButton::resized()
{
    placeSelector();
}

void VyrColorPickerButton::placeSelector()
{
    // Below the swatch and no wider than the selector needs: over the whole top bar it would hide
    // every label there, and stretched that wide its own labels stay tiny beside huge sliders.
    const auto swatch = getParentComponent() != nullptr ? display.getLocalArea (getParentComponent(), getBounds()) : getBounds();
    const auto width = juce::jmin (selectorWidth, juce::jmax (0, display.getWidth() - 4));
    const auto x = juce::jlimit (2, juce::jmax (2, display.getWidth() - 2 - width), swatch.getRight() - width);
    const auto y = swatch.getBottom() + 4;
    const auto height = juce::jmin (juce::jmax (0, display.getHeight() - y - 2), 400);

    // The framework's selector writes its labels in 11 pixels, unreadable through the editor's
    // zoom; drawn larger, they read like the panel's own.
    selector->setTransform ({});
    selector->setBounds (0, 0, juce::roundToInt ((float) width / selectorZoom), juce::roundToInt ((float) height / selectorZoom));
    selector->setTransform (juce::AffineTransform::scale (selectorZoom).translated ((float) x, (float) y));
}

void VyrColorPickerButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    colour = selector->getCurrentColour();

    if (onColourPicked)
        onColourPicked (colour);

    repaint();
}
