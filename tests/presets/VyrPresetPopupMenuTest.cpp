/*
 * Drives VyrPresetPopupMenu over a real VyrCore whose presets directory is PresetTreeFixture's
 * tree. getPopupMenu lists the options first, then the processing modes with their latencies, then
 * the preset folders as submenus. optionsMenuCallback acts on a chosen id: it sets the processing
 * parameter, loads the preset that presetPaths maps to the id, shows the colour dialog or resizes
 * the editor. The describe helper flattens a menu into one line per item, so whole menus compare
 * as strings. PopupMenuPresets::addFilesToMenu is also called directly, with its folder and item
 * counters started near their limits.
 */
#include "presets/VyrPresetPopupMenu.h"

#include "../ScopedTemporaryHome.h"
#include "PresetTreeFixture.h"
#include "core/VyrCore.h"
#include "editor/IColourChanged.h"
#include "editor/VyrColourDialog.h"
#include "engine/ProcessingMode.h"
#include "presets/PopupMenuPresets.h"

#include <gtest/gtest.h>

namespace
{
// A colour target that drops every update; the menu requires one, but these tests never look at
// colours.
class IgnoringColourTarget : public IColourChanged
{
public:
    void updateColours (juce::Array<juce::Colour>, bool) override {}
};

/** The menu on a real processor whose presets directory is the fixture tree. */
class VyrPresetPopupMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pointing specialPresetsDirectory at the tree makes it the processor's default preset
        // directory, which the assertion confirms before any test runs.
        processor.properties->setProperty ("specialPresetsDirectory", tree.root.getFullPathName());
        ASSERT_EQ (processor.getDefaultPresetDirectory(), tree.directory());
    }

    /** One line per item: indentation per level, "[id]" (items only), text, "+" ticked, "-" disabled. */
    static void describe (const juce::PopupMenu& menu, juce::StringArray& lines, const juce::String& indent = {})
    {
        // Items come in menu order, and each submenu recurses two spaces deeper, so nesting shows
        // as indentation.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
            {
                lines.add (indent + "---");
                continue;
            }

            // Items with no positive id, such as folder headings and placeholders, get no "[id]"
            // prefix.
            auto line = indent + (item.itemID > 0 ? "[" + juce::String (item.itemID) + "] " : juce::String()) + item.text;
            line << (item.isTicked ? " +" : "") << (item.isEnabled ? "" : " -");
            lines.add (line);

            if (item.subMenu != nullptr)
                describe (*item.subMenu, lines, indent + "  ");
        }
    }

    [[nodiscard]] juce::StringArray presetLines()
    {
        juce::StringArray lines;
        describe (menu.getPopupMenu(), lines);
        // The options fill the first 8 lines and the modes the 5 after them, separator included,
        // so 13 lines precede the preset tree.
        lines.removeRange (0, 13); // the options and the processing modes, checked on their own
        return lines;
    }

    ScopedTemporaryHome home;
    PresetTreeFixture tree;
    VyrCore processor;
    juce::Component panel, editor;
    IgnoringColourTarget colourTarget;
    // Members are built in declaration order: the temporary home and the tree exist before the
    // processor, and everything the menu takes exists before the menu.
    VyrPresetPopupMenu menu { processor, panel, colourTarget, editor };
};
} // namespace

TEST_F (VyrPresetPopupMenuTest, OptionsComeFirst)
{
    juce::StringArray lines;
    describe (menu.getPopupMenu(), lines);
    // Only the 8 option lines, ending in a separator, are compared; the version item has id 1 and
    // is disabled.
    lines.removeRange (8, lines.size());

    EXPECT_EQ (lines.joinIntoString ("|"), "[4] Show Presets Folder...|[7] Show Color Dialog...|---|[9] UI scale down|"
                                           "[8] UI scale up|[10] UI default scale|[1] Version 1.2.9 -|---");
}

TEST_F (VyrPresetPopupMenuTest, ScalingDownIsOfferedOnlyAboveTheSmallestZoom)
{
    // 0.52 is the smallest zoom: "0.5201" still offers scaling down, while 0.52 or anything below
    // disables the item. Scaling up stays offered in every case.
    const struct { const char* stored; bool offered; } cases[] = {
        { "0.59", true }, { "0.5201", true }, { "0.52", false }, { "0.1", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        processor.properties->setProperty ("scale", c.stored);
        juce::StringArray lines;
        describe (menu.getPopupMenu(), lines);
        EXPECT_EQ (lines[3], juce::String ("[9] UI scale down") + (c.offered ? "" : " -"));
        EXPECT_EQ (lines[4], "[8] UI scale up");
    }
}

TEST_F (VyrPresetPopupMenuTest, ProcessingModesFollowWithTheirLatenciesAndTheChoiceSetsTheParameter)
{
    // Returns the five lines after the eight option lines: four modes and the separator.
    const auto modeLines = [this]
    {
        juce::StringArray lines;
        describe (menu.getPopupMenu(), lines);
        return juce::StringArray (lines.begin() + 8, 5).joinIntoString ("|");
    };

    // Before the host prepares the plug-in, the latencies are those at 44.1 kHz, the host's too.
    EXPECT_EQ (modeLines(), "[20] Zero latency +|[21] Linear phase low (3.1 ms latency)|[22] Linear phase medium (86.9 ms latency)|"
                            "[23] Linear phase high (216.4 ms latency)|---");
    // While zero latency is ticked, the mode text is empty.
    EXPECT_EQ (menu.getProcessingModeText(), "");

    // Ids are 20 plus the mode, so 22 picks the third mode, and the parameter read back in its own
    // range becomes 2. The tick and the mode text follow.
    menu.optionsMenuCallback (22);
    auto* processing = processor.params->getParameter ("processing");
    EXPECT_EQ (processing->convertFrom0to1 (processing->getValue()), 2.0f);
    EXPECT_EQ (modeLines(), "[20] Zero latency|[21] Linear phase low (3.1 ms latency)|[22] Linear phase medium (86.9 ms latency) +|"
                            "[23] Linear phase high (216.4 ms latency)|---");
    EXPECT_EQ (menu.getProcessingModeText(), "Linear phase medium");
}

TEST_F (VyrPresetPopupMenuTest, EachModeShowsTheLatencyTheHostIsTold)
{
    // In order, on one processor: the rows after the first prepare it or change its rate. A host
    // that changes the rate without preparing again leaves the filters, and so the latency, at
    // the prepared rate.
    const struct { const char* name; double prepareAt; double rateChangedTo; double latencyRate; } cases[] = {
        { "before prepare", 0.0, 0.0, 44100.0 },
        { "prepared at 96 kHz", 96000.0, 0.0, 96000.0 },
        { "rate changed to 44.1 kHz without preparing", 0.0, 44100.0, 96000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A zero in a column skips that step for the row.
        if (c.prepareAt > 0.0)
        {
            processor.setRateAndBufferSizeDetails (c.prepareAt, 512);
            processor.prepareToPlay (c.prepareAt, 512);
        }

        if (c.rateChangedTo > 0.0)
            processor.setRateAndBufferSizeDetails (c.rateChangedTo, 512);

        for (int mode = 0; mode < ProcessingMode::numModes; ++mode)
        {
            SCOPED_TRACE (ProcessingMode::names[(size_t) mode]);
            // The latency reported to the host is read right after each choice.
            menu.optionsMenuCallback (20 + mode);
            const auto latency = processor.getLatencySamples();
            EXPECT_EQ (latency > 0, mode != ProcessingMode::zeroLatency);

            auto expected = "[" + juce::String (20 + mode) + "] " + ProcessingMode::names[(size_t) mode];
            // Milliseconds are latency samples over the rate the filters were prepared at, to one
            // decimal. So in the third row the rate is 44.1 kHz, yet the figure is still computed
            // from 96 kHz.
            if (latency > 0)
                expected << " (" << juce::String (1000.0 * latency / c.latencyRate, 1) << " ms latency)";

            juce::StringArray lines;
            describe (menu.getPopupMenu(), lines);
            // Mode lines start at index 8, and the chosen one carries the tick.
            EXPECT_EQ (lines[8 + mode], expected + " +");
        }
    }
}

TEST_F (VyrPresetPopupMenuTest, FolderTreeWithIdsAndTicks)
{
    // Ids start at 100 in walk order, with a folder's files before its subfolders, so the root's
    // "2" then "10" come first in natural order. Folders along the current preset's path are
    // ticked, and folders without presets show a disabled "(empty)".
    const struct { const char* name; juce::String current; const char* expected; } cases[] = {
        { "nothing loaded", {},
          "[100] 2|[101] 10|Drums|  [102] Kick|  [103] Snare|  Deep|    [104] Sub|Empty|  (empty) -|Mix|  [105] A|  [106] a|  loop|    (empty) -" },
        { "in a sub-folder", tree.path ("Drums/Deep/Sub.vyreq"),
          "[100] 2|[101] 10|Drums +|  [102] Kick|  [103] Snare|  Deep +|    [104] Sub +|Empty|  (empty) -|Mix|  [105] A|  [106] a|  loop|    (empty) -" },
        // The file comparison ignores case, the folder prefix does not.
        { "path differs in case", tree.path ("drums/kick.VYREQ"),
          "[100] 2|[101] 10|Drums|  [102] Kick +|  [103] Snare|  Deep|    [104] Sub|Empty|  (empty) -|Mix|  [105] A|  [106] a|  loop|    (empty) -" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.setProgramFullPath (c.current);
        EXPECT_EQ (presetLines().joinIntoString ("|"), c.expected);
        // currentPresetPath holds the processor's program path exactly as given, case included.
        EXPECT_EQ (menu.currentPresetPath, c.current);
    }

    // Seven ids, 100 to 106, map to full preset paths.
    EXPECT_EQ (menu.presetPaths.size(), 7u);
    EXPECT_EQ (menu.presetPaths.at (104), tree.path ("Drums/Deep/Sub.vyreq"));
    EXPECT_EQ (menu.presetPaths.at (105), tree.path ("Mix/A.vyreq"));
}

TEST_F (VyrPresetPopupMenuTest, EmptySubMenusStayEnabled)
{
    const auto menuCopy = menu.getPopupMenu();

    for (juce::PopupMenu::MenuItemIterator it (menuCopy); it.next();)
        if (it.getItem().text == "Empty")
        {
            // The Empty folder's submenu stays enabled and holds only its placeholder item.
            EXPECT_TRUE (it.getItem().isEnabled);
            EXPECT_EQ (it.getItem().subMenu->getNumItems(), 1);
            return;
        }

    FAIL() << "no Empty submenu";
}

TEST_F (VyrPresetPopupMenuTest, FolderLimitStopsTheWalk)
{
    // As if 999 folders had been listed already: the presets directory is the 1000th and Drums the
    // 1001st; every later folder shows as an empty submenu.
    std::map<int, juce::String> ids;
    juce::PopupMenu root;
    int folders = 999, items = 0;
    // folders and items are running counters for the whole walk, updated in place; here they start
    // at 999 and 0.
    PopupMenuPresets::addFilesToMenu (&root, ids, tree.root.getFullPathName(), "vyreq", {}, folders, items);

    juce::StringArray lines;
    describe (root, lines);
    EXPECT_EQ (lines.joinIntoString ("|"), "[100] 2|[101] 10|Drums|  [102] Kick|  [103] Snare|  Deep|    (empty) -|"
                                           "Empty|  (empty) -|Mix|  (empty) -");
    // Only 2, 10, Kick and Snare were added before the folder limit. Deep's and Mix's contents are
    // not read, and Mix shows no loop subfolder.
    EXPECT_EQ (items, 4);
}

TEST_F (VyrPresetPopupMenuTest, PresetLimitLeavesTheRestToTheBrowser)
{
    // As if all but one of the presets the menu lists had been added already.
    std::map<int, juce::String> ids;
    juce::PopupMenu root;
    int folders = 0, items = PopupMenuPresets::maximalPresetCount - 1;
    // The one remaining slot goes to the first root file, whose id is 100 plus the count so far,
    // as a count of 0 gave 100 above.
    PopupMenuPresets::addFilesToMenu (&root, ids, tree.root.getFullPathName(), "vyreq", {}, folders, items);

    juce::StringArray lines;
    describe (root, lines);
    // Each folder that still holds presets ends in a disabled "(more in the browser)", while
    // folders with none keep "(empty)"; only one id is handed out.
    EXPECT_EQ (lines.joinIntoString ("|"), "[10099] 2|(more in the browser) -|Drums|  (more in the browser) -|  Deep|    (more in the browser) -|"
                                           "Empty|  (empty) -|Mix|  (more in the browser) -|  loop|    (empty) -");
    EXPECT_EQ (ids.size(), 1u);
}

TEST_F (VyrPresetPopupMenuTest, ChoosingItems)
{
    // getPopupMenu fills presetPaths, so it must run before a preset id can be chosen.
    [[maybe_unused]] const auto shown = menu.getPopupMenu();
    // Id 102 is Drums/Kick in this tree. Choosing it loads that path and names the program after
    // the file.
    menu.optionsMenuCallback (102);
    EXPECT_EQ (processor.getProgramFullPath(), tree.path ("Drums/Kick.vyreq"));
    EXPECT_EQ (processor.getProgramNameInternal(), "Kick");

    // 0, the version item's 1, the unused 99 and an id no preset has all leave the loaded preset
    // alone.
    for (const auto dismissed : { 0, 1, 99, 5000 })
        menu.optionsMenuCallback (dismissed);
    EXPECT_EQ (processor.getProgramFullPath(), tree.path ("Drums/Kick.vyreq"));

    // The colour dialog becomes the panel's first child and is shown.
    menu.optionsMenuCallback (VyrPresetPopupMenu::showColourDialogId);
    EXPECT_EQ (panel.getIndexOfChildComponent (&menu.getColourDialog()), 0);
    EXPECT_TRUE (menu.getColourDialog().isVisible());
}

TEST_F (VyrPresetPopupMenuTest, ZoomItems)
{
    // Each step multiplies the stored scale by 1.05 up or 0.95 down, e.g. 0.59 × 1.05 = 0.6195.
    // Results below 0.52 clamp to it, as 0.54 × 0.95 = 0.513 shows, and the default resets to 0.59
    // whatever was stored.
    const struct { const char* name; const char* stored; int id; float scale; int width, height; } cases[] = {
        { "up from 1", "1.0", VyrPresetPopupMenu::scaleUpId, 1.05f, 1679, 886 },
        { "down from 1", "1.0", VyrPresetPopupMenu::scaleDownId, 0.95f, 1520, 801 },
        { "up from the default", "0.59", VyrPresetPopupMenu::scaleUpId, 0.6195f, 991, 522 },
        { "down from the default", "0.59", VyrPresetPopupMenu::scaleDownId, 0.5605f, 896, 473 },
        { "down to the smallest zoom", "0.54", VyrPresetPopupMenu::scaleDownId, 0.52f, 832, 438 },
        { "down below the smallest zoom", "0.1", VyrPresetPopupMenu::scaleDownId, 0.52f, 832, 438 },
        { "default", "3.0", VyrPresetPopupMenu::defaultScaleId, 0.59f, 943, 497 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.properties->setProperty ("scale", c.stored);
        // Resetting the bounds each round shows that the new size comes from the scale alone,
        // while the top-left corner at 7, 9 stays.
        editor.setBounds (7, 9, 100, 100);

        menu.optionsMenuCallback (c.id);

        EXPECT_NEAR (processor.properties->getProperty ("scale", {}).getFloatValue(), c.scale, 1e-5f);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (7, 9, c.width, c.height));
    }
}
