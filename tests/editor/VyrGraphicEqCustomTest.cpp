/*
 * Checks that the opened editor puts the curve view, found by its id, in the panel as a visible,
 * non-opaque child at fixed bounds. It also checks that every band carries a multi-selection
 * callback only while the editor is open.
 */
#include "EditorFixture.h"

#include "editor/VyrGraphicEqCustom.h"

#include <gtest/gtest.h>

using namespace editor_test;

//==============================================================================
namespace
{
class CurveInEditorTest : public EditorFixture
{
};
} // namespace

TEST_F (CurveInEditorTest, TheEditorShowsTheCurveInItsSlotAndGroupsBandsOnlyWhileOpen)
{
    openEditor();
    layOutPanelAt (1600, 844);

    auto& curve = childOf<VyrGraphicEqCustom> (panel(), "curve");
    EXPECT_TRUE (curve.isVisible());
    EXPECT_FALSE (curve.isOpaque()); // the spectrum below shows through
    // At 1600 x 844 this gives 1492 x 604 at (4, 58): 108 px narrower and 240 px shorter than the
    // panel.
    EXPECT_EQ (curve.getBounds(), juce::Rectangle<int> (4, 58, 1600 - 100 - 8, 844 - 240));

    for (const auto& band : processor.engine->eqSettings)
        EXPECT_NE (band.multiSelectionCallback, nullptr);

    closeEditor();

    for (const auto& band : processor.engine->eqSettings)
        EXPECT_EQ (band.multiSelectionCallback, nullptr);
}
