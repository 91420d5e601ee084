#pragma once

#include "../UniqueTemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

/** A scratch presets directory, deleted again at the end of the test:

        2.vyreq  10.vyreq  notes.txt
        Drums/Kick.vyreq  Drums/Snare.vyreq  Drums/Deep/Sub.vyreq  Drums/.Kick_temp1.vyreq (hidden)
        Empty/
        Mix/a.vyreq  Mix/A.vyreq  Mix/loop -> ..   (a link back to the presets directory)
*/
class PresetTreeFixture
{
public:
    PresetTreeFixture()
    {
        for (auto* name : { "2.vyreq", "10.vyreq", "notes.txt", "Drums/Kick.vyreq", "Drums/Snare.vyreq",
                            "Drums/Deep/Sub.vyreq", "Drums/.Kick_temp1.vyreq", "Mix/a.vyreq", "Mix/A.vyreq" })
        {
            const auto file = root.getChildFile (name);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<vyr/>");
        }

        root.getChildFile ("Empty").createDirectory();
        [[maybe_unused]] const auto linked = ::symlink ("..", path ("Mix/loop").toRawUTF8());
    }

    ~PresetTreeFixture() { root.deleteRecursively (false); }

    /** The presets directory as the settings give it: with a trailing separator. */
    [[nodiscard]] juce::String directory() const { return root.getFullPathName() + "/"; }
    [[nodiscard]] juce::String path (const juce::String& relative) const { return root.getChildFile (relative).getFullPathName(); }

    const juce::File root { makeUniqueTemporaryFolder ("vyreq-presets") };

    JUCE_DECLARE_NON_COPYABLE (PresetTreeFixture)
};
