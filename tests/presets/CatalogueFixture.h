#pragma once

#include "../UniqueTemporaryFolder.h"
#include "presets/ChangePresetUtil.h"
#include "presets/VyrPresetListBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <thread>

#include <unistd.h>

/** A scratch presets directory in the temporary folder, removed with the object: nested folders,
    an upper-case extension, a file that is not XML, a file that is no preset, a hidden leftover
    of an interrupted write and a link back up the tree. */
class CatalogueFixture
{
public:
    CatalogueFixture()
        : root (makeUniqueTemporaryFolder ("vyreq-presets"))
    {
        root.createDirectory();
        write ("Top.vyreq", "<vyr/>");
        write ("Drums/Kick 10.vyreq", "<vyr/>");
        write ("Drums/Kick 2.vyreq", "<vyr/>");
        write ("Drums/Broken.vyreq", "this is not XML");
        write ("Drums/notes.txt", "<vyr/>");
        write ("Drums/.Kick 2.vyreq-partial.tmp", "<vy");
        write ("Basic/Stereo/Wide.VYREQ", "<vyr/>");
        write ("A/B/C/Deep.vyreq", "<vyr/>");
        write ("Mix/Meta.vyreq", R"(<vyr author="Ann" soundbank="custom" tags="drum  loop" description="Two words"/>)");
        write ("Mix/Empty bank.vyreq", R"(<vyr soundbank="" tags=""/>)");
        write ("X/One letter.vyreq", "<vyr/>");
        ::symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("Basic/loop").getFullPathName().toRawUTF8());
    }

    ~CatalogueFixture() { root.deleteRecursively (false); }

    /** Writes text to a file below the root, creating its folders. */
    juce::File write (const juce::String& relativePath, const juce::String& text) const
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    /** Runs a whole scan of the tree and takes its result over, as the browser's timer would see it. */
    static void scan (VyrPresetListBox& list, const juce::File& folder)
    {
        list.loadList (ChangePresetUtil::findPresetFiles (folder, true));
        waitForScan (list);
    }

    static void waitForScan (VyrPresetListBox& list)
    {
        for (int i = 0; i < 2000 && list.isScanRunning(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        list.handleUpdateNowIfNeeded();
    }

    /** A mouse event on component, for the table's cell callbacks. */
    static juce::MouseEvent anyMouseEvent (juce::Component& component, int clicks = 1)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, juce::Time(), {}, juce::Time(), clicks, false };
    }

    const juce::File root;
};
