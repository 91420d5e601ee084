/*
 * Drives each button class of the editor through presses and through rendered snapshots, checking
 * clicks, toggle states, glyph bounds and face colours. pressAndReleaseReport sends mouseDown and
 * mouseUp straight to a button and records its toggle state and onClick count after each, so one
 * table of expected Reports covers every class. The drawing tests give a button a look and feel
 * where its colours come from one, render it with createComponentSnapshot and compare chosen
 * pixels with colours built from the same scheme or look and feel. They reset the look and feel to
 * nullptr at the end.
 */
#include "WidgetTestSupport.h"

#include "editor/EqButton.h"
#include "editor/ThemePanel.h"
#include "editor/VyrArrowButton.h"
#include "editor/VyrArrowButtonComponent.h"
#include "editor/VyrButton.h"
#include "editor/VyrColourSchemes.h"
#include "editor/VyrIconButtonComponent.h"
#include "editor/VyrLookAndFeel.h"
#include "editor/VyrTextButton.h"
#include "editor/VyrTextButtonBottom.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// A 24 by 24 icon whose filled square spans 4 to 20 on each axis, leaving a transparent margin;
// the recolour test relies on the centre lying inside the square and a corner pixel outside it.
const char* const squareIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <path d="M0 0h24v24H0z" fill="none"/><path d="M4 4h16v16H4z"/></svg>)";

/** What a creator sees of one press and release: clicks and states after each. */
struct Report
{
    // Toggle state read right after mouseDown, before any release handling.
    bool onAfterPress;
    // onClick count at that moment; a momentary button already shows 1 here.
    int clicksAfterPress;
    bool onAfterRelease;
    // Cumulative, not per event, so a momentary button that clicks again on release shows 2.
    int clicksAfterRelease;

    // Lets EXPECT_EQ compare whole reports; operator<< below gives gtest a readable form when they
    // differ.
    bool operator== (const Report& o) const
    {
        return onAfterPress == o.onAfterPress && clicksAfterPress == o.clicksAfterPress
               && onAfterRelease == o.onAfterRelease && clicksAfterRelease == o.clicksAfterRelease;
    }
};

std::ostream& operator<< (std::ostream& os, const Report& r)
{
    return os << "press: " << r.onAfterPress << "/" << r.clicksAfterPress << " release: " << r.onAfterRelease << "/" << r.clicksAfterRelease;
}

// The 60 by 30 bounds give mouseEventAt a real centre, (30, 15), to press at.
Report pressAndReleaseReport (juce::Button& button)
{
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.setBounds (0, 0, 60, 30);
    button.setVisible (true);

    // The framework calls the handlers through juce::Component.
    juce::Component& target = button;
    // Value-initialised so every field starts at false or 0.
    Report r {};
    target.mouseDown (mouseEventAt (button));
    r.onAfterPress = button.getToggleState();
    r.clicksAfterPress = clicks;
    target.mouseUp (mouseEventAt (button));
    r.onAfterRelease = button.getToggleState();
    r.clicksAfterRelease = clicks;
    // onClick captures the local clicks by reference, so it is removed before this function
    // returns while the button lives on.
    button.onClick = nullptr;
    return r;
}
} // namespace

// Each row names a button and the Report it must give: momentary ones turn on and click on press,
// then turn off and click again on release; most latching ones do nothing on press and toggle with
// one click on release.
TEST (ButtonFamily, MomentaryButtonsReportPressAndReleaseLatchingOnesToggle)
{
    VyrLookAndFeel lookAndFeel;
    // On with one click after press, then off with two clicks in all after release.
    const Report momentary { true, 1, false, 2 };
    // Nothing on press; on with one click after release.
    const Report latchingOnRelease { false, 0, true, 1 };

    const struct
    {
        const char* name;
        std::function<std::unique_ptr<juce::Button>()> make;
        Report expected;
    } cases[] = {
        { "momentary text", [] { return std::make_unique<VyrTextButton> ("COPY", true, false); }, momentary },
        { "latching text toggles on press", [] { return std::make_unique<VyrTextButton> ("BYPASS", false, false); }, { true, 1, true, 1 } },
        { "A/B text", [] { return std::make_unique<VyrTextButton> ("A/B", false, true); }, { true, 1, true, 1 } },
        { "bottom", [] { return std::make_unique<VyrTextButtonBottom> ("MS"); }, latchingOnRelease },
        { "momentary arrow", [] { return std::make_unique<VyrArrowButton> (true, true); }, momentary },
        { "latching arrow", [] { return std::make_unique<VyrArrowButton> (true, false); }, latchingOnRelease },
        { "momentary plain", [] { return std::make_unique<VyrButton> ("YES", true); }, momentary },
        { "latching plain", [] { return std::make_unique<VyrButton> ("ALL", false); }, latchingOnRelease },
        { "momentary icon", [] { return std::make_unique<VyrIconButtonComponent> (squareIcon, juce::Colours::white, juce::Colours::grey, true); }, momentary },
        { "latching icon", [] { return std::make_unique<VyrIconButtonComponent> (squareIcon, juce::Colours::white, juce::Colours::grey, false); }, latchingOnRelease },
        { "momentary glyph arrow", [&] { return std::make_unique<VyrArrowButtonComponent> (lookAndFeel, false, true); }, momentary },
        { "latching glyph arrow", [&] { return std::make_unique<VyrArrowButtonComponent> (lookAndFeel, false, false); }, latchingOnRelease },
        // The remove and invert actions must run once: the release of a momentary glyph is silent.
        { "momentary eq", [] { return std::make_unique<EqButton> (EqButton::cross, true); }, { true, 1, false, 1 } },
        { "latching eq", [] { return std::make_unique<EqButton> (EqButton::power, false); }, latchingOnRelease },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh button per row, so no toggle state or handler carries from one case to the next.
        const auto button = c.make();
        // Every button in the table must refuse keyboard focus.
        EXPECT_FALSE (button->getWantsKeyboardFocus());
        EXPECT_EQ (pressAndReleaseReport (*button), c.expected);
    }
}

// The count is read between the two events, so a notification on press passes and any extra one on
// release fails the second check.
TEST (ButtonFamily, MomentaryEqButtonNotifiesStateOnlyOnPress)
{
    EqButton button (EqButton::doubleArrow, true);
    int stateChanges = 0;
    button.onStateChange = [&] { ++stateChanges; };
    button.setVisible (true);

    juce::Component& target = button;
    target.mouseDown (mouseEventAt (button));
    const auto afterPressCount = stateChanges;
    target.mouseUp (mouseEventAt (button));

    EXPECT_GE (afterPressCount, 1);
    EXPECT_EQ (stateChanges, afterPressCount);
}

// Entry 1 of each scheme is used as its text colour; the overlay drawn while hovered must match
// the listed ARGB value, and while not hovered it must be fully transparent.
TEST (ButtonFamily, HoverOverlayIsFaintTextColourInEveryScheme)
{
    const juce::Array<juce::Colour>* schemes[] = { &VyrColourSchemes::DefaultColours, &VyrColourSchemes::BrownColours,
                                                   &VyrColourSchemes::BlueColours, &VyrColourSchemes::GrayColours,
                                                   &VyrColourSchemes::BeigeColours, &VyrColourSchemes::WhiteColours };
    const juce::uint32 expectedOverlay[] = { 0x33d0d0d0, 0x33ffffff, 0x33ffffff, 0x33171717, 0x33171717, 0x33171717 };

    for (size_t i = 0; i < std::size (schemes); ++i)
    {
        SCOPED_TRACE (i);
        const auto text = (*schemes[i])[1];
        EXPECT_EQ (ThemePanel::hoverOverlay (text, true).getARGB(), expectedOverlay[i]);
        EXPECT_EQ (ThemePanel::hoverOverlay (text, false).getAlpha(), 0);
    }
}

// 16 and 20 give three quarters of the height (12 and 15 points), while 21 and 40 both give 20.
TEST (ButtonFamily, TextButtonPointHeightFollowsLowButtons)
{
    const struct { int height; float points; } cases[] = { { 16, 12.0f }, { 20, 15.0f }, { 21, 20.0f }, { 40, 20.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        EXPECT_FLOAT_EQ (VyrTextButton::textPointHeight (c.height), c.points);
    }
}

// Normal shows only while off and on only while on; the hover face is added only when the pointer
// is over a button that is off, so the last row shows no hover.
TEST (ButtonFamily, IconButtonShowsOneFaceAndTheHoverFaceOnlyWhileOff)
{
    using Face = VyrIconButtonComponent::Face;
    const struct
    {
        bool hover, on;
        bool normal, lit, hovered;
    } cases[] = {
        { false, false, true, false, false },
        { true, false, true, false, true },
        { false, true, false, true, false },
        { true, true, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("hover ") + (c.hover ? "yes" : "no") + ", on " + (c.on ? "yes" : "no"));
        VyrIconButtonComponent button (squareIcon, juce::Colours::white, juce::Colours::grey, false);
        button.setBounds (0, 0, 24, 24);
        // dontSendNotification sets the state without calling any listener.
        button.setToggleState (c.on, juce::dontSendNotification);

        // mouseEnter is called directly; without it the button is not hovered.
        if (c.hover)
            button.mouseEnter (mouseEventAt (button));

        EXPECT_EQ (button.isFaceVisible (Face::normal), c.normal);
        EXPECT_EQ (button.isFaceVisible (Face::on), c.lit);
        EXPECT_EQ (button.isFaceVisible (Face::hover), c.hovered);
    }
}

// The constructor's second colour must fill the icon while off and the first once it is toggled
// on; the centre pixel lies on the square, and (2, 2) must stay transparent.
TEST (ButtonFamily, IconButtonRecoloursItsIcon)
{
    VyrIconButtonComponent button (squareIcon, juce::Colour (0xff0ba9e3), juce::Colour (0xff3d3d3d), false);
    button.setBounds (0, 0, 48, 48);

    const auto centreColour = [&] { return button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (24, 24); };

    EXPECT_EQ (centreColour(), juce::Colour (0xff3d3d3d));
    EXPECT_EQ (button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (2, 2).getAlpha(), 0);
    button.setToggleState (true, juce::sendNotification);
    EXPECT_EQ (centreColour(), juce::Colour (0xff0ba9e3));
}

TEST (ButtonFamily, BottomButtonShowsOnInvertedWithItsCaptionAtFullContrast)
{
    VyrLookAndFeel lookAndFeel;
    VyrTextButtonBottom button (juce::String (juce::CharPointer_UTF8 ("\xc3\x98")));
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 80, 40);

    const auto snapshot = [&] { return button.createComponentSnapshot (button.getLocalBounds()); };
    // Entries 0 and 1 of the default scheme are taken as face background and caption text.
    const auto background = VyrColourSchemes::DefaultColours[0];
    const auto text = VyrColourSchemes::DefaultColours[1];

    // The caption's extreme pixels: the brightest when off (light text), the darkest when on.
    const auto captionExtreme = [&] (bool brightest)
    {
        const auto image = snapshot();
        // Starts at the far end of the 0 to 1 brightness range, so the first pixel scanned always
        // replaces it.
        float extreme = brightest ? 0.0f : 1.0f;
        // Scans x 10 to 69 and y 8 to 31, the box the caption is expected in.
        for (int y = 8; y < 32; ++y)
            for (int x = 10; x < 70; ++x)
            {
                const auto b = image.getPixelAt (x, y).getBrightness();
                extreme = brightest ? juce::jmax (extreme, b) : juce::jmin (extreme, b);
            }
        return extreme;
    };

    // (5, 5) is on the face but clear of the caption; (0, 0) must be left unpainted.
    EXPECT_EQ (snapshot().getPixelAt (5, 5), background);
    EXPECT_EQ (snapshot().getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_NEAR (captionExtreme (true), text.getBrightness(), 0.02f) << "off: the caption in the full text colour";

    button.setToggleState (true, juce::dontSendNotification);
    // On, the face takes the text colour, so the caption is checked against the background colour
    // instead.
    EXPECT_EQ (snapshot().getPixelAt (5, 5), text);
    EXPECT_NEAR (captionExtreme (false), background.getBrightness(), 0.02f) << "on: the caption in the background colour";
    button.setLookAndFeel (nullptr);
}

// glyph returns each type's Path within a 10 by 10 box, compared within 0.02: cross and power fill
// it, headphones are 8 high, the double arrow is a 4-wide column from x 3 to 7, and type 4 gives
// empty bounds.
TEST (ButtonFamily, EqGlyphsFillTheirTenByTenBox)
{
    const struct { int type; juce::Rectangle<float> bounds; } cases[] = {
        { EqButton::cross, { 0.0f, 0.0f, 10.0f, 10.0f } },
        { EqButton::power, { 0.0f, 0.0f, 10.0f, 10.0f } },
        { EqButton::headphones, { 0.0f, 0.0f, 10.0f, 8.0f } },
        { EqButton::doubleArrow, { 3.0f, 0.0f, 4.0f, 10.0f } },
        { 4, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto bounds = EqButton::glyph (c.type).getBounds();
        EXPECT_NEAR (bounds.getX(), c.bounds.getX(), 0.02f);
        EXPECT_NEAR (bounds.getY(), c.bounds.getY(), 0.02f);
        EXPECT_NEAR (bounds.getWidth(), c.bounds.getWidth(), 0.02f);
        EXPECT_NEAR (bounds.getHeight(), c.bounds.getHeight(), 0.02f);
    }
}

// Each button is drawn off and then on, and one pixel is compared within a tolerance of 3 with the
// colour expected there.
TEST (ButtonFamily, GlyphAndArrowButtonsLightUpWhileOn)
{
    VyrLookAndFeel lookAndFeel;
    const auto text = lookAndFeel.findColour (IVyrLookAndFeel::themeTextColourId);
    const auto background = lookAndFeel.findColour (IVyrLookAndFeel::themeBackgroundColourId);
    // Set below as each button's Label text colour; the eq cross expects it at alpha 0x66 while
    // off and in full while on.
    const auto label = juce::Colour (0xffcccccc);

    const struct
    {
        const char* name;
        std::function<std::unique_ptr<juce::Button>()> make;
        juce::Point<int> at; // a pixel well inside the triangle or on the glyph's stroke
        juce::Colour off, on;
    } cases[] = {
        { "arrow", [] { return std::make_unique<VyrArrowButton> (true, false); }, { 12, 15 },
          text.interpolatedWith (background, 0.5f), text },
        { "glyph arrow", [&] { return std::make_unique<VyrArrowButtonComponent> (lookAndFeel, true, false); }, { 12, 15 },
          // The framework's contrasting rounds the colour a little even at 0.
          lookAndFeel.getActualTextColour (*std::make_unique<juce::Component>()).contrasting (0.0f),
          lookAndFeel.getActualTextColour (*std::make_unique<juce::Component>()).contrasting (0.3f) },
        { "eq cross", [] { return std::make_unique<EqButton> (EqButton::cross, false); }, { 15, 15 },
          label.withAlpha ((juce::uint8) 0x66), label },
        { "plain", [] { return std::make_unique<VyrButton> (juce::String(), false); }, { 3, 3 },
          juce::Colour (0xffa0a0a0).interpolatedWith (juce::Colour (0xff1c1c1e), 0.8f),
          juce::Colour (0xffa0a0a0).interpolatedWith (juce::Colour (0xff1c1c1e), 0.3f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto button = c.make();
        // Set before drawing so colours come from this look and feel rather than the default one.
        button->setLookAndFeel (&lookAndFeel);
        button->setColour (juce::Label::textColourId, label);
        button->setBounds (0, 0, 30, 30);

        // Renders a fresh snapshot on each call, so it reflects the toggle state set in between.
        const auto pixel = [&] { return button->createComponentSnapshot (button->getLocalBounds()).getPixelAt (c.at.x, c.at.y); };
        EXPECT_TRUE (closeTo (pixel(), c.off, 3));
        button->setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (closeTo (pixel(), c.on, 3));
        // Cleared so the button no longer points at the look and feel.
        button->setLookAndFeel (nullptr);
    }
}

// Off, the face is the button background blended 20% toward the button text colour; on, it is that
// colour brightened by 0.4, except in A/B mode, where it keeps the off colour.
TEST (ButtonFamily, TextButtonFaceLightsWhileOnExceptInABMode)
{
    const struct { const char* name; bool abMode; bool lightsUp; } cases[] = { { "plain", false, true }, { "A/B", true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh look and feel per case, declared before the button so it outlives it.
        VyrLookAndFeel lookAndFeel;
        VyrTextButton button ("BYP", false, c.abMode);
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 78, 34);

        // (4, 30) is near the bottom-left corner of the 78 by 34 face, clear of the caption.
        const auto face = [&] { return button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (4, 30); };
        const auto off = face();
        button.setToggleState (true, juce::dontSendNotification);
        const auto on = face();

        const auto expectedOff = lookAndFeel.findColour (IVyrLookAndFeel::buttonBackgroundColourId)
                                     .interpolatedWith (lookAndFeel.findColour (IVyrLookAndFeel::buttonTextColourId), 0.2f);
        EXPECT_EQ (off, expectedOff);
        EXPECT_EQ (on, c.lightsUp ? expectedOff.brighter (0.4f) : expectedOff);
        button.setLookAndFeel (nullptr);
    }
}
