#include "EditorFixture.h"

#include "core/VyrEqStateHandler.h"
#include "editor/VyrGraphicEqCustom.h"

#include <atomic>
#include <map>
#include <thread>

using namespace editor_test;

namespace
{
using Handler = VyrEqStateHandler;

enum Type { bell = 0, lowShelf = 1, lowPass = 2, highShelf = 3, highPass = 4, notch = 5, tilt = 7 };

struct Band
{
    Type type;
    float gainDb;
    bool dynamic = false;
    bool autoThreshold = false;
};

const juce::StringArray dynamicSwitches { "dynamicButton", "sideChainButton", "autoButton" };
const juce::StringArray dynamicKnobs { "rangeKnob", "thresholdKnob", "attackKnob", "releaseKnob" };

/** The controls a band's row shows, in the row's child order, and the row's width: the knobs
    are 120 wide from x 184 (after the type box), the row ends 40 after the Q knob without
    dynamics and, whether they are on or off, 26 after the fourth dynamic knob slot (10 + 120
    after Q for the DYNAMIC column), so that switching them moves nothing. */
struct ExpectedRow
{
    juce::StringArray shown;
    int width;
};

ExpectedRow expectedRow (const Band& band)
{
    const auto gain = band.type == bell || band.type == lowShelf || band.type == highShelf || band.type == tilt;
    const auto slope = band.type != notch && band.type != tilt;
    const auto dynamicsAllowed = band.type == bell || band.type == lowShelf || band.type == highShelf;

    juce::StringArray shown { "typeComboBox", "frequencyKnob" };
    if (gain)
        shown.add ("gainKnob");
    if (slope)
        shown.add ("slopeKnob");
    shown.add ("qKnob");

    const auto qRight = 184 + 120 * (shown.size() - 1);

    if (! dynamicsAllowed)
        return { shown, qRight + 40 };

    shown.addArray (dynamicSwitches);

    if (! band.dynamic)
        return { shown, qRight + 10 + 120 + 4 * 120 + 26 };

    for (const auto& knob : dynamicKnobs)
        if (knob != "thresholdKnob" || ! band.autoThreshold)
            shown.add (knob);

    return { shown, qRight + 10 + 120 + 4 * 120 + 26 };
}

class BandRowLayoutTest : public EditorFixture
{
protected:
    void setBand (int index, const Band& band)
    {
        setPlain (bandParameterId (index, Handler::paramBandOn), 1.0f);
        setPlain (bandParameterId (index, Handler::paramBandType), (float) band.type);
        setPlain (bandParameterId (index, Handler::paramBandGain), band.gainDb);
        setPlain (bandParameterId (index, Handler::paramDynamicEnabled), band.dynamic ? 1.0f : 0.0f);
        setPlain (bandParameterId (index, Handler::paramDynamicAutoThreshold), band.autoThreshold ? 1.0f : 0.0f);
    }

    void setPlain (const juce::String& id, float plain)
    {
        auto* p = processor.params->treeState.getParameter (id);
        setAsHost (id, p->convertTo0to1 (plain));
    }

    void setSelectedBandParameter (int band) { setPlain (processor.params->paramSelectedBand, (float) band); }

    /** Opens the editor as a VST3 host does: built on a thread of the host's while it holds the
        message manager's lock, so every attachment's first update arrives later as a message. */
    void openEditorOnHostThread()
    {
        closeEditor();
        std::atomic<bool> built { false };
        std::thread hostThread ([this, &built] {
            const juce::MessageManagerLock lock;
            editor.reset (processor.createEditor());
            built = true;
        });

        while (! built)
            juce::dispatchNextMessageOnSystemQueue (true);

        hostThread.join();
        deliverPendingMessages();
    }

    /** Every visible control inside the row and clear of the others, the row centred left of the
        volume column, and the row showing the selected band's own gain. */
    void expectRowLaidOutFor (const Band& band)
    {
        const auto expected = expectedRow (band);
        auto& row = childOf (panel(), "bandControls");
        ASSERT_TRUE (row.isVisible());

        juce::StringArray shown;
        juce::Array<juce::Component*> controls;

        for (auto* control : row.getChildren())
            if (control->isVisible())
            {
                shown.add (control->getComponentID());
                controls.add (control);
            }

        EXPECT_EQ (shown.joinIntoString (" "), expected.shown.joinIntoString (" "));
        EXPECT_EQ (row.getWidth(), expected.width);
        EXPECT_EQ (row.getX(), (panel().getWidth() - expected.width - 182) / 2);

        for (auto* control : controls)
        {
            EXPECT_TRUE (row.getLocalBounds().contains (control->getBounds()))
                << control->getComponentID() << " " << control->getBounds().toString() << " outside the row";

            for (auto* other : controls)
            {
                if (other != control)
                {
                    EXPECT_FALSE (control->getBounds().intersects (other->getBounds()))
                        << control->getComponentID() << " overlaps " << other->getComponentID();
                }
            }
        }

        if (shown.contains ("gainKnob"))
        {
            EXPECT_NEAR (childOf<juce::Slider> (row, "gainKnob").getValue(), band.gainDb, 0.01);
        }
    }
};

struct OpeningCase
{
    const char* name;
    std::map<int, Band> bands;
    int selected;
};
} // namespace

// The editor opens on bands a host or a preset set up before; the row must come up laid out for
// the selected band whatever the band the curve view starts on (its first band that is on).
TEST_F (BandRowLayoutTest, TheEditorOpensWithTheRowLaidOutForTheSelectedBand)
{
    const OpeningCase cases[] = {
        { "bell first, high-pass and shelf after it", { { 0, { bell, 9.0f } }, { 1, { highPass, 0.0f } }, { 2, { highShelf, -6.0f } } }, 0 },
        { "high-pass after a bell", { { 0, { bell, 9.0f } }, { 1, { highPass, 0.0f } }, { 2, { highShelf, -6.0f } } }, 1 },
        { "dynamic shelf after a high-pass", { { 0, { highPass, 0.0f } }, { 3, { highShelf, -4.5f, true } } }, 3 },
        { "automatic threshold after a notch", { { 0, { notch, 0.0f } }, { 5, { bell, 3.0f, true, true } } }, 5 },
        { "notch after a dynamic bell", { { 0, { bell, 2.0f, true } }, { 1, { notch, 0.0f } } }, 1 },
        { "tilt after a low-pass", { { 2, { lowPass, 0.0f } }, { 7, { tilt, -2.5f } } }, 7 },
        { "low shelf after a dynamic bell with its knobs", { { 4, { bell, 6.0f, true } }, { 9, { lowShelf, 4.0f } } }, 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        closeEditor();

        for (int band = 0; band < 16; ++band)
            setPlain (bandParameterId (band, Handler::paramBandOn), 0.0f);

        for (const auto& [index, band] : c.bands)
            setBand (index, band);

        setSelectedBandParameter (c.selected);

        for (const auto onHostThread : { false, true })
        {
            SCOPED_TRACE (onHostThread ? "built on a host thread" : "built on the message thread");

            if (onHostThread)
                openEditorOnHostThread();
            else
                openEditor();

            layOutPanelAt (1600, 844);
            deliverPendingMessages();

            ASSERT_EQ (childOf<VyrGraphicEqCustom> (panel(), "curve").selectedBand, c.selected);
            expectRowLaidOutFor (c.bands.at (c.selected));
        }
    }
}

// With the editor open, every route to another band or another shape of the same band: the
// curve's selection, the host's "selectedband", and the host changing type, dynamics and the
// automatic threshold of the band shown.
TEST_F (BandRowLayoutTest, TheRowFollowsEveryChangeOfTheBandItShows)
{
    std::map<int, Band> bands { { 0, { bell, 9.0f, true } }, { 1, { highPass, 0.0f } }, { 2, { highShelf, -6.0f } },
                                { 3, { notch, 0.0f } }, { 4, { tilt, 1.5f } } };

    for (const auto& [index, band] : bands)
        setBand (index, band);

    setSelectedBandParameter (0);
    openEditor();
    layOutPanelAt (1600, 844);
    deliverPendingMessages();
    auto& curve = childOf<VyrGraphicEqCustom> (panel(), "curve");

    for (const auto band : { 1, 0, 3, 2, 4, 0 })
    {
        SCOPED_TRACE ("curve selects band " + juce::String (band));
        curve.selectEqWhenPossible (band);
        deliverPendingMessages();
        expectRowLaidOutFor (bands.at (band));
    }

    for (const auto band : { 2, 3, 0, 1 })
    {
        SCOPED_TRACE ("host selects band " + juce::String (band));
        setSelectedBandParameter (band);
        expectRowLaidOutFor (bands.at (band));
    }

    const struct { const char* name; Band band; } shapes[] = {
        { "to a bell", { bell, 0.0f } },
        { "dynamics on", { bell, 0.0f, true } },
        { "automatic threshold", { bell, 0.0f, true, true } },
        { "to a notch", { notch, 0.0f, true, true } },
        { "to a low shelf", { lowShelf, 0.0f, true, true } },
        { "dynamics off", { lowShelf, 0.0f, false, true } },
        { "to a tilt", { tilt, 0.0f } },
        { "to a low-pass", { lowPass, 0.0f } },
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (juce::String ("host turns band 1 ") + shape.name);
        setBand (1, shape.band);
        expectRowLaidOutFor (shape.band);
    }
}

TEST_F (BandRowLayoutTest, SwitchingTheDynamicsLeavesTheDynamicButtonWhereTheClickFoundIt)
{
    setBand (0, { bell, 3.0f });
    setSelectedBandParameter (0);
    openEditor();
    layOutPanelAt (1600, 844);
    deliverPendingMessages();

    auto& button = childOf<juce::Button> (panel(), "dynamicButton");
    const auto where = panel().getLocalArea (&button, button.getLocalBounds());

    for (const auto on : { true, false })
    {
        SCOPED_TRACE (on ? "switched on" : "switched off");
        Hand::click (button, Hand::centreOf (button), juce::ModifierKeys::leftButtonModifier);
        deliverPendingMessages();
        ASSERT_EQ (button.getToggleState(), on);
        EXPECT_EQ (panel().getLocalArea (&button, button.getLocalBounds()), where);
    }
}
