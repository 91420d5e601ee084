/*
 * Checks three things about VyrKnobComponent: the colours Palette::of derives for each colour
 * scheme, where the value arc lands on the rendered dial, and which wheel events move the value.
 * The palette test compares derived colours directly. The arc test renders a ThemedKnob and reads
 * pixels on the track circle left and right of centre. The wheel test sends the knob a wheel event
 * that starts either on the knob itself or on its Label child, and checks which way the value
 * moves.
 */
#include "WidgetTestSupport.h"

#include "editor/VyrColourSchemes.h"
#include "editor/VyrKnobComponent.h"
#include "editor/VyrLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Takes the largest of the three channels, scaled to 0..1, and ignores alpha. For example, red
// 255, green 0 and blue 0 gives 1.0.
float brightness (juce::Colour c)
{
    return (float) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) / 255.0f;
}

/** A knob in the given theme, as the main panel colours it. */
struct ThemedKnob
{
    // The range 0..1 makes the test values 0, 0.5 and 1 the start, middle and end of travel. The
    // 200 by 200 bounds put the dial centre at 100,100, which is the centre pixelOnTrack assumes.
    ThemedKnob (juce::Colour background, juce::Colour text, juce::Colour fill)
    {
        knob.setLookAndFeel (&lookAndFeel);
        knob.setColour (juce::Slider::backgroundColourId, background);
        knob.setColour (juce::Slider::textBoxTextColourId, text);
        knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
        knob.setRange (0.0, 1.0);
        knob.setBounds (0, 0, 200, 200);
    }

    // Clears the knob's look-and-feel pointer before the members are destroyed, so the knob never
    // refers to a look-and-feel that is being deleted.
    ~ThemedKnob() { knob.setLookAndFeel (nullptr); }

    /** The pixel on the dial's track circle at an angle clockwise from the top. */
    juce::Colour pixelOnTrack (float angle)
    {
        // Renders at scale 1 and clips to the knob's bounds, so image pixels map one to one onto
        // component coordinates.
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        // The radius is 0.32 of the 200 px side, which is 64 px. Angle 0 samples (100, 36), halfPi
        // samples (164, 100) and -halfPi samples (36, 100).
        const auto radius = 0.32f * 200.0f;
        return image.getPixelAt (juce::roundToInt (100.0f + radius * std::sin (angle)),
                                 juce::roundToInt (100.0f - radius * std::cos (angle)));
    }

    // Declared before knob, so it is constructed first and destroyed last.
    VyrLookAndFeel lookAndFeel;
    VyrKnobComponent knob { "GAIN" };
};

const juce::Colour knobFill { 0xff3fa9f5 };
} // namespace

TEST (VyrKnobComponent, PaletteOfEverySchemeLightsTheFaceFromAbove)
{
    const struct
    {
        const char* scheme;
        const juce::Array<juce::Colour>& colours;
        juce::uint32 body;
    } cases[] = {
        { "BLACK", VyrColourSchemes::DefaultColours, 0xff777777 },
        { "BROWN", VyrColourSchemes::BrownColours, 0xff9f9b99 },
        { "BLUE", VyrColourSchemes::BlueColours, 0xff939a9f },
        { "GRAY", VyrColourSchemes::GrayColours, 0xff3c3c3c },
        { "BEIGE", VyrColourSchemes::BeigeColours, 0xff46443c },
        { "WHITE", VyrColourSchemes::WhiteColours, 0xff666666 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scheme);
        // Index 0 of a scheme is used as the background and index 1 as the text colour, matching
        // how ThemedKnob is coloured.
        const auto background = c.colours[0];
        const auto text = c.colours[1];
        const auto palette = VyrKnobComponent::Palette::of (background, text, knobFill);

        // The body is pinned to an exact ARGB value per scheme.
        EXPECT_EQ (palette.body.getARGB(), c.body);
        EXPECT_EQ (palette.arc, knobFill);
        // The track is the background with a trace of the fill colour: visible, but quieter than the arc.
        EXPECT_EQ (palette.track, background.interpolatedWith (knobFill, 0.15f));
        EXPECT_NE (palette.track, background);
        // The face is nearer the background than the body is, brighter at the top than at the bottom.
        EXPECT_GT (brightness (palette.faceTop), brightness (palette.faceBottom));
        EXPECT_LT (std::abs (brightness (palette.faceTop) - brightness (background)),
                   std::abs (brightness (palette.body) - brightness (background)));
        // The face top must be fully opaque.
        EXPECT_EQ (palette.faceTop.getAlpha(), 0xff);
    }
}

TEST (VyrKnobComponent, ValueArcStartsAtTheTravelStartOrAtTheTop)
{
    const auto background = VyrColourSchemes::DefaultColours[0];
    const auto text = VyrColourSchemes::DefaultColours[1];
    const auto track = VyrKnobComponent::Palette::of (background, text, knobFill).track;
    const auto quarterLeft = -juce::MathConstants<float>::halfPi;
    const auto quarterRight = juce::MathConstants<float>::halfPi;

    // Without fromCentre, the arc runs from the travel start, so at minimum neither sample is
    // filled and at maximum both are. With fromCentre, the arc runs from the top toward the value,
    // so minimum fills only the left sample, maximum fills only the right, and the middle fills
    // neither.
    const struct
    {
        const char* name;
        bool fromCentre;
        double value;
        juce::Colour left, right;
    } cases[] = {
        { "minimum from start", false, 0.0, track, track },
        { "maximum from start", false, 1.0, knobFill, knobFill },
        { "minimum from top", true, 0.0, knobFill, track },
        { "middle from top", true, 0.5, track, track },
        { "maximum from top", true, 1.0, track, knobFill },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ThemedKnob themed (background, text, knobFill);
        themed.knob.arcFromCentre = c.fromCentre;
        themed.knob.setValue (c.value, juce::dontSendNotification);

        // Uses closeTo from the support header rather than exact equality.
        EXPECT_TRUE (closeTo (themed.pixelOnTrack (quarterLeft), c.left));
        EXPECT_TRUE (closeTo (themed.pixelOnTrack (quarterRight), c.right));
    }
}

TEST (VyrKnobComponent, WheelUpTurnsUpOnlyOverTheDial)
{
    const struct
    {
        const char* name;
        bool overTextBox;
        int direction;
    } cases[] = {
        { "over the dial", false, 1 },
        { "over the text box", true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VyrLookAndFeel lookAndFeel;
        VyrKnobComponent knob ("Q");
        knob.setLookAndFeel (&lookAndFeel);
        knob.setRange (0.0, 10.0);
        // Starting at 5 in a 0..10 range leaves room to move either way, so the sign of the change
        // is meaningful.
        knob.setValue (5.0);
        knob.setBounds (0, 0, 100, 120);

        juce::Component* origin = &knob;
        // Only in the text-box case does the event originator become the Label child. Otherwise it
        // stays the knob.
        for (auto* child : knob.getChildren())
            if (c.overTextBox && dynamic_cast<juce::Label*> (child) != nullptr)
                origin = child;

        // Makes sure a Label child was actually found, so the text-box case really starts over the
        // label.
        ASSERT_EQ (origin != &knob, c.overTextBox);
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 60.0f },
                                      {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, origin,
                                      juce::Time::getCurrentTime(), { 50.0f, 60.0f }, juce::Time::getCurrentTime(), 1, false);
        juce::MouseWheelDetails wheel {};
        // A positive deltaY is a wheel-up movement.
        wheel.deltaY = 0.25f;
        knob.mouseWheelMove (event, wheel);

        const auto moved = knob.getValue() - 5.0;
        // (moved > 0) - (moved < 0) turns the change into a sign of 1, 0 or -1. For example, a
        // change of +0.3 gives 1.
        EXPECT_EQ ((moved > 0) - (moved < 0), c.direction);
        knob.setLookAndFeel (nullptr);
    }
}
