/*
 * Exercises the curve view through real mouse gestures from the fixture's Hand helper: adding,
 * removing, duplicating, dragging, grouping and wheel edits of bands. It also covers the mapping
 * between frequency, gain and pixel position, state loads while a group is present, and painting.
 * The view is a subclass whose band menu is answered on the spot, recording the band and, unless
 * told otherwise, duplicating it. Checks read the engine's band settings and the host log, which
 * records each parameter value and whether it came inside a gesture. Tests clear the log just
 * before the action they judge.
 */
#include "EditorFixture.h"

#include "core/VyrEqStateHandler.h"
#include "editor/VyrGraphicEqCustom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace editor_test;

namespace
{
/** The curve view with its band menu answered at once, as a user picking "Duplicate" would. */
class ViewWithAnsweredMenu final : public VyrGraphicEqCustom
{
public:
    using VyrGraphicEqCustom::VyrGraphicEqCustom;

    // Band numbers passed to the menu, in call order; empty means no band menu was opened.
    std::vector<int> menuBands;
    // When false, the menu only records the band, so a test can call duplicateBand itself later.
    bool pickDuplicate = true;

protected:
    // Replaces the view's pop-up so no real menu waits for input; the point where it would open is
    // ignored.
    void showBandMenu (int band, juce::Point<int>) override
    {
        menuBands.push_back (band);

        if (pickDuplicate)
            duplicateBand (band);
    }
};

class VyrGraphicEqTest : public EditorFixture
{
protected:
    VyrGraphicEqTest()
    {
        // At 600 px high, 0 dB lies at y = 300, and a range of R dB spans the 300 px from the
        // middle to each edge.
        view.setBounds (0, 0, width, height);
    }

    EqSetting& band (int i) { return processor.engine->eqSettings.getReference (i); }

    /** A band switched on through its setters, as the editor would. */
    void addBand (int i, int type, float frequency, float gain)
    {
        auto& b = band (i);
        b.setType (type);
        b.setOn (true);
        b.setEnabled (true);
        b.setFrequency (frequency);
        b.setGain (gain);
        view.selectEqWhenPossible (view.selectedBand);
    }

    juce::Point<float> handleOf (int i)
    {
        // The handle's pixel centre: x from the frequency, and y from the gain using the band's
        // own settings, which is how gainScale enters.
        return { view.frequencyToX (band (i).frequency), view.gainToY (band (i).gain, band (i)) };
    }

    // The view's range is kept in band 0's visibleDecibelRange, and later tests read it back
    // through getRange.
    void setRange (float range) { band (0).visibleDecibelRange = range; }

    static constexpr int width = 1000;
    static constexpr int height = 600;
    ViewWithAnsweredMenu view { processor };
};
} // namespace

//==============================================================================
TEST_F (VyrGraphicEqTest, MapsFrequenciesAndGainsOntoThePixelGrid)
{
    setRange (24.0f);
    // Each octave moves x by 12/146 of the width, as 440 Hz at 69/146 and 880 Hz at 81/146 show.
    // Frequencies at or below 0 clamp to x = 0, and 100 kHz clamps to the right edge.
    const struct { float hz; float x; } frequencies[] = {
        { -5.0f, 0.0f }, { 0.0f, 0.0f }, { 440.0f, width * 69.0f / 146.0f }, { 880.0f, width * 81.0f / 146.0f },
        { 10.0f, width * 0.0238823034f }, { 20000.0f, width * 0.925180078f }, { 100000.0f, (float) width },
    };

    for (const auto& c : frequencies)
    {
        SCOPED_TRACE (c.hz);
        // The tolerance is one fiftieth of that 1/146 step.
        EXPECT_NEAR (view.frequencyToX (c.hz), c.x, 0.02f * width / 146.0f);

        // The inverse is only checked from 10 Hz to 20 kHz, where clamping cannot hide the
        // original value.
        if (c.hz >= 10.0f && c.hz <= 20000.0f)
        {
            EXPECT_NEAR (view.xToFrequency (view.frequencyToX (c.hz)) / c.hz, 1.0f, 1.0e-3f);
        }
    }

    EqSetting scaled;
    scaled.gainScale = 2.0f;
    // With range 24 over 300 px each dB is 12.5 px, so -12 dB gives 300 + 150 = 450. A gainScale
    // of 2 doubles the offset, so 24 dB lands at -300, above the view.
    const struct { float gain; float y; float yScaled; } gains[] = {
        { 0.0f, 300.0f, 300.0f }, { 24.0f, 0.0f, -300.0f }, { -12.0f, 450.0f, 600.0f }, { 6.0f, 225.0f, 150.0f },
    };

    for (const auto& c : gains)
    {
        SCOPED_TRACE (c.gain);
        EXPECT_FLOAT_EQ (view.gainToY (c.gain, EqSetting()), c.y);
        EXPECT_FLOAT_EQ (view.gainToY (c.gain, scaled), c.yScaled);
        // yToGain has no band argument, so it reverses only the unscaled mapping.
        EXPECT_FLOAT_EQ (view.yToGain (c.y), c.gain);
    }
}

TEST_F (VyrGraphicEqTest, DoubleClickOnEmptySpaceAddsTheTypeOfItsPosition)
{
    setRange (24.0f);
    // Width fractions split the types: below 0.1 is high-pass, below 0.3 low shelf, then bell,
    // then high shelf, then low-pass at the right. Shift makes the new band dynamic, except in the
    // low-pass row where it stays off.
    const struct { int x; bool shift; int type; bool dynamic; } cases[] = {
        { 5, false, EqSetting::HighPass, false },
        { (int) (0.1f * width) - 1, false, EqSetting::HighPass, false },
        { (int) (0.1f * width), false, EqSetting::LowShelf, false },
        { (int) (0.3f * width) - 1, true, EqSetting::LowShelf, true },
        { (int) (0.3f * width), false, EqSetting::Bell, false },
        { 500, true, EqSetting::Bell, true },
        { (int) (0.782405853f * width), false, EqSetting::Bell, false },
        { (int) (0.782405853f * width) + 1, false, EqSetting::HighShelf, false },
        { (int) (0.842988312f * width), false, EqSetting::HighShelf, false },
        { (int) (0.842988312f * width) + 1, true, EqSetting::LowPass, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // Band 0 was taken by the previous case: clear it so each case adds band 0.
        band (0).setOn (false);
        // Clearing the selection makes each double-click start with no band selected.
        view.selectEqWhenPossible (-1);
        host.clear();

        const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        // y = 150 at range 24 is 150 px above the middle, which at 12.5 px/dB is the 12 dB that
        // bands with gain receive.
        Hand::doubleClick (view, { (float) c.x + 0.5f, 150.0f }, mods);

        EXPECT_TRUE (band (0).on);
        EXPECT_EQ (band (0).type, c.type);
        EXPECT_EQ (band (0).dynamicEnabled, c.dynamic);
        EXPECT_EQ (view.selectedBand, 0);
        // 10 Hz maps to about 24 px, so the click at 5.5 px maps below it; the max compares
        // against the 10 Hz the band is limited to.
        EXPECT_NEAR (band (0).frequency / std::max (10.0f, view.xToFrequency ((float) c.x + 0.5f)), 1.0f, 0.01f);

        if (EqSetting::hasGain (c.type))
        {
            EXPECT_NEAR (band (0).gain, 12.0f, 0.05f);
        }
        else
        {
            // Pass types carry no gain and are stored at 0 dB.
            EXPECT_FLOAT_EQ (band (0).gain, 0.0f);
        }

        // The host heard the new band, every frequency and gain value inside a gesture.
        EXPECT_EQ (host.valuesOf (bandParameterId (0, VyrEqStateHandler::paramBandOn)).back(), 1.0f);
        EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, VyrEqStateHandler::paramBandFrequency)));
        EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, VyrEqStateHandler::paramBandType)));
    }
}

TEST_F (VyrGraphicEqTest, DoubleClickOnAHandleRemovesTheBandAndSelectsTheNextOne)
{
    addBand (2, EqSetting::Bell, 1000.0f, 6.0f);
    addBand (5, EqSetting::Bell, 5000.0f, -6.0f);
    view.selectEqWhenPossible (2);
    host.clear();

    Hand::doubleClick (view, handleOf (2));

    EXPECT_FALSE (band (2).on);
    // Band 5 is the only other band on, so it becomes the selection.
    EXPECT_EQ (view.selectedBand, 5);
    EXPECT_EQ (host.valuesOf (bandParameterId (2, VyrEqStateHandler::paramBandOn)), std::vector<float> { 0.0f });
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (2, VyrEqStateHandler::paramBandOn)));
    EXPECT_FALSE (view.settingPanel->isVisible());
}

TEST_F (VyrGraphicEqTest, AddingWithEveryBandOnAddsNothing)
{
    // Sixteen bands are switched on, every slot these tests use, so the double-click has nowhere
    // to add one.
    for (int i = 0; i < 16; ++i)
        addBand (i, EqSetting::Bell, 100.0f * (float) (i + 1), 0.0f);

    host.clear();
    Hand::doubleClick (view, { 900.0f, 100.0f });

    EXPECT_TRUE (host.events.empty());
}

TEST_F (VyrGraphicEqTest, RightClickOnAHandleDuplicatesTheBandIntoTheFirstFreeSlot)
{
    addBand (0, EqSetting::Bell, 800.0f, 3.0f);
    addBand (1, EqSetting::HighShelf, 4000.0f, -5.0f);
    auto& source = band (1);
    source.setQ (2.0f);
    source.setMode (EqSetting::Mid);
    source.setDynamicEnabled (true);
    source.setDynamicRange (-9.0f);
    source.setDynamicThresholdDb (-30.0f);
    source.setDynamicAttackSec (0.09f);
    source.setDynamicReleaseSec (0.5f);
    source.setDynamicSideChain (true);
    source.setDynamicAutoThreshold (false);
    host.clear();

    // A right-button press and release on the handle opens the band menu, which this view answers
    // with Duplicate.
    Hand::press (view, handleOf (1), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    Hand::release (view, handleOf (1), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));

    ASSERT_EQ (view.menuBands, std::vector<int> { 1 });
    // Bands 0 and 1 are on, so band 2 is the first free slot and receives the copy.
    const auto& copy = band (2);
    EXPECT_TRUE (copy.on);
    EXPECT_EQ (copy.type, source.type);
    EXPECT_EQ (copy.mode, source.mode);
    EXPECT_FLOAT_EQ (copy.frequency, source.frequency);
    EXPECT_FLOAT_EQ (copy.gain, source.gain);
    EXPECT_FLOAT_EQ (copy.q, source.q);
    EXPECT_EQ (copy.dbOctave, source.dbOctave);
    EXPECT_EQ (copy.dynamicEnabled, source.dynamicEnabled);
    EXPECT_EQ (copy.dynamicSideChain, source.dynamicSideChain);
    EXPECT_EQ (copy.dynamicAutoThreshold, source.dynamicAutoThreshold);
    EXPECT_FLOAT_EQ (copy.dynamicRange, source.dynamicRange);
    EXPECT_NEAR (copy.dynamicThresholdDb, source.dynamicThresholdDb, 1.0e-3f);
    EXPECT_NEAR (copy.dynamicAttackSec, source.dynamicAttackSec, 1.0e-4f);
    EXPECT_NEAR (copy.dynamicReleaseSec, source.dynamicReleaseSec, 1.0e-4f);
    EXPECT_EQ (view.selectedBand, 2);
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (2, VyrEqStateHandler::paramBandGain)));
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (2, VyrEqStateHandler::paramBandFrequency)));
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (2, VyrEqStateHandler::paramDynamicRange)));
}

TEST_F (VyrGraphicEqTest, ALateDuplicateOfABandRemovedMeanwhileAddsNothing)
{
    addBand (0, EqSetting::Bell, 800.0f, 3.0f);
    // Here the menu only records, so duplicateBand runs after the removal, as a late answer from
    // the menu would.
    view.pickDuplicate = false;
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    Hand::press (view, handleOf (0), right);
    Hand::release (view, handleOf (0), right);
    Hand::doubleClick (view, handleOf (0)); // removed while the menu is open

    // at(0) throws if the right-click opened no menu, which fails the test instead of reading past
    // the end.
    view.duplicateBand (view.menuBands.at (0)); // the menu answers "Duplicate"

    // No slot may be on: band 0 was removed, and no copy is made of a band that is off.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (band (i).on);
}

TEST_F (VyrGraphicEqTest, RightClickOnEmptySpaceFitsTheRangeToTheBands)
{
    // The range fits band 3's gain with 6 dB to spare: 0 gives 6, -10 gives 16, and 36 gives 42.
    const struct { float gain; float range; } cases[] = { { 0.0f, 6.0f }, { -10.0f, 16.0f }, { 30.0f, 36.0f }, { 36.0f, 42.0f } };

    addBand (3, EqSetting::Bell, 1000.0f, 0.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gain);
        band (3).setGain (c.gain);
        const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        // (20, 20) is far from band 3's handle at 1 kHz, so the right-click lands on empty space
        // and opens no band menu.
        Hand::press (view, { 20.0f, 20.0f }, right);
        Hand::release (view, { 20.0f, 20.0f }, right);
        EXPECT_FLOAT_EQ (view.getRange(), c.range);
        EXPECT_TRUE (view.menuBands.empty());
    }
}

TEST_F (VyrGraphicEqTest, DragMovesFrequencyAndGainAsTheModifiersAllow)
{
    // Each row names the modifier held while dragging and which of frequency and gain must follow;
    // a low-pass has no gain to move.
    const struct { const char* name; int type; juce::ModifierKeys mods; bool frequencyMoves; bool gainMoves; } cases[] = {
        { "plain", EqSetting::Bell, {}, true, true },
        { "shift keeps the frequency", EqSetting::Bell, juce::ModifierKeys::shiftModifier, false, true },
        { "command keeps the gain", EqSetting::Bell, juce::ModifierKeys::commandModifier, true, false },
        { "a low-pass keeps 0 dB", EqSetting::LowPass, {}, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setRange (24.0f);
        addBand (4, c.type, 1000.0f, 0.0f);
        view.selectEqWhenPossible (4);
        host.clear();

        const auto start = handleOf (4);
        const auto startX = view.frequencyToX (1000.0f);
        // A modifier held at the press groups the band instead; it counts once the drag runs.
        Hand::press (view, start);
        // The drag moves the handle 100 px right and 50 px up.
        Hand::drag (view, start + juce::Point<float> (100.0f, -50.0f), c.mods);
        Hand::release (view, start + juce::Point<float> (100.0f, -50.0f), c.mods);

        // A moving frequency scales by the ratio of the frequencies under the new and old x, so a
        // 100 px shift gives the same ratio from any start.
        const auto expectedFrequency = c.frequencyMoves ? 1000.0f * view.xToFrequency (startX + 100.0f) / view.xToFrequency (startX) : 1000.0f;
        // At range 24 the handle starts at y = 300, and 50 px up is 4 dB at 12.5 px/dB.
        const auto expectedGain = c.gainMoves ? view.yToGain (300.0f - 50.0f) : 0.0f;
        EXPECT_NEAR (band (4).frequency / expectedFrequency, 1.0f, 2.0e-3f);
        EXPECT_NEAR (band (4).gain, expectedGain, 0.02f);

        if (c.frequencyMoves)
        {
            EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (4, VyrEqStateHandler::paramBandFrequency)));
        }
        else
        {
            // A held frequency must not merely come back unchanged; it must never be written at
            // all.
            EXPECT_TRUE (host.valuesOf (bandParameterId (4, VyrEqStateHandler::paramBandFrequency)).empty());
        }

        if (c.gainMoves)
        {
            EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (4, VyrEqStateHandler::paramBandGain)));
        }
    }
}

TEST_F (VyrGraphicEqTest, AClickWithoutMovementLeavesTheBandWhereItIs)
{
    addBand (0, EqSetting::Bell, 250.0f, 6.0f);
    addBand (1, EqSetting::Bell, 2000.0f, -3.0f);
    view.selectEqWhenPossible (0);
    // Bands 0 and 1 are grouped directly through the handler, with band 0 as the primary.
    view.multiSelectionHandler.selectedBands = { 0, 1 };
    const auto frequency = band (0).frequency;
    host.clear();

    Hand::press (view, handleOf (0));
    // A single drag step that ends where the press began, so the group has no movement to apply.
    Hand::drag (view, handleOf (0), {}, 1);
    Hand::release (view, handleOf (0));

    EXPECT_FLOAT_EQ (band (0).frequency, frequency);
    EXPECT_FLOAT_EQ (band (1).frequency, 2000.0f);
    EXPECT_NEAR (band (0).gain, 6.0f, 1.0e-3f);
    EXPECT_NEAR (band (1).gain, -3.0f, 1.0e-3f);
}

TEST_F (VyrGraphicEqTest, DraggingBeyondTheRangeWidensItUntilTheWholeHandleShows)
{
    // One step each: each step would otherwise see the range the previous one widened. 12 dB +
    // 100 px at 25 px/dB is 16 dB; the handle's centre then stays 21 px (its radius and one pixel)
    // from the edge: a range of 16 * 300 / 279.
    const struct { const char* name; float toY; float gain; } cases[] = {
        { "a boost above the top", -100.0f, 16.0f },
        { "a cut below the bottom", 700.0f, -16.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case resets the range and band 0, so it does not inherit the range the previous
        // case widened.
        setRange (12.0f);
        addBand (0, EqSetting::Bell, 1000.0f, 0.0f);
        const auto start = handleOf (0);

        Hand::press (view, start);
        Hand::drag (view, { start.x, c.toY }, {}, 1);
        Hand::release (view, { start.x, c.toY });
        EXPECT_NEAR (band (0).gain, c.gain, 0.05f);
        EXPECT_NEAR (view.getRange(), 16.0f * 300.0f / 279.0f, 0.05f);
    }

    // A drag inside the range leaves it alone.
    setRange (12.0f);
    addBand (0, EqSetting::Bell, 1000.0f, 0.0f);
    Hand::press (view, handleOf (0));
    Hand::drag (view, handleOf (0) + juce::Point<float> (0.0f, 100.0f), {}, 1);
    Hand::release (view, handleOf (0));
    // 100 px down from 0 dB at 25 px/dB is -4 dB, inside the 12 dB range, so the range stays as it
    // was.
    EXPECT_FLOAT_EQ (view.getRange(), 12.0f);
}

TEST_F (VyrGraphicEqTest, APressOnEmptySpaceNeitherDragsTheSelectedBandNorOpensGestures)
{
    addBand (0, EqSetting::Bell, 1000.0f, 3.0f);
    view.selectEqWhenPossible (0);
    host.clear();

    // (50, 500) is far from band 0's handle at 1 kHz and +3 dB, so the press begins on empty
    // space.
    Hand::press (view, { 50.0f, 500.0f });
    Hand::drag (view, { 300.0f, 550.0f });
    Hand::release (view, { 300.0f, 550.0f });

    EXPECT_FLOAT_EQ (band (0).frequency, 1000.0f);
    EXPECT_NEAR (band (0).gain, 3.0f, 1.0e-3f);
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (view.selectedBand, 0);
}

TEST_F (VyrGraphicEqTest, RepeatedPressesCycleThroughOverlappingHandles)
{
    for (const int i : { 1, 4, 7 })
        addBand (i, EqSetting::Bell, 1000.0f, 0.0f);

    view.selectEqWhenPossible (-1);
    const auto at = handleOf (1);
    std::vector<int> selected;

    for (int k = 0; k < 4; ++k)
    {
        // The three handles sit on one spot; each click moves to the next band in slot order and
        // wraps: 4, 7, 1, then 4 again.
        Hand::click (view, at);
        selected.push_back (view.selectedBand);
    }

    EXPECT_EQ (selected, (std::vector<int> { 4, 7, 1, 4 }));
}

TEST_F (VyrGraphicEqTest, TheWheelChangesQOrSlopeOrTheRange)
{
    addBand (0, EqSetting::Bell, 1000.0f, 0.0f);
    addBand (1, EqSetting::HighPass, 100.0f, 0.0f);
    band (0).setQ (1.0f);
    view.selectEqWhenPossible (0);

    // Q: up raises it, as over the Q knob; down returns to the start, and a fast roll keeps it positive.
    Hand::wheel (view, handleOf (0), 0.2f);
    // One wheel unit multiplies Q by e^2, so 0.2 takes it from 1 to e^0.4.
    EXPECT_NEAR (band (0).q, std::exp (0.4f), 0.01f);
    Hand::wheel (view, handleOf (0), -0.2f);
    EXPECT_NEAR (band (0).q, 1.0f, 0.01f);
    // Applied straight, e^-6 would leave Q near 0.0025.
    Hand::wheel (view, handleOf (0), -3.0f);
    EXPECT_GT (band (0).q, 0.5f);

    host.clear();
    // A wheel event with zero movement writes nothing to the host.
    Hand::wheel (view, handleOf (0), 0.0f);
    EXPECT_TRUE (host.events.empty());

    // Slope of a pass filter, found within 10 px around its handle: up raises it; its ends hold.
    const auto nearHighPass = handleOf (1) + juce::Point<float> (25.0f, 0.0f);
    Hand::wheel (view, nearHighPass, 0.1f);
    Hand::wheel (view, nearHighPass, 0.1f);
    // Two steps up take the slope from 0 to 2.
    EXPECT_EQ (band (1).dbOctave, 2);
    Hand::wheel (view, nearHighPass, -0.1f);
    Hand::wheel (view, nearHighPass, -0.1f);
    Hand::wheel (view, nearHighPass, -0.1f);
    // Three steps down stop at 0 and go no lower.
    EXPECT_EQ (band (1).dbOctave, 0);
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (1, VyrEqStateHandler::paramBandOctave)));

    // Empty space: the range, within 4..48.
    setRange (20.0f);
    // Over empty space, half a wheel unit adds 4 dB, so 20 becomes 24.
    Hand::wheel (view, { 900.0f, 550.0f }, 0.5f);
    EXPECT_FLOAT_EQ (view.getRange(), 24.0f);
    setRange (48.0f);
    Hand::wheel (view, { 900.0f, 550.0f }, 1.0f);
    // 48 is the top, and a roll of -10 units pins the range at the bottom of 4.
    EXPECT_FLOAT_EQ (view.getRange(), 48.0f);
    Hand::wheel (view, { 900.0f, 550.0f }, -10.0f);
    EXPECT_FLOAT_EQ (view.getRange(), 4.0f);
}

TEST_F (VyrGraphicEqTest, ALassoGroupsTheBandsItEnclosesAndTheGroupFollowsADrag)
{
    setRange (24.0f);
    addBand (0, EqSetting::Bell, 200.0f, -6.0f);
    addBand (1, EqSetting::Bell, 400.0f, 3.0f);
    addBand (2, EqSetting::Bell, 10000.0f, 0.0f);
    view.selectEqWhenPossible (2);

    // Narrow rectangles select nothing.
    Hand::press (view, { 10.0f, 10.0f });
    // A rectangle 4 px wide and nearly full height is too narrow to count, so neither the group
    // nor the selection changes.
    Hand::drag (view, { 14.0f, 590.0f });
    Hand::release (view, { 14.0f, 590.0f });
    EXPECT_TRUE (view.multiSelectionHandler.selectedBands.empty());
    EXPECT_EQ (view.selectedBand, 2);

    // The right edge at 600 Hz encloses the 200 and 400 Hz handles and leaves the 10 kHz one out.
    const auto right = view.frequencyToX (600.0f);
    Hand::press (view, { 10.0f, 10.0f });
    Hand::drag (view, { right, 590.0f });
    Hand::release (view, { right, 590.0f });
    EXPECT_EQ (view.multiSelectionHandler.selectedBands, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (view.selectedBand, 0);
    host.clear();

    // Dragging the primary band one octave up moves the member one octave up too, every change
    // of both inside gestures.
    const auto start = handleOf (0);
    // One octave in pixels, rounded when used so the drag ends on a whole pixel.
    const auto octave = view.frequencyToX (400.0f) - view.frequencyToX (200.0f);
    Hand::press (view, start, juce::ModifierKeys::commandModifier);
    Hand::release (view, start, juce::ModifierKeys::commandModifier); // toggles band 0 out of the group...
    Hand::press (view, start, juce::ModifierKeys::commandModifier);
    Hand::release (view, start, juce::ModifierKeys::commandModifier); // ...and back in
    Hand::press (view, start);
    // Command held during the drag keeps the gain, so only frequency moves, and the member follows
    // by the same ratio: 200 to 400 and 400 to 800.
    Hand::drag (view, start + juce::Point<float> (std::round (octave), 0.0f), juce::ModifierKeys::commandModifier);
    Hand::release (view, start + juce::Point<float> (std::round (octave), 0.0f));

    EXPECT_NEAR (band (0).frequency, 400.0f, 4.0f);
    EXPECT_NEAR (band (1).frequency, 800.0f, 8.0f);
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (1, VyrEqStateHandler::paramBandFrequency)));
    EXPECT_TRUE (host.everyChangeInsideGesture (bandParameterId (0, VyrEqStateHandler::paramBandFrequency)));
}

TEST_F (VyrGraphicEqTest, AStateLoadWithAGroupPresentLeavesTheBandsAsLoaded)
{
    // The state to load, from another instance.
    VyrCore source;
    const struct { int type; float frequency; float gain; float q; int mode; } loaded[] = {
        { EqSetting::Bell, 150.0f, -4.5f, 2.0f, EqSetting::Stereo },
        { EqSetting::HighShelf, 6000.0f, 3.0f, 0.5f, EqSetting::Side },
        { EqSetting::LowPass, 12000.0f, 0.0f, 0.9f, EqSetting::Left },
    };

    for (int i = 0; i < 3; ++i)
    {
        auto& b = source.engine->eqSettings.getReference (i);
        b.setType (loaded[i].type);
        b.setOn (true);
        b.setEnabled (true);
        b.setFrequency (loaded[i].frequency);
        b.setGain (loaded[i].gain);
        b.setQ (loaded[i].q);
        b.setMode (loaded[i].mode);
    }

    const auto document = source.getCurrentProgramStateInformationAsXml (false);
    juce::MemoryBlock hostState;
    source.getStateInformation (hostState);

    // Every slot must match the source's on flag, and a band that is on must also match its type,
    // mode, frequency, gain and Q.
    const auto expectLoaded = [&]
    {
        for (int i = 0; i < 16; ++i)
        {
            SCOPED_TRACE (i);
            const auto& want = source.engine->eqSettings.getReference (i);
            EXPECT_EQ (band (i).on, want.on);

            if (! want.on)
                continue;

            EXPECT_EQ (band (i).type, want.type);
            EXPECT_EQ (band (i).mode, want.mode);
            EXPECT_FLOAT_EQ (band (i).frequency, want.frequency);
            EXPECT_FLOAT_EQ (band (i).gain, want.gain);
            EXPECT_FLOAT_EQ (band (i).q, want.q);
        }
    };

    // Turns bands 0, 1 and 5 on and groups them, so each load starts from a live group over bands
    // that differ from the state being loaded.
    const auto groupBands = [&]
    {
        for (const int i : { 0, 1, 5 })
            addBand (i, EqSetting::Bell, 1000.0f * (float) (i + 1), 2.0f);

        view.selectEqWhenPossible (0);
        view.multiSelectionHandler.selectedBands = { 0, 1, 5 };
    };

    {
        SCOPED_TRACE ("message thread (preset, A/B, DEFAULT)");
        groupBands();
        processor.setStateInformationFromXml (document.get());
        expectLoaded();
    }

    {
        SCOPED_TRACE ("host restore on another thread");
        groupBands();
        // The binary restore runs on its own thread, joined before the checks, so the view sees a
        // load that did not start on this thread.
        std::thread restore ([&] { processor.setStateInformation (hostState.getData(), (int) hostState.getSize()); });
        restore.join();
        expectLoaded();
        // The group list still reads {0, 1, 5} after the restore, although band 5 is now off.
        EXPECT_EQ (view.multiSelectionHandler.selectedBands, (std::vector<int> { 0, 1, 5 }));
    }
}

TEST_F (VyrGraphicEqTest, DrawsTheZeroLineAndTheHandles)
{
    setRange (24.0f);
    const auto paintView = [this]
    {
        // A cleared ARGB image, so every pixel the view leaves untouched keeps alpha 0.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    };

    // No band on: a flat 0 dB line in the curve colour across the middle, nothing elsewhere.
    {
        const auto image = paintView();
        // One row above the middle, where the 0 dB line runs.
        const auto line = image.getPixelAt (width / 3, height / 2 - 1);
        EXPECT_GT (line.getAlpha(), 0x80);
        EXPECT_NEAR (line.getRed(), 0xcc, 8);
        // With no band on, nothing is drawn 10 px below the line.
        EXPECT_EQ (image.getPixelAt (width / 3, height / 2 + 10).getAlpha(), 0);
    }

    // A band's disc in its own colour at its handle, its ring when selected.
    addBand (1, EqSetting::Bell, 1000.0f, 12.0f);
    view.selectEqWhenPossible (1);
    const auto image = paintView();
    const auto centre = handleOf (1).roundToInt();
    const auto disc = image.getPixelAt (centre.x + 4, centre.y + 4); // off the grid lines through the centre
    const auto colour = view.bandDisplays[1]->colour;
    EXPECT_EQ (disc.getAlpha(), 0xff);
    EXPECT_NEAR (disc.getRed(), colour.getRed(), 2);
    EXPECT_NEAR (disc.getGreen(), colour.getGreen(), 2);
    EXPECT_NEAR (disc.getBlue(), colour.getBlue(), 2);
    EXPECT_GT (image.getPixelAt (centre.x, centre.y - 28).getAlpha(), 0); // selection ring of radius 28
}


TEST_F (VyrGraphicEqTest, HoveringAHandleShowsItsBandInThePanelWithoutSelectingOrWritingIt)
{
    addBand (0, EqSetting::Bell, 200.0f, 0.0f);
    addBand (1, EqSetting::Bell, 4000.0f, 6.0f);
    view.selectEqWhenPossible (0);
    host.clear();

    // Move only hovers; no button is pressed on the way.
    const auto move = [this] (juce::Point<float> at) { Hand::move (view, at); };

    move (handleOf (1));
    EXPECT_EQ (view.settingPanel->getEditedBand(), &band (1));
    EXPECT_TRUE (view.settingPanel->isVisible());
    EXPECT_EQ (view.selectedBand, 0);

    // Far from the panel it hides again.
    move ({ 5.0f, 590.0f });
    EXPECT_FALSE (view.settingPanel->isVisible());
    // Neither showing nor hiding the panel wrote anything to the host.
    EXPECT_TRUE (host.events.empty());
}

TEST_F (VyrGraphicEqTest, DrawsTheFinerDecibelLinesOnlyInNarrowRanges)
{
    const auto paintView = [this]
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    };

    // x = 130 lies between the 20 Hz and 30 Hz lines; the 6 dB line is at y = 150 for a range of 12.
    setRange (12.0f);
    EXPECT_GT (paintView().getPixelAt (130, 150).getAlpha(), 0);

    // At 24 dB only the 12 dB steps are drawn: 6 dB (y = 225) is missing, 12 dB (y = 150) is there.
    setRange (24.0f);
    const auto image = paintView();
    EXPECT_EQ (image.getPixelAt (130, 225).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (130, 150).getAlpha(), 0);
}

TEST_F (VyrGraphicEqTest, NoDecibelLabelIsDrawnWhereTheVolumeArrowLies)
{
    // Ranges that put a label's text within the top 40 pixels of the right edge (12 dB at 13, 24 dB
    // at 26, 36 dB at 40), where the main panel lays its volume arrow, and ranges that do not.
    for (const auto range : { 13.0f, 26.0f, 40.0f, 12.0f, 24.0f, 48.0f })
    {
        SCOPED_TRACE (range);
        setRange (range);
        // The snapshot includes child components, so it shows everything that reaches that corner;
        // scale 1 keeps its pixels aligned with the view's.
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);

        // Grid lines cross the corner from top to bottom; a label would break a column.
        int brokenColumns = 0;

        // Scans the 40 columns at the right edge, comparing rows 1 to 39 with row 0 and stopping
        // at the first difference, so each column counts at most once.
        for (int x = width - 40; x < width; ++x)
            for (int y = 1; y < 40; ++y)
                if (image.getPixelAt (x, y) != image.getPixelAt (x, 0))
                {
                    ++brokenColumns;
                    break;
                }

        EXPECT_EQ (brokenColumns, 0);
    }
}
