/*
 * Checks TopMainComponent, the draggable band strip that sits over a VyrGraphicEqCustom curve
 * view. Two static helpers are tested with plain tables. draggedX clamps a horizontal drag so the
 * strip stays within the view, and previousBand and nextBand step with wrap-around through bands 0
 * to 15, using a predicate that says which bands are on. The fixture places a 430 by 112 strip at
 * (100, -10) on a 1000 by 400 curve. It then checks child bounds, the hit area, dragging that
 * stores mainPosX, the arrow and remove buttons driving the curve's selection, and sampled painted
 * pixels.
 */
#include "editor/TopMainComponent.h"

#include "EditorFixture.h"
#include "core/VyrCore.h"
#include "editor/VyrGraphicEqCustom.h"

#include <gtest/gtest.h>

#include <set>

using editor_test::Hand;

TEST (TopMainComponent, DragStopsFlushWithTheEdges)
{
    // The curve view is 1000 wide, the strip 430.
    const struct { const char* name; int start, distance, stripWidth, viewWidth, expected; } cases[] = {
        { "inside", 100, 50, 430, 1000, 150 },
        { "exactly flush right", 100, 470, 430, 1000, 570 },
        { "past the right edge", 100, 800, 430, 1000, 570 },
        { "past the left edge", 100, -300, 430, 1000, 0 },
        { "to x 0", 100, -100, 430, 1000, 0 },
        { "strip wider than the view", 0, 40, 430, 300, 0 },
        { "view not laid out yet", 20, 30, 430, 0, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // With a 1000-wide view and a 430-wide strip, the largest x is 570. So 100 + 800 = 900
        // clamps to 570, and 100 - 300 clamps to 0. A strip wider than its view pins to 0. A view
        // width of 0 applies no clamp at all: 20 + 30 = 50.
        EXPECT_EQ (TopMainComponent::draggedX (c.start, c.distance, c.stripWidth, c.viewWidth), c.expected);
    }
}

TEST (TopMainComponent, ArrowsStepToBandsThatAreOnWrappingAround)
{
    const struct { const char* name; int selected; std::set<int> on; int previous, next; } cases[] = {
        { "neighbours", 5, { 3, 5, 8 }, 3, 8 },
        { "previous on 0 wraps to 15", 0, { 0, 15 }, 15, 15 },
        { "alone: stays", 0, { 0 }, 0, 0 },
        { "next on 15 wraps past bands that are off", 15, { 2, 15 }, 2, 2 },
        { "none on: the selected index is handed on", 7, {}, 7, 7 },
        { "nothing selected", -1, { 4, 9 }, 9, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto isOn = [&c] (int band) { return c.on.count (band) > 0; };
        // With nothing selected (-1), previous gives the highest band that is on (9) and next
        // gives the lowest (4). With no band on, the selected index comes back unchanged.
        EXPECT_EQ (TopMainComponent::previousBand (c.selected, isOn), c.previous);
        EXPECT_EQ (TopMainComponent::nextBand (c.selected, isOn), c.next);
    }
}

namespace
{
/** The strip on a real processor's curve view, laid out as the panel places it. */
class TopMainComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        curve.setBounds (0, 0, 1000, 400);
        curve.addAndMakeVisible (strip);
        // The negative y puts the strip's top 10 pixels above the curve view's top edge.
        strip.setBounds (100, -10, 430, 112);
    }

    void turnOn (std::initializer_list<int> bands)
    {
        // Switches bands on directly in the engine's settings, which is what the arrows' on-test
        // reads.
        for (auto band : bands)
            processor.engine->eqSettings.getReference (band).setOn (true);
    }

    ScopedTemporaryHome home;
    VyrCore processor;
    VyrGraphicEqCustom curve { processor };
    TopMainComponent strip { processor, curve };
};
} // namespace

TEST_F (TopMainComponentTest, ChildBoundsAndMouseArea)
{
    // The arrows sit at the two ends of the band label's span (30 to 150). The next controls
    // follow 8 pixels apart: 150 + 8 = 158, 278 + 8 = 286, 338 + 8 = 346. All of them are 52 tall,
    // from y 30 to 82.
    const struct { juce::Component* child; juce::Rectangle<int> bounds; } cases[] = {
        { strip.previousButton.get(), { 30, 30, 44, 52 } }, { strip.nextButton.get(), { 106, 30, 44, 52 } },
        { strip.bandLabel.get(), { 30, 30, 120, 52 } },     { strip.modeComboBox.get(), { 158, 30, 120, 52 } },
        { strip.enabledButton.get(), { 286, 30, 52, 52 } }, { strip.removeButton.get(), { 346, 30, 52, 52 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.child->getComponentID());
        EXPECT_EQ (c.child->getBounds(), c.bounds);
    }

    EXPECT_FALSE (strip.hitTest (200, 10));  // the top 30 pixels belong to the curve below
    // x 12 is left of the previous arrow at 30, so the hit area reaches past the leftmost child. y
    // 90 lies below the row's bottom at 82 and is refused.
    EXPECT_TRUE (strip.hitTest (12, 50));
    EXPECT_FALSE (strip.hitTest (200, 90));
    // The mode box holds five entries, and index 3 reads "MID".
    EXPECT_EQ (strip.modeComboBox->getNumItems(), 5);
    EXPECT_EQ (strip.modeComboBox->getItemText (3), "MID");
}

TEST_F (TopMainComponentTest, DraggingStoresTheClampedPosition)
{
    Hand::press (strip, { 20.0f, 50.0f });
    // The press at x 20 and the drag to 2000 give a distance of 1980. 100 + 1980 clamps to 570,
    // and y stays at -10 because the drag moves the strip horizontally only.
    Hand::drag (strip, { 2000.0f, 50.0f });
    Hand::release (strip, { 2000.0f, 50.0f });
    EXPECT_EQ (strip.getX(), 570);
    EXPECT_EQ (processor.mainPosX, 570);
    EXPECT_EQ (strip.getY(), -10);

    Hand::press (strip, { 20.0f, 50.0f });
    // No release follows, so the strip's x and mainPosX are both updated while the drag is still
    // going.
    Hand::drag (strip, { -2000.0f, 50.0f });
    EXPECT_EQ (strip.getX(), 0);
    EXPECT_EQ (processor.mainPosX, 0);
}

TEST_F (TopMainComponentTest, ArrowsAndRemoveSelectBands)
{
    // With only bands 0 and 15 on, previous from 0 wraps to 15, and next from 15 wraps back to 0.
    turnOn ({ 0, 15 });
    curve.selectEqWhenPossible (0);

    Hand::click (*strip.previousButton);
    EXPECT_EQ (curve.selectedBand, 15);
    Hand::click (*strip.nextButton);
    EXPECT_EQ (curve.selectedBand, 0);

    // Remove switches the selected band off and moves the selection to the remaining band that is
    // on. Once no band is left on, the selection becomes -1.
    Hand::click (*strip.removeButton);
    EXPECT_FALSE (processor.engine->eqSettings.getReference (0).on);
    EXPECT_EQ (curve.selectedBand, 15);

    Hand::click (*strip.removeButton);
    EXPECT_EQ (curve.selectedBand, -1);
}

TEST_F (TopMainComponentTest, PaintsTheBoxStripesAndFrames)
{
    // The colours are set directly before the snapshot, so the sampled pixels can be checked
    // against known values.
    strip.backgroundColour = juce::Colour (0xff222222);
    strip.textColour = juce::Colour (0xffcccccc);
    strip.bandColour = juce::Colour (0xffee4035);

    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    // (16, 60) lies inside the box near its left end, where the band-colour stripe is drawn. That
    // colour is strongly red, so red exceeds blue by a wide margin.
    const auto stripe = image.getPixelAt (16, 60);
    EXPECT_GT (stripe.getRed(), stripe.getBlue() + 60);   // the band colour's stripe at the box's left end
    EXPECT_LT (image.getPixelAt (5, 60).getAlpha(), 0x40);           // outside the box: shadow only
    // (292, 78) is inside the enable button's bounds (286 to 338, 30 to 82), so it shows the plain
    // background colour.
    EXPECT_EQ (image.getPixelAt (292, 78).getARGB(), 0xff222222u);   // inside the enable button's frame
}
