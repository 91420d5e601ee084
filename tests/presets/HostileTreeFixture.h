#pragma once

#include "../UniqueTemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/** A scratch presets directory holding what unzipped preset packs, damaged disks and curious users
    leave behind, removed with the object:

        Good.vyreq  Sub/Also good.vyreq
        <C0 80 + 200 letters>.vyreq   Sub/Caf<E9>.vyreq   (names that are not UTF-8)
        A/One.vyreq  A/b1 -> ../B  A/b2 -> ../B           (two folders linking to each other twice)
        B/Two.vyreq  B/a1 -> ../A  B/a2 -> ../A
        default.vyreq (a FIFO)  Pipes/Wait.vyreq (a FIFO)  Zero.vyreq -> /dev/zero
*/
class HostileTreeFixture
{
public:
    HostileTreeFixture()
    {
        write ("Good.vyreq");
        write ("Sub/Also good.vyreq");
        write ("A/One.vyreq");
        write ("B/Two.vyreq");
        rawFile (overlongName);
        rawFile (latin1Name);

        for (auto [link, target] : { std::pair { "A/b1", "../B" }, { "A/b2", "../B" }, { "B/a1", "../A" }, { "B/a2", "../A" } })
            [[maybe_unused]] const auto linked = ::symlink (target, path (link).toRawUTF8());

        root.getChildFile ("Pipes").createDirectory();
        [[maybe_unused]] const auto fifo1 = ::mkfifo (path ("default.vyreq").toRawUTF8(), 0644);
        [[maybe_unused]] const auto fifo2 = ::mkfifo (path ("Pipes/Wait.vyreq").toRawUTF8(), 0644);
        [[maybe_unused]] const auto zero = ::symlink ("/dev/zero", path ("Zero.vyreq").toRawUTF8());
    }

    // Not through the framework: its directory iterator is what these names break.
    ~HostileTreeFixture() { std::filesystem::remove_all (root.getFullPathName().toStdString()); }

    [[nodiscard]] juce::String path (const juce::String& relative) const { return root.getChildFile (relative).getFullPathName(); }

    /** The regular preset files, relative to the root, in path order. */
    static constexpr const char* presetFiles = "A/One.vyreq B/Two.vyreq Good.vyreq Sub/Also good.vyreq";

    /** Raw bytes of the two names that are not UTF-8, relative to the root. */
    const std::string overlongName = "\xC0\x80" + std::string (200, 'n') + ".vyreq";
    const std::string latin1Name = "Sub/Caf\xE9.vyreq";

    const juce::File root { makeUniqueTemporaryFolder ("vyreq-hostile") };

private:
    void write (const juce::String& relative) const
    {
        const auto file = root.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<vyr/>");
    }

    /** Writes a file whose name the framework's strings cannot hold, byte for byte. */
    void rawFile (const std::string& relative) const
    {
        const auto full = root.getFullPathName().toStdString() + "/" + relative;
        if (auto* file = std::fopen (full.c_str(), "w"))
        {
            std::fputs ("<vyr/>", file);
            std::fclose (file);
        }
    }

    JUCE_DECLARE_NON_COPYABLE (HostileTreeFixture)
};
