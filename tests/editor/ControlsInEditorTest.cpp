/*
 * Checks controls as they sit in the open editor's main panel laid out at 1600 by 844: where the
 * top-bar buttons sit and their face colours, the band row shown once a band is selected, and the
 * type strip that clicks on the type box open and close. Pixels come from a snapshot of the whole
 * panel at scale 1, so a panel coordinate indexes the image directly.
 */
#include "EditorFixture.h"

#include "editor/FilterTypeSlider.h"
#include "editor/ISelectionChangedCallback.h"
#include "editor/IVyrLookAndFeel.h"
#include "editor/ImageSlider.h"
#include "editor/TypeComboBox.h"
#include "editor/VyrKnobComponent.h"
#include "editor/VyrTextButton.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
class ControlsInEditor : public EditorFixture
{
protected:
    /** The panel at its logical size, drawn at one pixel per panel pixel. */
    juce::Image panelSnapshot()
    {
        // The true argument clips the image to the panel's bounds; scale 1.0 makes image pixel (x,
        // y) the panel's point (x, y).
        return panel().createComponentSnapshot (panel().getLocalBounds(), true, 1.0f);
    }

    /** Visible along with every parent up to the panel (headless, nothing is on screen). */
    bool visibleInPanel (juce::Component& c)
    {
        // Walks up from c; reaching a null parent means c is not under the panel, which counts as
        // not visible.
        for (auto* p = &c; p != &panel(); p = p->getParentComponent())
            if (p == nullptr || ! p->isVisible())
                return false;

        return true;
    }

    void selectBand (int band)
    {
        // The panel must implement ISelectionChangedCallback; the band is selected through it.
        auto* selection = dynamic_cast<ISelectionChangedCallback*> (&panel());
        ASSERT_NE (selection, nullptr);
        selection->selectBand (band);
    }
};
} // namespace

TEST_F (ControlsInEditor, TopBarButtonsSitInARowAndDrawTheirFaces)
{
    openEditor();
    layOutPanelAt (1600, 844);

    // All sit at y 4 and are 34 high; the gaps are 4 pixels, except 12 before bypass and midi
    // learn (1086 to 1098, 1173 to 1185).
    const struct { const char* id; int x, width; } cases[] = {
        { "abButton", 733, 78 }, { "copyButton", 815, 78 }, { "defaultButton", 897, 110 },
        { "spectrumButton", 1011, 75 }, { "bypassButton", 1098, 75 }, { "midiLearnButton", 1185, 126 },
    };

    const auto image = panelSnapshot();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& button = childOf<VyrTextButton> (panel(), c.id);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (c.x, 4, c.width, 34));
        EXPECT_TRUE (visibleInPanel (button));

        // A corner of the face, clear of the text; the A/B face never lights.
        auto face = button.findColour (IVyrLookAndFeel::buttonBackgroundColourId)
                        .interpolatedWith (button.findColour (IVyrLookAndFeel::buttonTextColourId), 0.2f);
        // An on button's face is brightened, except the A/B one.
        if (button.getToggleState() && juce::String (c.id) != "abButton")
            face = face.brighter (0.4f);

        // 4 in from the left and 30 below the top at y 4, so near the bottom-left corner.
        const auto pixel = image.getPixelAt (c.x + 4, 4 + 30);
        // Alpha is forced to full on both sides, so only the RGB values are compared.
        EXPECT_EQ (pixel.withAlpha (1.0f), face.withAlpha (1.0f)) << pixel.toDisplayString (true);
    }

    auto& gainScale = childOf<ImageSlider> (panel(), "gainScaleSlider");
    EXPECT_EQ (gainScale.getBounds(), juce::Rectangle<int> (1355, 4, 200, 34));
}

TEST_F (ControlsInEditor, SelectedBandShowsTheTypeBoxKnobsAndItsHiddenStrip)
{
    openEditor();
    layOutPanelAt (1600, 844);
    selectBand (0);

    auto& typeBox = childOf<TypeComboBox> (panel(), "typeComboBox");
    auto& frequency = childOf<VyrKnobComponent> (panel(), "frequencyKnob");
    auto& strip = childOf<FilterTypeSlider> (panel(), "typePopup");

    ASSERT_TRUE (visibleInPanel (typeBox));
    EXPECT_EQ (typeBox.getBounds(), juce::Rectangle<int> (64, 10, 112, 112));
    EXPECT_EQ (frequency.getBounds(), juce::Rectangle<int> (184, 0, 120, 130));
    EXPECT_TRUE (visibleInPanel (frequency));
    // The strip is a direct child of the panel, 640 by 80, and hidden until the type box is
    // clicked.
    EXPECT_EQ (strip.getParentComponent(), &panel());
    EXPECT_EQ (strip.getWidth(), 640);
    EXPECT_EQ (strip.getHeight(), 80);
    EXPECT_FALSE (strip.isVisible());

    // The type box's panel is drawn in the theme background, just inside its corner.
    const auto image = panelSnapshot();
    // Screen positions give the type box's origin in panel coordinates, though it sits inside the
    // row.
    const auto origin = typeBox.getScreenPosition() - panel().getScreenPosition();
    EXPECT_EQ (image.getPixelAt (origin.x + 8, origin.y + 8), typeBox.findColour (IVyrLookAndFeel::themeBackgroundColourId));

    // Each click on the type box toggles the strip.
    Hand::click (typeBox);
    EXPECT_TRUE (strip.isVisible());
    Hand::click (typeBox);
    EXPECT_FALSE (strip.isVisible());
}
