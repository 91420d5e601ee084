#include "BandParameters.h"
#include "BuiltModules.h"
#include "EditorScreenshot.h"
#include "PluginParameters.h"
#include "PresetTexts.h"
#include "ScopedTemporaryHome.h"
#include "XTestHand.h"

#include <algorithm>
#include <map>
#include <mutex>

// Each module's own editor in a real top-level window, reached only as a user reaches it: the X
// server delivers pointer and key events made with XTEST to whichever window it picks, the
// module's own embedded window included. The host records what the module reports. Needs an X
// display with XTEST (runs under xvfb-run as its own CTest); skipped without one.
namespace
{
/** The editor's panel scale at the default size: positions are the panel's logical layout times this. */
constexpr float defaultScale = 0.59f;
constexpr int logicalWidth = 1600;
constexpr int logicalHeight = 844;
/** The editor at its smallest zoom (0.52), where its smallest texts stay readable. */
constexpr int smallestWidth = 832;
constexpr int smallestHeight = 438;
constexpr int settleMs = 300;
/** The module reads X events on its own thread (VST2) or in the host's loop (VST3, CLAP, LV2). */
constexpr int timeoutMs = 3000;

constexpr int panIndex = 2;
constexpr int gainScaleIndex = 7;
constexpr int spectrumIndex = 8;
constexpr int selectedBandIndex = 9;
constexpr float initialFrequency = 1234.56f;

/** Points of the panel's layout at logical size, with band 1 a bell selected: the band row then
    starts at x 59, y 687 (centred left of the right column with room for the dynamic knobs,
    whether they show or not). */
namespace layout
{
const juce::Point<int> emptyCurve { 1272, 571 };
const juce::Point<int> frequencyDial { 303, 762 };
const juce::Point<int> gainDial { 423, 762 };
const juce::Point<int> frequencyText { 303, 698 };
const juce::Point<int> typeBox { 179, 753 };
const juce::Point<int> dynamicButton { 793, 714 };
const juce::Point<int> panSlider { 1504, 799 };
const juce::Point<int> gainScaleSlider { 1453, 21 };
const juce::Point<int> spectrumButton { 1046, 21 };
const juce::Point<int> abButton { 770, 21 };
/** The preset strip in the top bar, which opens the options menu. */
const juce::Point<int> presetStrip { 380, 21 };
/** The fifth cell (high-pass) of the type strip that opens above the row. */
const juce::Point<int> highPassCell { 419, 622 };
/** The preset browser: its button in the top bar, the first row of its list, its delete button
    and the confirmation's YES. */
const juce::Point<int> browserButton { 589, 22 };
const juce::Point<int> firstPreset { 1017, 92 };
const juce::Point<int> deleteButton { 749, 34 };
const juce::Point<int> confirmButton { 1003, 585 };
/** Band 1's handle at 0 dB (the curve's middle height), and where 1234.56 Hz meets +11.9 and
    -7.2 dB on the curve's fresh 34 dB scale. */
const juce::Point<int> bandHandle { 892, 360 };
constexpr int curveMiddle = 360;
constexpr float pixelsPerDb = 302.0f / 34.0f;
/** The preset strip's arrows, the band strip's on/off and X, the polarity and M/S buttons. */
const juce::Point<int> previousPreset { 209, 21 };
const juce::Point<int> nextPreset { 550, 21 };
const juce::Point<int> bandOnOff { 316, 104 };
const juce::Point<int> bandRemove { 376, 104 };
const juce::Point<int> phaseButton { 1465, 731 };
const juce::Point<int> midSideButton { 1543, 731 };
} // namespace layout

/** The options menu as the module's look-and-feel lays it out at logical size, drawn at the
    editor's zoom: a border, then rows of one height, separators included. */
namespace optionsMenu
{
constexpr int border = 2;
constexpr int rowHeight = 36;
/** Below "Show Presets Folder...", "Show Color Dialog..." and a separator. */
constexpr int scaleDownRow = 3;
constexpr int scaleUpRow = 4;
} // namespace optionsMenu

/** Everything the module reports to the host through the hosted parameters: values, and the
    gestures where the format passes them. */
class HostRecord final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostRecord (vyrhost::PluginSession& s) : session (s)
    {
        for (int i = 0; i < numPluginParameters; ++i)
            parameterAt (session, i).addListener (this);
    }

    ~HostRecord() override
    {
        for (int i = 0; i < numPluginParameters; ++i)
            parameterAt (session, i).removeListener (this);
    }

    void clear()
    {
        const std::scoped_lock lock (mutex);
        values.clear();
        gestures.clear();
    }

    [[nodiscard]] std::map<int, std::vector<float>> reportedValues() const
    {
        const std::scoped_lock lock (mutex);
        return values;
    }

    /** Gesture starts (true) and ends (false) of one parameter, in order. */
    [[nodiscard]] std::vector<bool> gesturesOf (int index) const
    {
        const std::scoped_lock lock (mutex);
        const auto found = gestures.find (index);
        return found == gestures.end() ? std::vector<bool>() : found->second;
    }

    [[nodiscard]] std::optional<float> lastValueOf (int index) const
    {
        const std::scoped_lock lock (mutex);
        const auto found = values.find (index);

        if (found == values.end() || found->second.empty())
            return {};

        return found->second.back();
    }

    [[nodiscard]] juce::String describe() const
    {
        const std::scoped_lock lock (mutex);
        juce::String text;

        for (const auto& [index, reported] : values)
            text << parameterAt (session, index).getName (64) << " x" << (int) reported.size() << " (last " << reported.back() << ") ";

        return text;
    }

private:
    vyrhost::PluginSession& session;
    mutable std::mutex mutex;
    std::map<int, std::vector<float>> values;
    std::map<int, std::vector<bool>> gestures;

    // Reports may arrive on the module's own message thread (VST2).
    void parameterValueChanged (int index, float value) override
    {
        const std::scoped_lock lock (mutex);
        values[index].push_back (value);
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        const std::scoped_lock lock (mutex);
        gestures[index].push_back (starting);
    }
};

/** Handles the host's messages until done() or the timeout; done()'s last answer. */
bool pumpUntil (const std::function<bool()>& done, int ms = timeoutMs)
{
    auto* messages = juce::MessageManager::getInstance();

    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms; juce::Time::getMillisecondCounter() < end;)
    {
        if (done())
            return true;

        messages->runDispatchLoopUntil (10);
    }

    return done();
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** The keys a host's transport and shortcuts use, that a control must not take after a click. */
const char* const hostKeyNames[] = { "Up", "Down", "Left", "Right", "Prior", "Next", "Home", "End", "Return" };

class EditorKeysThroughTheWindowSystemTest : public testing::TestWithParam<BuiltModule>
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display to open the editor on";

        hand = std::make_unique<XTestHand>();

        if (! hand->isReady())
            GTEST_SKIP() << "the X display has no XTEST extension";

        session = loadModule (GetParam());
        ASSERT_NE (session, nullptr);

        // Band 1 a bell at 1234.56 Hz, switched on and selected, as a user left it; the spectrum
        // off, so that nothing but the controls moves.
        bandParameter (*session, 0, typeParameter).setValueNotifyingHost (0.0f);
        bandParameter (*session, 0, frequencyParameter).setValueNotifyingHost (normalisedFrequency (initialFrequency));
        bandParameter (*session, 0, gainParameter).setValueNotifyingHost (normalisedGain (4.5f));
        bandParameter (*session, 0, onParameter).setValueNotifyingHost (1.0f);
        parameterAt (*session, spectrumIndex).setValueNotifyingHost (0.0f);
        parameterAt (*session, selectedBandIndex).setValueNotifyingHost (0.0f);
        pump (100);
    }

    /** Shows the editor in the host's window and runs whileShown with the editor's origin on the
        screen; the window opens expectedWidth wide (the default size unless the user zoomed). */
    void withEditor (const std::function<void (juce::Point<int> origin)>& whileShown,
                     float expectedWidth = (float) logicalWidth * defaultScale)
    {
        juce::String error;
        const auto shown = vyrhost::showEditorInWindow (*session, settleMs, error, [&] (juce::Component& window)
        {
            ASSERT_NEAR ((float) window.getWidth(), expectedWidth, 3.0f) << "not the size it was left at";
            shownWindow = &window;
            whileShown (hand->screenPositionOf (window));
        });
        ASSERT_TRUE (shown) << error;
    }

    /** A logical point of the panel on the screen, at the editor's zoom. */
    static juce::Point<int> onScreen (juce::Point<int> origin, juce::Point<int> logical, float zoom = defaultScale)
    {
        return origin + (logical.toFloat() * zoom).roundToInt();
    }

    /** The editor's zoom, as the host's window shows it. */
    float zoom() const { return (float) shownWindow->getWidth() / (float) logicalWidth; }

    /** Clicks the preset strip and waits for the options menu (the module's own top-level
        window), then a quarter second, in which the framework takes no click on a menu. */
    bool openOptionsMenu()
    {
        hand->click (onScreen (hand->screenPositionOf (*shownWindow), layout::presetStrip, zoom()));
        const auto opened = pumpUntil ([&] { return hand->showsTopLevelWindowNamed ("menu"); });
        pump (settleMs);
        return opened;
    }

    /** Opens the options menu and clicks one of its rows. The menu is drawn at the editor's zoom:
        its row lies where the server placed it. A disabled row leaves the menu open: a click
        beside it closes it then. */
    void chooseOption (int row, bool enabled = true)
    {
        const auto zoom = this->zoom();
        ASSERT_TRUE (openOptionsMenu()) << "the options menu did not open";

        const auto menu = hand->screenBoundsOfTopLevelWindowNamed ("menu");
        const auto rowCentre = (float) (optionsMenu::border + row * optionsMenu::rowHeight + optionsMenu::rowHeight / 2) * zoom;
        hand->click ({ menu.getCentreX(), menu.getY() + juce::roundToInt (rowCentre) });

        if (! enabled)
        {
            pump (settleMs);
            EXPECT_TRUE (hand->showsTopLevelWindowNamed ("menu")) << "a disabled row was taken";
            hand->click (onScreen (hand->screenPositionOf (*shownWindow), layout::emptyCurve, zoom));
        }

        EXPECT_TRUE (pumpUntil ([&] { return ! hand->showsTopLevelWindowNamed ("menu"); })) << "the menu stayed open";
    }

    /** Chooses a zoom row and waits for the host's window to follow the editor's new size (at
        the smallest size a step down leaves it as it is). The window keeps the panel's aspect. */
    void zoomBy (int row)
    {
        const auto before = shownWindow->getBounds();
        // At the smallest size "UI scale down" is disabled.
        const auto stays = row == optionsMenu::scaleDownRow && before.getWidth() <= smallestWidth;
        chooseOption (row, ! stays);
        pumpUntil ([&] { return shownWindow->getWidth() != before.getWidth(); }, stays ? settleMs : timeoutMs);
        // The height may follow the width in a separate step.
        pump (settleMs);
        expectPanelAspect();
    }

    /** The host's window has the panel's proportions: width and height scales equal, within the
        pixel each is rounded to. */
    void expectPanelAspect() const
    {
        const auto width = (float) shownWindow->getWidth();
        const auto height = (float) shownWindow->getHeight();
        EXPECT_NEAR (width / (float) logicalWidth, height / (float) logicalHeight, 1.5f / (float) logicalHeight)
            << "stretched: " << width << " x " << height;
    }

    /** The host's keys, pressed with the pointer where it is: the server hands them to the
        module's window under it. */
    void pressHostKeys()
    {
        for (const auto* name : hostKeyNames)
            hand->key (name);

        pump (settleMs);
    }

    /** Once nothing is being typed, keys pressed with the pointer over the host's own windows
        reach the host: the module's window keeps no keyboard focus. */
    void expectKeysLeftToTheHost()
    {
        EXPECT_TRUE (pumpUntil ([&] { return ! hand->focusIsWithAnotherClientThan (*shownWindow); }))
            << "the module's window kept the keyboard focus";
    }

    /** Settings and presets of this test alone: what one test's editor stores or deletes stays there. */
    const ScopedTemporaryHome home;
    std::unique_ptr<XTestHand> hand;
    std::unique_ptr<vyrhost::PluginSession> session;
    juce::Component* shownWindow = nullptr;
};

TEST_P (EditorKeysThroughTheWindowSystemTest, AfterAClickOnAControlKeysChangeNothing)
{
    HostRecord record (*session);
    const auto frequency = bandParameter (*session, 0, frequencyParameter).getValue();

    // In this order: the DYNAMIC button rearranges the row, A/B recalls the other setting. A click
    // that lands where meant shows in the host as a gesture or a change of the control's
    // parameter (-1: nothing to see there; the type box is found by the Escape case).
    const struct
    {
        const char* name;
        juce::Point<int> at;
        int hit;
    } cases[] = {
        { "curve", layout::emptyCurve, -1 },
        { "FREQ knob", layout::frequencyDial, bandParameterIndex (0, frequencyParameter) },
        { "GAIN knob", layout::gainDial, bandParameterIndex (0, gainParameter) },
        { "PAN slider", layout::panSlider, panIndex },
        { "gain scale slider", layout::gainScaleSlider, gainScaleIndex },
        { "type box", layout::typeBox, -1 },
        { "FFT button", layout::spectrumButton, spectrumIndex },
        { "DYNAMIC button", layout::dynamicButton, bandParameterIndex (0, dynamicEnabledParameter) },
        { "A/B button", layout::abButton, -1 },
    };

    withEditor ([&] (juce::Point<int> origin)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            hand->click (onScreen (origin, c.at));

            if (c.hit >= 0)
            {
                EXPECT_TRUE (pumpUntil ([&] { return ! record.gesturesOf (c.hit).empty() || record.lastValueOf (c.hit).has_value(); }))
                    << "the click missed its control";
            }

            // The rest of what the click itself changes (FFT, DYNAMIC, A/B) arrives before the keys.
            pump (settleMs);
            record.clear();

            pressHostKeys();
            EXPECT_TRUE (record.reportedValues().empty()) << record.describe();

            // The curve's empty spot closes the type strip before the next case.
            hand->click (onScreen (origin, layout::emptyCurve));
            expectKeysLeftToTheHost();
        }
    });

    EXPECT_EQ (bandParameter (*session, 0, frequencyParameter).getValue(), frequency);
}

//==============================================================================
/** Gestures a host can follow: at least one, each start ended before the next. A bar slider's
    right click that opens its text is a gesture of its own, without a change. */
void expectWholeGestures (const std::vector<bool>& gestures)
{
    ASSERT_FALSE (gestures.empty()) << "the change came without a gesture";

    for (size_t i = 0; i < gestures.size(); ++i)
        EXPECT_EQ (gestures[i], i % 2 == 0) << "gesture event " << i;

    EXPECT_EQ (gestures.size() % 2, 0u) << "a gesture was left open";
}

struct TypedValueCase
{
    const char* name;
    juce::Point<int> at;
    int button; ///< the bar sliders open their text with the right button
    bool doubleClick;
    const char* typed;
    int parameterIndex;
    float expected; ///< normalised, as the host receives it
};

TEST_P (EditorKeysThroughTheWindowSystemTest, ATypedNumberIsTheValueTheHostReceives)
{
    const auto frequencyIndex = bandParameterIndex (0, frequencyParameter);
    const TypedValueCase cases[] = {
        { "FREQ text, click", layout::frequencyText, 1, false, "500", frequencyIndex, normalisedFrequency (500.0f) },
        { "FREQ text, double click", layout::frequencyText, 1, true, "2500", frequencyIndex, normalisedFrequency (2500.0f) },
        { "PAN, click", layout::panSlider, 3, false, "25", panIndex, 0.625f },
        { "PAN, double click", layout::panSlider, 3, true, "-40", panIndex, 0.3f },
        // Kilohertz, a decimal comma, and a negative limited to the minimum.
        { "FREQ text, kilohertz", layout::frequencyText, 1, false, "1k", frequencyIndex, normalisedFrequency (1000.0f) },
        { "FREQ text, decimal comma", layout::frequencyText, 1, false, "2,5k", frequencyIndex, normalisedFrequency (2500.0f) },
        { "FREQ text, negative", layout::frequencyText, 1, false, "-20000", frequencyIndex, 0.0f },
        { "PAN, far below", layout::panSlider, 3, false, "-999", panIndex, 0.0f },
    };

    HostRecord record (*session);

    withEditor ([&] (juce::Point<int> origin)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            record.clear();
            const auto at = onScreen (origin, c.at);

            if (c.doubleClick)
                hand->doubleClick (at, c.button);
            else
                hand->click (at, c.button);

            pump (200);
            hand->type (c.typed);
            hand->key ("Return");

            EXPECT_TRUE (pumpUntil ([&] { const auto last = record.lastValueOf (c.parameterIndex);
                                      return last.has_value() && std::abs (*last - c.expected) < 1.0e-6f; }))
                << "typed " << c.typed << ", the host got " << record.describe();
            pump (200);
            EXPECT_NEAR (parameterAt (*session, c.parameterIndex).getValue(), c.expected, 1.0e-6f);

            const auto reported = record.reportedValues();
            EXPECT_EQ (reported.size(), 1u) << "only the typed parameter changes: " << record.describe();
            expectWholeGestures (record.gesturesOf (c.parameterIndex));

            // Closed, the field takes no more keys.
            expectKeysLeftToTheHost();
            record.clear();
            pressHostKeys();
            EXPECT_TRUE (record.reportedValues().empty()) << record.describe();
        }
    });
}

//==============================================================================
TEST_P (EditorKeysThroughTheWindowSystemTest, EscapeClosesTheTypeStripWithoutAChange)
{
    const auto typeIndex = bandParameterIndex (0, typeParameter);
    const struct
    {
        const char* name;
        bool escape;
        float expectedType; ///< normalised
    } cases[] = {
        // The strip's cell is where this finds it: picked, it sets the type.
        { "a cell picked", false, 4.0f / 7.0f },
        { "Escape, then a click where the cell was", true, 0.0f },
    };

    HostRecord record (*session);

    withEditor ([&] (juce::Point<int> origin)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            bandParameter (*session, 0, typeParameter).setValueNotifyingHost (0.0f);
            pump (settleMs);
            record.clear();

            hand->click (onScreen (origin, layout::typeBox));
            pump (settleMs);

            if (c.escape)
            {
                hand->key ("Escape");
                pump (settleMs);
                EXPECT_TRUE (record.reportedValues().empty()) << record.describe();
            }

            hand->click (onScreen (origin, layout::highPassCell));
            pumpUntil ([&] { return record.lastValueOf (typeIndex).has_value(); }, c.escape ? settleMs : timeoutMs);
            EXPECT_NEAR (bandParameter (*session, 0, typeParameter).getValue(), c.expectedType, 1.0e-6f) << record.describe();
            // Closed either way, the strip leaves the keys to the host.
            expectKeysLeftToTheHost();
        }
    });
}

TEST_P (EditorKeysThroughTheWindowSystemTest, AMenuOpenedByAClickStaysOpenUntilTheNextClick)
{
    // The editor takes no keyboard on a click, and the framework closes a pop-up menu at once
    // unless its application counts as in front: the click itself must make it so.
    HostRecord record (*session);

    withEditor ([&] (juce::Point<int> origin)
    {
        openOptionsMenu();
        EXPECT_TRUE (hand->showsTopLevelWindowNamed ("menu")) << "the options menu closed by itself or never opened";

        hand->click (onScreen (origin, layout::emptyCurve));
        pumpUntil ([&] { return ! hand->showsTopLevelWindowNamed ("menu"); }, timeoutMs);
        EXPECT_FALSE (hand->showsTopLevelWindowNamed ("menu")) << "a click beside the menu left it open";
        EXPECT_TRUE (record.reportedValues().empty()) << record.describe();
        expectKeysLeftToTheHost();
    });
}

/** The zoom cases look only at the host's window, which every format's editor asks to follow its
    new size: they run for LV2 too. */
class EditorZoomThroughTheWindowSystemTest : public EditorKeysThroughTheWindowSystemTest
{
};

TEST_P (EditorZoomThroughTheWindowSystemTest, ZoomingOutStopsAtAReadableSizeAndReopensThere)
{
    // More steps down than reach the smallest zoom from the default one.
    constexpr int stepsDown = 12;
    HostRecord record (*session);

    withEditor ([&] (juce::Point<int>)
    {
        for (int step = 0; step < stepsDown; ++step)
        {
            SCOPED_TRACE ("step down " + std::to_string (step + 1));
            zoomBy (optionsMenu::scaleDownRow);
            EXPECT_GE (shownWindow->getWidth(), smallestWidth);
            EXPECT_GE (shownWindow->getHeight(), smallestHeight);
        }

        EXPECT_EQ (shownWindow->getWidth(), smallestWidth);
        EXPECT_EQ (shownWindow->getHeight(), smallestHeight);
    });

    // Closed and opened again, as the user left it. A VST3 host checks the size against the
    // editor's fixed aspect as it opens, which answers with the height rounded up to the next
    // whole pixel: 439, nearer the panel's proportions than 438.
    withEditor ([&] (juce::Point<int>)
    {
        EXPECT_EQ (shownWindow->getWidth(), smallestWidth);
        EXPECT_GE (shownWindow->getHeight(), smallestHeight);
        EXPECT_LE (shownWindow->getHeight(), smallestHeight + 1);
        expectPanelAspect();

        SCOPED_TRACE ("one step up");
        zoomBy (optionsMenu::scaleUpRow);
        EXPECT_GT (shownWindow->getWidth(), smallestWidth);
        EXPECT_GT (shownWindow->getHeight(), smallestHeight);
    }, (float) smallestWidth);

    EXPECT_TRUE (record.reportedValues().empty()) << record.describe();
}

TEST_P (EditorKeysThroughTheWindowSystemTest, TextThatIsNotWhollyANumberKeepsTheValue)
{
    const auto frequencyIndex = bandParameterIndex (0, frequencyParameter);
    HostRecord record (*session);

    withEditor ([&] (juce::Point<int> origin)
    {
        for (const auto* typed : { "12abc", "inf", "1.2.3" })
        {
            SCOPED_TRACE (typed);
            record.clear();
            hand->click (onScreen (origin, layout::frequencyText));
            pump (200);
            hand->type (typed);
            hand->key ("Return");
            pump (settleMs);

            EXPECT_FALSE (record.lastValueOf (frequencyIndex).has_value()) << record.describe();
            EXPECT_NEAR (bandParameter (*session, 0, frequencyParameter).getValue(), normalisedFrequency (initialFrequency), 1.0e-6f);
            expectKeysLeftToTheHost();
        }
    });
}

TEST_P (EditorKeysThroughTheWindowSystemTest, EscapeOverAHandleLeavesTheNextDoubleClickAddingABand)
{
    const struct
    {
        const char* name;
        juce::Point<int> pointer;
        const char* key;
    } cases[] = {
        { "Escape over the handle", layout::bandHandle, "Escape" },
        { "Escape over empty space", layout::emptyCurve, "Escape" },
        { "Up over the handle", layout::bandHandle, "Up" },
        { "Escape over the handle again", layout::bandHandle, "Escape" },
    };

    bandParameter (*session, 0, gainParameter).setValueNotifyingHost (normalisedGain (0.0f));
    pump (100);

    withEditor ([&] (juce::Point<int> origin)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            bandParameter (*session, 1, onParameter).setValueNotifyingHost (0.0f);
            pump (settleMs);

            hand->moveTo (onScreen (origin, c.pointer));
            pump (settleMs);
            hand->key (c.key);
            pump (settleMs);

            // Well after the key, as a user would.
            hand->doubleClick (onScreen (origin, layout::emptyCurve));
            EXPECT_TRUE (pumpUntil ([&] { return bandParameter (*session, 1, onParameter).getValue() > 0.5f; }))
                << "the double click added no band";
            EXPECT_GT (bandParameter (*session, 0, onParameter).getValue(), 0.5f);
        }
    });
}

/** Records the keys the host's own window receives. */
struct HostKeys final : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        received.add (key.getTextDescription());
        return true;
    }

    juce::StringArray received;
};

TEST_P (EditorKeysThroughTheWindowSystemTest, TheHostsWindowGetsEveryKeyTheEditorDoesNotUse)
{
    const struct
    {
        const char* name;
        juce::Point<int> pointer;
    } cases[] = {
        { "pointer over the curve", layout::emptyCurve },
        { "pointer over a knob", layout::gainDial },
        { "pointer over a handle", layout::bandHandle },
        { "pointer over the top bar", layout::abButton },
    };

    HostRecord record (*session);
    HostKeys keys;
    // The test host embeds every editor as a GTK or Qt host does: its window keeps the X focus, so
    // that the keys pressed over the editor reach it unless a window of the editor's asks for
    // them. No window of the editor's may ask while nothing is being typed.
    withEditor ([&] (juce::Point<int> origin)
    {
        // The host's window has the keyboard, as a DAW's main window has it from the window manager.
        shownWindow->addKeyListener (&keys);
        shownWindow->getPeer()->grabFocus();
        ASSERT_TRUE (pumpUntil ([&] { return shownWindow->getPeer()->isFocused(); })) << "the host's window took no focus";

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            keys.received.clear();
            hand->moveTo (onScreen (origin, c.pointer));
            pump (settleMs);

            EXPECT_FALSE (hand->anotherClientAsksForKeysUnderThePointerIn (*shownWindow)) << "the editor's window asks for every key";

            for (const auto* name : { "space", "s", "Up", "Escape" })
                hand->key (name);

            EXPECT_TRUE (pumpUntil ([&] { return keys.received.size() >= 4; }))
                << "the host got only " << keys.received.joinIntoString (", ");

            EXPECT_TRUE (record.reportedValues().empty()) << record.describe();
        }

        // Typing into a field, the editor takes the keys it types; closed, it leaves them again.
        hand->click (onScreen (origin, layout::frequencyText));
        pump (200);
        EXPECT_TRUE (hand->anotherClientAsksForKeysUnderThePointerIn (*shownWindow)) << "the open field asks for no keys";
        keys.received.clear();
        hand->type ("500");
        hand->key ("Return");
        pump (settleMs);
        EXPECT_TRUE (keys.received.isEmpty()) << keys.received.joinIntoString (", ");
        EXPECT_NEAR (bandParameter (*session, 0, frequencyParameter).getValue(), normalisedFrequency (500.0f), 1.0e-6f);

        hand->moveTo (onScreen (origin, layout::emptyCurve));
        EXPECT_TRUE (pumpUntil ([&] { return ! hand->anotherClientAsksForKeysUnderThePointerIn (*shownWindow); }))
            << "the closed field still asks for keys";
        // Back to the host's window that had it, not to the bare window the editor is embedded in.
        EXPECT_TRUE (pumpUntil ([&] { return hand->focusIsOn (*shownWindow); })) << "the keyboard went elsewhere";

        shownWindow->getPeer()->grabFocus();
        pump (settleMs);
        hand->key ("space");
        EXPECT_TRUE (pumpUntil ([&] { return keys.received.contains ("spacebar"); })) << keys.received.joinIntoString (", ");

        shownWindow->removeKeyListener (&keys);
    });
}

TEST_P (EditorKeysThroughTheWindowSystemTest, ARightClickOnAButtonChangesNothing)
{
    const struct
    {
        const char* name;
        juce::Point<int> at;
    } cases[] = {
        { "next preset", layout::nextPreset },           { "previous preset", layout::previousPreset },
        { "DYNAMIC", layout::dynamicButton },            { "polarity", layout::phaseButton },
        { "M/S", layout::midSideButton },                { "band on/off", layout::bandOnOff },
        { "band X", layout::bandRemove },                { "FFT", layout::spectrumButton },
        { "A/B", layout::abButton },
    };

    HostRecord record (*session);

    withEditor ([&] (juce::Point<int> origin)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            record.clear();
            hand->click (onScreen (origin, c.at), 3);
            pump (settleMs);
            EXPECT_TRUE (record.reportedValues().empty()) << record.describe();
            // Whatever the click opened closes on a click beside it.
            hand->click (onScreen (origin, layout::emptyCurve));
            pump (settleMs);
        }
    });
}

TEST_P (EditorKeysThroughTheWindowSystemTest, ADoubleClickOnABandsXRemovesThatBandAlone)
{
    for (int band = 1; band < 3; ++band)
    {
        bandParameter (*session, band, typeParameter).setValueNotifyingHost (0.0f);
        bandParameter (*session, band, frequencyParameter).setValueNotifyingHost (normalisedFrequency (200.0f * (float) band));
        bandParameter (*session, band, onParameter).setValueNotifyingHost (1.0f);
    }

    pump (100);

    withEditor ([&] (juce::Point<int> origin)
    {
        hand->doubleClick (onScreen (origin, layout::bandRemove));
        EXPECT_TRUE (pumpUntil ([&] { return bandParameter (*session, 0, onParameter).getValue() < 0.5f; })) << "the X removed nothing";
        pump (settleMs);
        EXPECT_GT (bandParameter (*session, 1, onParameter).getValue(), 0.5f) << "the second click removed the next band";
        EXPECT_GT (bandParameter (*session, 2, onParameter).getValue(), 0.5f);
    });
}

TEST_P (EditorKeysThroughTheWindowSystemTest, AGroupDraggedAcrossZeroDecibelsMovesByTheSameOffset)
{
    // A reported group: the dragged band at -7.2 dB, two boosts beside it.
    const struct { int band; float frequency, gain; } bands[] = { { 0, initialFrequency, -7.2f }, { 1, 300.0f, 11.9f }, { 2, 5000.0f, 2.4f } };

    for (const auto& b : bands)
    {
        bandParameter (*session, b.band, typeParameter).setValueNotifyingHost (0.0f);
        bandParameter (*session, b.band, frequencyParameter).setValueNotifyingHost (normalisedFrequency (b.frequency));
        bandParameter (*session, b.band, gainParameter).setValueNotifyingHost (normalisedGain (b.gain));
        bandParameter (*session, b.band, onParameter).setValueNotifyingHost (1.0f);
    }

    pump (100);
    const auto gainOf = [&] (int band) { return bandParameter (*session, band, gainParameter).getValue() * 72.0f - 36.0f; };
    const auto yOf = [] (float dB) { return layout::curveMiddle - juce::roundToInt (dB * layout::pixelsPerDb); };

    withEditor ([&] (juce::Point<int> origin)
    {
        // A rectangle around the three handles groups them; band 1 stays the one selected.
        hand->drag (onScreen (origin, { 1300, 170 }), onScreen (origin, { 560, 560 }));
        pump (settleMs);

        hand->drag (onScreen (origin, { layout::bandHandle.x, yOf (-7.2f) }), onScreen (origin, { layout::bandHandle.x, yOf (11.9f) }));
        pump (settleMs);

        const auto offset = gainOf (0) - (-7.2f);
        EXPECT_NEAR (gainOf (0), 11.9f, 0.6f) << "the drag missed the handle";
        EXPECT_NEAR (gainOf (1), 11.9f + offset, 0.05f);
        EXPECT_NEAR (gainOf (2), 2.4f + offset, 0.05f);
    });
}

//==============================================================================

TEST_P (EditorKeysThroughTheWindowSystemTest, EscapeCancelsTheDeleteConfirmation)
{
    const auto preset = home.getFolder().getChildFile (".mavo/VYR-EQ/presets/Mine/Doomed.vyreq");
    const struct
    {
        const char* name;
        bool escape;
        bool kept;
    } cases[] = {
        // YES is where this finds it: confirmed, the preset is gone.
        { "YES clicked", false, false },
        { "Escape, then a click where YES was", true, true },
    };

    // The user's own folder alone, there before the instance starts (no factory presets).
    session.reset();
    ASSERT_TRUE (preset.getParentDirectory().getParentDirectory().deleteRecursively());
    ASSERT_TRUE (preset.getParentDirectory().createDirectory().wasOk());
    session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    HostRecord record (*session);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The folder's only preset, read when the editor's browser opens.
        ASSERT_TRUE (preset.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (preset.replaceWithText (preset_texts::oneBandPreset ("Doomed")));

        withEditor ([&] (juce::Point<int> origin)
        {
            hand->click (onScreen (origin, layout::browserButton));
            pump (settleMs);
            hand->click (onScreen (origin, layout::firstPreset));
            pump (settleMs);
            hand->click (onScreen (origin, layout::deleteButton));
            pump (settleMs);
            record.clear();

            if (c.escape)
            {
                hand->key ("Escape");
                pump (settleMs);
            }

            hand->click (onScreen (origin, layout::confirmButton));
            pumpUntil ([&] { return ! preset.existsAsFile(); }, c.escape ? settleMs : timeoutMs);
            EXPECT_EQ (preset.existsAsFile(), c.kept);
            EXPECT_TRUE (record.reportedValues().empty()) << record.describe();
        });
    }
}

/** The formats whose editors report to this host what these cases look for. An LV2 editor's
    changes reach the host only as the plug-in's output of a block, and LV2 has no gestures for
    parameters that are not control ports: a click that takes a knob without moving it shows
    nothing, and a typed value arrives without its gesture. */
std::vector<BuiltModule> modulesReportingFromTheEditor()
{
    auto modules = builtModules();
    modules.erase (std::remove_if (modules.begin(), modules.end(), [] (const BuiltModule& m) { return m.format == std::string ("LV2"); }),
                   modules.end());
    return modules;
}

INSTANTIATE_TEST_SUITE_P (Modules, EditorKeysThroughTheWindowSystemTest, testing::ValuesIn (modulesReportingFromTheEditor()), moduleName);
INSTANTIATE_TEST_SUITE_P (Modules, EditorZoomThroughTheWindowSystemTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
