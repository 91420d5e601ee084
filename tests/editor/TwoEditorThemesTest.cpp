/*
 * Checks that two editor instances in one process keep separate colour themes. themeSeenBy reads
 * six colours the way the panel's named children resolve them with findColour, and theme builds
 * the expected list in the same order from one background colour and one text colour, so the two
 * arrays compare directly. The test opens this fixture's editor with stored custom colours. It
 * then opens a second editor, changes the second editor's scheme, changes the first editor's
 * scheme, and closes the second one, checking both panels after each step.
 */
#include "EditorFixture.h"
#include "editor/IVyrLookAndFeel.h"
#include "editor/ToolbarComponent.h"
#include "editor/VyrColourDialog.h"
#include "editor/VyrLookAndFeel.h"
#include "presets/VyrPresetPopupMenu.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace
{
/** The theme colours as the panel's controls find them when they paint: buttons, arrows, boxes, knobs. */
juce::StringArray themeSeenBy (juce::Component& panel)
{
    // toHexString is called with an int here and in theme, so equal colours produce equal strings.
    const auto hex = [] (juce::Colour c) { return juce::String::toHexString ((int) c.getARGB()); };
    return { hex (panel.findColour (IVyrLookAndFeel::themeBackgroundColourId)),
             hex (childOf (panel, "phaseButton").findColour (IVyrLookAndFeel::themeBackgroundColourId)),
             hex (childOf (panel, "volumeArrow").findColour (IVyrLookAndFeel::themeTextColourId)),
             hex (childOf (panel, "typeComboBox").findColour (IVyrLookAndFeel::themeBackgroundColourId)),
             hex (childOf (panel, "frequencyKnob").findColour (juce::Slider::backgroundColourId)),
             hex (childOf (panel, "frequencyKnob").findColour (juce::Slider::rotarySliderFillColourId)) };
}

juce::StringArray theme (juce::uint32 background, juce::uint32 text)
{
    const auto hex = [] (juce::uint32 c) { return juce::String::toHexString ((int) c); };
    // The order mirrors themeSeenBy: background for the panel, the phase button, the type box and
    // the knob's background; text for the volume arrow and the knob's fill.
    return { hex (background), hex (background), hex (text), hex (background), hex (background), hex (text) };
}

/** Two instances in one host: this fixture's processor with the user's own colours, and a second one. */
class TwoEditorThemesTest : public EditorFixture
{
protected:
    juce::Component& panelOf (juce::AudioProcessorEditor& e) { return childOf (e, "VyrSubComponent"); }

    /** Opens the instance's colour dialog as the options menu does and presses a scheme button. */
    void chooseScheme (juce::AudioProcessorEditor& e, const juce::String& scheme)
    {
        auto& panel = panelOf (e);
        // Opens the dialog through the same static callback the options menu uses, with the
        // toolbar's preset strip as the target.
        PresetComponent::optionsMenuStaticCallback (VyrPresetPopupMenu::showColourDialogId,
                                                    childOf<ToolbarComponent> (panel, "toolbar").presetStrip.get());
        Hand::click (*findButton<juce::Button> (childOf<VyrColourDialog> (panel), scheme));
        // Flushes any messages the scheme button posts, so both panels are read after the change
        // has spread.
        deliverPendingMessages();
    }

    VyrCore secondProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> secondEditor;
};
} // namespace

TEST_F (TwoEditorThemesTest, EachEditorKeepsItsOwnColoursThroughTheOthersOpeningSchemeChangeAndClosing)
{
    processor.customColours.store (CustomColours { juce::Colour (0xff802020), juce::Colour (0xffe0e0e0) });
    const auto own = theme (0xff802020, 0xffe0e0e0);
    openEditor();
    ASSERT_EQ (themeSeenBy (panel()), own);

    // createEditor hands back a new editor, which the unique_ptr now owns.
    secondEditor.reset (secondProcessor.createEditor());
    deliverPendingMessages();
    EXPECT_EQ (themeSeenBy (panel()), own) << "the other editor opened";
    // The second instance has no stored colours, so it starts from the 0xff222222 background and
    // 0xffcccccc text.
    EXPECT_EQ (themeSeenBy (panelOf (*secondEditor)), theme (0xff222222, 0xffcccccc));

    chooseScheme (*secondEditor, "BLUE");
    EXPECT_EQ (themeSeenBy (panelOf (*secondEditor)), theme (0xff27363f, 0xffffffff));
    EXPECT_EQ (themeSeenBy (panel()), own) << "the other editor changed its scheme";

    chooseScheme (*editor, "WHITE");
    const auto white = theme (0xffcccccc, 0xff000000);
    EXPECT_EQ (themeSeenBy (panel()), white);
    EXPECT_EQ (themeSeenBy (panelOf (*secondEditor)), theme (0xff27363f, 0xffffffff)) << "this editor changed its scheme";

    secondEditor.reset();
    deliverPendingMessages();
    EXPECT_EQ (themeSeenBy (panel()), white) << "the other editor closed";
    // After the second editor closes, the desktop's default look-and-feel is still a
    // VyrLookAndFeel.
    EXPECT_NE (dynamic_cast<VyrLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr);
}
