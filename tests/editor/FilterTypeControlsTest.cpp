/*
 * Tests the filter-type picker: the icons FilterTypeComboBoxItem paints for eight filter types,
 * the FilterTypeSlider strip of eight cells that picks a type and hides, the CustomItemComboBox
 * that toggles that strip and steps through types by mouse wheel, the TypeComboBox that paints the
 * selected icon, and the arrow geometry and key handling of VyrComboBoxComponent. Icons are
 * checked by rendering into an offscreen image and measuring painted pixels; widgets are driven by
 * calling their mouse handlers directly with events from mouseEventAt.
 */
#include "WidgetTestSupport.h"

#include "editor/CustomItemComboBox.h"
#include "editor/FilterTypeComboBoxItem.h"
#include "editor/FilterTypeSlider.h"
#include "editor/TypeComboBox.h"
#include "editor/VyrComboBoxComponent.h"
#include "editor/VyrLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** The bounds of the pixels an icon paints into a canvas, in the canvas's coordinates. */
juce::Rectangle<int> paintedBounds (int type, juce::Rectangle<float> area, int canvasSize = 120)
{
    // Cleared to transparent, so only the icon's own pixels carry alpha.
    juce::Image image (juce::Image::ARGB, canvasSize, canvasSize, true);

    {
        juce::Graphics g (image);
        // The cast passes any int through, including the out-of-range values used for types
        // without an icon.
        FilterTypeComboBoxItem::paintType (g, static_cast<EqSetting::Type> (type), area, juce::Colours::white);
    }

    juce::Rectangle<int> bounds;

    // Only pixels more than half opaque count, so the faint anti-aliased fringe does not widen the
    // bounds; the first hit starts the rectangle and later hits extend it.
    for (int y = 0; y < canvasSize; ++y)
        for (int x = 0; x < canvasSize; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x80)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

// Only deltaY and isSmooth are set; every other field stays zero.
juce::MouseWheelDetails wheelOf (float deltaY, bool smooth)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    wheel.isSmooth = smooth;
    return wheel;
}

/** A type box as the band settings panel builds it, items "1" to "8" and its strip. */
struct TypeBox
{
    // Ids start at 1 because a combo box uses id 0 for no selection.
    TypeBox()
    {
        for (int id = 1; id <= 8; ++id)
            box.addItem (juce::String (id), id);
    }

    void wheel (float deltaY, bool smooth = true)
    {
        // Calls the box's wheel handler directly rather than routing through the framework.
        box.mouseWheelMove (mouseEventAt (box), wheelOf (deltaY, smooth));
    }

    FilterTypeSlider strip;
    // Declared after the strip, so the strip exists when the box is built from it and is destroyed
    // after the box.
    CustomItemComboBox box { "Filter Type", strip, 20.0f };
};
} // namespace

TEST (FilterTypeIcons, StretchOverTheirAreaWithTheStrokeHalfOutside)
{
    // The stroke is 3.2 wide, so an edge that the polyline runs along grows by 1.6 outside the area;
    // an edge only touched by a rounded corner stays inside it.
    const juce::Rectangle<float> area { 20.0f, 30.0f, 52.0f, 52.0f };
    // The area's right and bottom are 72 and 82; an edge the stroke runs along lands about 2
    // outside, e.g. top 30 - 1.6 gives 28 and right 72 + 1.6 gives 74.
    const struct { int type; int left, top, right, bottom; } cases[] = {
        { 0, 18, 31, 74, 84 }, // Bell: the rounded peak sits below the top edge
        { 1, 20, 28, 72, 84 },
        { 2, 20, 28, 73, 82 },
        { 3, 20, 28, 72, 84 },
        { 4, 19, 28, 72, 82 },
        { 5, 20, 28, 72, 79 }, // Notch: the rounded dip ends above the bottom edge
        { 6, 18, 41, 74, 82 }, // BandPass: the large radius rounds the peak well below the top
        { 7, 20, 28, 72, 84 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto bounds = paintedBounds (c.type, area);
        // One pixel of slack per edge absorbs anti-aliasing differences at the 0x80 alpha
        // threshold.
        EXPECT_NEAR (bounds.getX(), c.left, 1);
        EXPECT_NEAR (bounds.getY(), c.top, 1);
        EXPECT_NEAR (bounds.getRight(), c.right, 1);
        EXPECT_NEAR (bounds.getBottom(), c.bottom, 1);
    }
}

TEST (FilterTypeIcons, TypesWithoutAnIconDrawNothing)
{
    // Only 0 to 7 have icons: negative values, 8 and anything beyond must draw nothing and give an
    // empty path.
    for (const auto type : { -1, 8, 9, 1000 })
    {
        SCOPED_TRACE (type);
        EXPECT_TRUE (paintedBounds (type, { 10.0f, 10.0f, 50.0f, 50.0f }).isEmpty());
        EXPECT_TRUE (FilterTypeComboBoxItem::iconPath (type).isEmpty());
    }
}

TEST (FilterTypeSlider, CellUnderThePointerAndIconRectangles)
{
    // 640 wide with 8 cells gives 80 per cell: x = 79 is still cell 0, 80 starts cell 1, 639 is
    // the last pixel of cell 7, and -1 lies outside, giving -1.
    const struct { int x; int cell; } hits[] = { { -1, -1 }, { 0, 0 }, { 79, 0 }, { 80, 1 }, { 320, 4 }, { 639, 7 } };

    for (const auto& h : hits)
    {
        SCOPED_TRACE (h.x);
        EXPECT_EQ (FilterTypeSlider::cellAt (h.x, 640, 8), h.cell);
    }

    // A zero-width strip has no cells, so any x gives -1.
    EXPECT_EQ (FilterTypeSlider::cellAt (10, 0, 8), -1);

    for (int cell = 0; cell < 8; ++cell)
    {
        SCOPED_TRACE (cell);
        // Each 80 x 80 cell holds a 56 x 56 icon inset by 12 on every side, e.g. cell 2 gives
        // (172, 12, 56, 56).
        EXPECT_EQ (FilterTypeSlider::iconArea (cell, 640.0f, 80.0f, 8), juce::Rectangle<float> (80.0f * (float) cell + 12.0f, 12.0f, 56.0f, 56.0f));
    }
}

TEST (FilterTypeSlider, PressPicksTheLastHoveredCellAndHides)
{
    // x = 250 lies in cell 3 (240 to 319); hoverX -1 means no hover at all, which must still pick
    // type 0.
    const struct { int hoverX; int type; } cases[] = { { 639, 7 }, { 0, 0 }, { 250, 3 }, { -1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hoverX);
        FilterTypeSlider strip;
        strip.setBounds (0, 0, 640, 80);
        strip.setVisible (true);
        double picked = -1.0;
        // The value is read inside the callback, so picked is what the strip holds at the moment
        // it reports.
        strip.onTypePicked = [&] { picked = strip.getValue(); };

        // Without a move the strip has never been hovered and must fall back to type 0.
        if (c.hoverX >= 0)
        {
            auto move = mouseEventAt (strip).withNewPosition (juce::Point<float> ((float) c.hoverX, 40.0f));
            strip.mouseMove (move);
        }

        // The press lands elsewhere: only the hover position counts.
        strip.mouseDown (mouseEventAt (strip));

        EXPECT_EQ (picked, (double) c.type);
        EXPECT_FALSE (strip.isVisible());
    }
}

TEST (FilterTypeSlider, HoveredCellIsHighlighted)
{
    VyrLookAndFeel lookAndFeel;
    FilterTypeSlider strip;
    strip.setLookAndFeel (&lookAndFeel);
    strip.setBounds (0, 0, 640, 80);
    // x = 100 lies in cell 1 (80 to 159), so only that cell should be highlighted.
    strip.mouseMove (mouseEventAt (strip).withNewPosition (juce::Point<float> (100.0f, 40.0f)));

    const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
    // The expected highlight is the menu highlight colour blended 20 percent towards the menu text
    // colour.
    const auto highlighted = lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId)
                                 .interpolatedWith (lookAndFeel.findColour (juce::PopupMenu::textColourId), 0.2f);

    // (82, 2) is near the top-left of cell 1; (2, 2) and (162, 2) are the same spot in cells 0 and
    // 2.
    EXPECT_EQ (image.getPixelAt (82, 2), highlighted);
    EXPECT_NE (image.getPixelAt (2, 2), highlighted);
    EXPECT_NE (image.getPixelAt (162, 2), highlighted);
    strip.setLookAndFeel (nullptr);
}

TEST (CustomItemComboBox, SmoothWheelMotionAddsUpToOneStep)
{
    const struct
    {
        const char* name;
        int startId;
        std::vector<float> deltas;
        int endId;
    } cases[] = {
        { "0.6 steps on the second", 3, { 0.6f }, 3 },
        { "0.6 twice", 3, { 0.6f, 0.6f }, 4 },
        { "exactly 1 is not enough", 3, { 1.0f }, 3 },
        { "downwards", 3, { -0.6f, -0.6f }, 2 },
        { "past the last type", 8, { 1.5f }, 8 },
        { "past the first type", 1, { -1.5f }, 1 },
        { "dropped motion does not carry over", 8, { 1.5f, -0.6f }, 8 },
        { "nothing selected, upwards", 0, { 1.5f }, 1 },
        { "nothing selected, downwards", 0, { -1.5f }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TypeBox t;
        t.box.setSelectedId (c.startId, juce::dontSendNotification);

        // Per the cases, smooth motion adds up and a step needs more than 1 in total: 0.6 then 0.6
        // makes 1.2 and moves 3 to 4, a single 1.0 does not move; motion pushing past the first or
        // last id is dropped rather than kept, and with nothing selected only upward motion
        // selects id 1.
        for (const auto delta : c.deltas)
            t.wheel (delta);

        EXPECT_EQ (t.box.getSelectedId(), c.endId);
    }
}

// A non-smooth delta steps once per event however small: 50 / 256 is about 0.2, well short of a
// smooth step, yet each notch moves one id.
TEST (CustomItemComboBox, EachX11WheelNotchStepsOnce)
{
    // X11 reports a notch as a non-smooth delta of 50 / 256.
    const auto notch = 50.0f / 256.0f;
    TypeBox t;
    t.box.setSelectedId (1, juce::dontSendNotification);

    t.wheel (notch, false);
    EXPECT_EQ (t.box.getSelectedId(), 2);
    t.wheel (notch, false);
    EXPECT_EQ (t.box.getSelectedId(), 3);
    t.wheel (-notch, false);
    EXPECT_EQ (t.box.getSelectedId(), 2);
}

TEST (CustomItemComboBox, OwnsItsMenuItemsAndPressesToggleTheStrip)
{
    TypeBox t;
    // The box holds one menu item per added id.
    ASSERT_EQ (t.box.getItems().size(), 8);

    for (int type = 0; type < 8; ++type)
    {
        int w = 0, h = 0;
        // Every item reports an ideal size of 42 x 42.
        t.box.getItems()[type]->getIdealSize (w, h);
        EXPECT_EQ (w, 42);
        EXPECT_EQ (h, 42);
    }

    // Each press on the box flips the strip's visibility, from hidden to shown and back.
    t.strip.setVisible (false);
    t.box.mouseDown (mouseEventAt (t.box));
    EXPECT_TRUE (t.strip.isVisible());
    t.box.mouseDown (mouseEventAt (t.box));
    EXPECT_FALSE (t.strip.isVisible());
}

TEST (TypeComboBox, DrawsTheSelectedIconInsideItsPanel)
{
    VyrLookAndFeel lookAndFeel;
    FilterTypeSlider strip;
    TypeComboBox box (strip);
    box.setLookAndFeel (&lookAndFeel);
    // Transparent text, so only the icon and the panel can set the sampled pixels.
    box.setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);

    for (int id = 1; id <= 8; ++id)
        box.addItem (juce::String (id), id);

    box.setBounds (0, 0, 112, 112);
    const auto text = lookAndFeel.findColour (IVyrLookAndFeel::themeTextColourId);
    const auto background = lookAndFeel.findColour (IVyrLookAndFeel::themeBackgroundColourId);

    // A high-pass icon runs along the top edge of its 52 x 52 area at (30, 30).
    box.setSelectedId (5, juce::dontSendNotification);
    auto image = box.createComponentSnapshot (box.getLocalBounds());
    // (70, 30) lies on the icon's top edge, (70, 60) inside its area below the stroke, and (10,
    // 10) outside the area on the panel.
    EXPECT_EQ (image.getPixelAt (70, 30), text);
    EXPECT_EQ (image.getPixelAt (70, 60), background);
    EXPECT_EQ (image.getPixelAt (10, 10), background);

    // Once the pointer enters, the panel corner must differ from the plain background, so hover
    // recolours the panel.
    box.mouseEnter (mouseEventAt (box));
    image = box.createComponentSnapshot (box.getLocalBounds());
    EXPECT_NE (image.getPixelAt (10, 10), background);

    box.setLookAndFeel (nullptr);
}

TEST (VyrComboBoxComponent, ArrowCornersAndIgnoredKeys)
{
    // For a 120 x 30 box the arrow is a downward triangle: top corners at x 101 and 111 on y = 10,
    // tip at (106, 20) midway between them.
    const auto corners = VyrComboBoxComponent::arrowCorners (120.0f, 30.0f);
    EXPECT_EQ (corners[0], juce::Point<float> (101.0f, 10.0f));
    EXPECT_EQ (corners[1], juce::Point<float> (111.0f, 10.0f));
    EXPECT_EQ (corners[2], juce::Point<float> (106.0f, 20.0f));

    VyrComboBoxComponent box;
    box.addItem ("STEREO", 1);
    box.addItem ("LEFT", 2);
    box.setSelectedId (1, juce::dontSendNotification);
    // The down key is refused and the selection stays at id 1.
    EXPECT_FALSE (box.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (box.getSelectedId(), 1);
}
