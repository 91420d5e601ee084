/*
 * Checks the fixture itself against plain framework controls: opening the editor exposes its main
 * panel, Hand's simulated presses, drags, clicks, double-clicks and wheel moves reach a slider and
 * a toggle button, and the recording host sees attached parameter changes between a begin and an
 * end. Each attachment is built before host.clear(), so whatever is recorded while attaching is
 * dropped and only events caused by the simulated input are checked.
 */
#include "EditorFixture.h"

using namespace editor_test;

namespace
{
// The fixture's hand and ears on plain framework controls attached as the editor attaches its own:
// if these hold, a failing editor test points at the editor, not at the fixture.
class EditorFixtureTest : public EditorFixture
{
protected:
    juce::Slider slider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::ToggleButton button { "toggle" };
};
} // namespace

TEST_F (EditorFixtureTest, OpensTheEditorWithItsMainPanel)
{
    openEditor();
    EXPECT_EQ (panel().getName(), "VyrSubComponent");
    // A name that matches no descendant gives nullptr, so a lookup can be checked rather than
    // assumed.
    EXPECT_EQ (findChild (*editor, "no such component"), nullptr);
}

TEST_F (EditorFixtureTest, DragIsOneGestureAroundItsValues)
{
    slider.setBounds (0, 0, 40, 200);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.params->treeState, "volume", slider);
    host.clear();

    // Pressing low in the 200-high vertical slider and dragging near its top raises the value;
    // Hand::drag moves in eight even steps, so several value events fall between the begin and the
    // end, hence at least three events.
    Hand::press (slider, { 20.0f, 150.0f });
    Hand::drag (slider, { 20.0f, 20.0f });
    Hand::release (slider, { 20.0f, 20.0f });

    const auto events = host.eventsOf ("volume");
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front().kind, RecordingHost::Kind::begin);
    EXPECT_EQ (events.back().kind, RecordingHost::Kind::end);
    EXPECT_TRUE (host.everyChangeInsideGesture ("volume"));
    EXPECT_GT (host.valuesOf ("volume").back(), host.valuesOf ("volume").front());
}

TEST_F (EditorFixtureTest, ClickTogglesAnAttachedButtonInsideAGesture)
{
    button.setBounds (0, 0, 60, 30);
    button.setClickingTogglesState (true);
    button.setVisible (true); // a hidden button ignores the mouse
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.params->treeState, "phase", button);
    host.clear();

    Hand::click (button);

    EXPECT_TRUE (button.getToggleState());
    // Off to on: the attachment reports 1 between the begin and the end, and nothing else reaches
    // the host.
    EXPECT_EQ (host.eventsOf ("phase"), (std::vector<RecordingHost::Event> { { RecordingHost::Kind::begin, "phase", 0.0f },
                                                                             { RecordingHost::Kind::value, "phase", 1.0f },
                                                                             { RecordingHost::Kind::end, "phase", 0.0f } }));
}

TEST_F (EditorFixtureTest, DoubleClickAndWheelReachTheSlider)
{
    slider.setBounds (0, 0, 40, 200);
    slider.setRange (0.0, 1.0);
    slider.setDoubleClickReturnValue (true, 0.25);
    slider.setValue (0.9);

    // Hand::doubleClick delivers two press-release pairs before mouseDoubleClick, so the slider's
    // handling of those presses runs first and the return value 0.25 must still win.
    Hand::doubleClick (slider);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.25);

    // A positive deltaY is a wheel turned away from the user, which must raise the vertical slider
    // above 0.25.
    Hand::wheel (slider, Hand::centreOf (slider), 0.125f);
    EXPECT_GT (slider.getValue(), 0.25);
}

TEST_F (EditorFixtureTest, SetAsHostReportsAGesture)
{
    // setAsHost changes the parameter from the host's side; the change must still sit inside a
    // begin/end pair and land at the given normalised value.
    setAsHost ("pan", 0.25f);
    EXPECT_TRUE (host.everyChangeInsideGesture ("pan"));
    EXPECT_FLOAT_EQ (normalisedValueOf ("pan"), 0.25f);
}
