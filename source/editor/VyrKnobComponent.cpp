/*
 * Draws a rotary slider as a grey track over the full travel, a value arc, and a shaded disc with
 * a drop shadow, with the caption along the bottom edge. Each paint reads the slider's background,
 * text-box text and rotary fill colours and turns them into part colours through Palette::of.
 * Typed text goes through TypedNumber before the slider's own parser. A colour change rebuilds the
 * text box, and wheel turns count only when they start on the knob itself.
 */
#include "VyrKnobComponent.h"

#include "PolylineArc.h"
#include "TypedNumber.h"
#include "VyrLookAndFeelBase.h"

namespace
{
/** Largest of red, green and blue, 0 .. 1. */
float brightestComponent (juce::Colour c)
{
    // Channels are bytes, so colour (40, 200, 90) gives 200 / 255 ≈ 0.78.
    return (float) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) / 255.0f;
}

// Shared by the track and the value arc, so both are 6 pixels wide with the same rounded caps.
const juce::PathStrokeType arcStroke { 6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
} // namespace

// lighter holds when the background's brightest channel beats the text's. For example, a white
// background with grey text blends faceTop 90% and faceBottom 70% toward the background.
VyrKnobComponent::Palette VyrKnobComponent::Palette::of (juce::Colour background, juce::Colour text, juce::Colour fill)
{
    // A light theme lights the face from above more softly than a dark one.
    const auto lighter = brightestComponent (background) > brightestComponent (text);

    // In field order: track, arc, body, faceTop, faceBottom.
    return { background.interpolatedWith (fill, 0.15f),
             fill,
             text.interpolatedWith (background, 0.5f),
             text.interpolatedWith (background, lighter ? 0.9f : 0.8f).withMultipliedSaturation (0.9f),
             text.interpolatedWith (background, lighter ? 0.7f : 0.9f).withMultipliedSaturation (0.9f) };
}

//==============================================================================
VyrKnobComponent::VyrKnobComponent (const juce::String& captionText)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxAbove),
      caption (captionText),
      shadow ({ { juce::Colour (0x46000000), 16, { 0, 18 } },
                { juce::Colour (0x46000000), 6, { 0, 6 } } })
{
    setTextBoxIsEditable (true);
    setBufferedToImage (true);
}

//==============================================================================
void VyrKnobComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A child such as the text box passes unused wheel events up to us; only the dial itself turns.
    if (e.originalComponent == this)
        juce::Slider::mouseWheelMove (e, wheel);
}

void VyrKnobComponent::colourChanged()
{
    // The slider's look-and-feel change recreates its text box through createSliderTextBox, so the
    // new colours reach it.
    lookAndFeelChanged();
}

double VyrKnobComponent::getValueFromText (const juce::String& text)
{
    // The slider sends nothing when the value read equals the current one, and rewrites its text.
    const auto number = TypedNumber::read (text, getTextFromValue (getValue()));

    if (! number)
        return getValue();

    // The number is turned back into plain text so the base parser reads it.
    return juce::Slider::getValueFromText (TypedNumber::plainText (*number));
}

void VyrKnobComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto proportion = (float) valueToProportionOfLength (getValue());
    const auto text = findColour (juce::Slider::textBoxTextColourId);
    const auto palette = Palette::of (findColour (juce::Slider::backgroundColourId), text,
                                      findColour (juce::Slider::rotarySliderFillColourId));

    g.setColour (text);
    g.setFont (VyrLookAndFeelBase::getFont (20.0f, juce::Font::plain, VyrLookAndFeelBase::VyrDefaultFontName));
    g.drawFittedText (caption, juce::Rectangle<float> (0.0f, h - 23.0f, w, 23.0f).toNearestInt(),
                      juce::Justification::centred, 2);

    // For a 100 × 140 component: 0.32 × 100 = 32 pixels.
    const auto radius = 0.32f * juce::jmin (w, h);
    const juce::Point<float> centre { w / 2.0f, h / 2.0f };

    if (radius > 0.0f)
    {
        // A polyline rather than an arc, so the track's ends match the value arc's rounded caps.
        juce::Path track;
        // ±2.355 radians is about ±135°, so the track spans 270° with the gap at the bottom.
        PolylineArc::addTo (track, centre, radius, -travelEnd, travelEnd);
        g.setColour (palette.track);
        g.strokePath (track, arcStroke);
    }

    // Maps proportion 0..1 linearly onto -travelEnd..travelEnd: 0.5 gives 0 (the top) and 0 gives
    // -2.355.
    const auto valueAngle = proportion * 2.0f * travelEnd - travelEnd;
    juce::Path valueArc;
    valueArc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                            arcFromCentre ? 0.0f : -travelEnd, valueAngle, true);
    g.setColour (palette.arc);
    g.strokePath (valueArc, arcStroke);

    // The body sits 9 pixels inside the arc's centre line, clear of the 6-pixel stroke. With
    // radius 32 the body is 23; tiny knobs stop here with arcs only.
    const auto bodyRadius = radius - 9.0f;

    if (bodyRadius <= 0.5f)
        return;

    juce::Path body;
    body.addEllipse (centre.x - bodyRadius, centre.y - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    g.setColour (palette.body);
    g.fillPath (body);
    shadow.render (g, body);

    // Half a pixel smaller than the body, so the 1-pixel outline stroked on the body's edge frames
    // the face.
    const auto faceRadius = radius - 9.5f;
    g.setGradientFill (juce::ColourGradient (palette.faceTop, 0.0f, centre.y - faceRadius,
                                             palette.faceBottom, 0.0f, centre.y + faceRadius, false));
    g.fillEllipse (centre.x - faceRadius, centre.y - faceRadius, 2.0f * faceRadius, 2.0f * faceRadius);

    // Light above and dark below, both at alpha 0x99, for the rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x99ffffff), 0.0f, centre.y - faceRadius,
                                             juce::Colour (0x99121212), 0.0f, centre.y + faceRadius, false));
    g.strokePath (body, juce::PathStrokeType (1.0f));
}
