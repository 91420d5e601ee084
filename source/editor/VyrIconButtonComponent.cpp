/*
 * Shows an SVG icon as three recoloured drawables stacked over the button, and chooses which are
 * visible from the toggle state and a hover flag. The mouse overrides keep the flag current, and
 * each state change ends in updateVisibility. Painting only fills the background when it is not
 * transparent.
 */
#include "VyrIconButtonComponent.h"

VyrIconButtonComponent::VyrIconButtonComponent (const juce::String& svgText, juce::Colour onColour,
                                                juce::Colour normalColour, bool momentary)
    : VyrButton (juce::String(), momentary)
{
    const auto svg = juce::parseXML (svgText);
    // Indexed as Face: normal, on, and a brighter on for hover.
    const std::array<juce::Colour, 3> colours { normalColour, onColour, onColour.brighter (0.4f) };

    for (size_t i = 0; i < drawables.size(); ++i)
    {
        if (svg != nullptr)
            drawables[i] = juce::Drawable::createFromSVG (*svg);

        // An unreadable icon leaves an empty button rather than a crash.
        if (drawables[i] == nullptr)
            drawables[i] = std::make_unique<juce::DrawableComposite>();

        addAndMakeVisible (*drawables[i]);
        // Only the icon's pure black takes the face colour.
        drawables[i]->replaceColour (juce::Colours::black, colours[i]);
    }

    // Transparent, so paintButton draws nothing unless a colour is set later.
    setBackgroundColour (juce::Colour (0x00ffffff));
    updateVisibility();
}

//==============================================================================
bool VyrIconButtonComponent::isFaceVisible (Face face) const
{
    return drawables[(size_t) face]->isVisible();
}

void VyrIconButtonComponent::updateVisibility()
{
    // Shows the normal or on face, with the hover face over the normal one only while enabled, off
    // and under the pointer.
    for (auto& drawable : drawables)
        drawable->setVisible (false);

    const auto on = getToggleState();

    if (hover && isEnabled() && ! on)
        drawables[(size_t) Face::hover]->setVisible (true);

    drawables[(size_t) (on ? Face::on : Face::normal)]->setVisible (true);
    repaint();
}

void VyrIconButtonComponent::setHover (bool shouldHover)
{
    hover = shouldHover;
    updateVisibility();
}

void VyrIconButtonComponent::mouseEnter (const juce::MouseEvent& e)
{
    VyrButton::mouseEnter (e);
    setHover (true);
}

void VyrIconButtonComponent::mouseExit (const juce::MouseEvent& e)
{
    VyrButton::mouseExit (e);
    setHover (false);
}

void VyrIconButtonComponent::mouseDown (const juce::MouseEvent& e)
{
    // A press may open or close a panel that deletes this button.
    const juce::Component::SafePointer<VyrIconButtonComponent> self (this);
    // Cleared before the press so that a pressed button shows no hover face.
    hover = false;
    VyrButton::mouseDown (e);

    if (self != nullptr)
        updateVisibility();
}

void VyrIconButtonComponent::mouseUp (const juce::MouseEvent& e)
{
    // Same guard as mouseDown: the release may run a handler that deletes this button.
    const juce::Component::SafePointer<VyrIconButtonComponent> self (this);
    hover = false;
    VyrButton::mouseUp (e);

    if (self != nullptr)
        updateVisibility();
}

void VyrIconButtonComponent::buttonStateChanged()
{
    // Toggle and state changes refresh the faces too.
    updateVisibility();
}

void VyrIconButtonComponent::resized()
{
    const auto area = getLocalBounds();

    for (auto& drawable : drawables)
    {
        drawable->setBounds (area);

        // Fitting is skipped for empty bounds, where there is no area to fit into.
        if (! area.isEmpty())
            drawable->setTransformToFit (area.toFloat(), juce::RectanglePlacement::centred);
    }
}

void VyrIconButtonComponent::paintButton (juce::Graphics& g, bool, bool)
{
    if (backgroundColour.getAlpha() == 0)
        return;

    // Brightened by 0.1 under the pointer, but only while enabled.
    g.setColour (hover && isEnabled() ? backgroundColour.brighter (0.1f) : backgroundColour);
    g.fillRect (getLocalBounds());
}
