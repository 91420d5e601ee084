/*
 * Checks that each place the plug-in writes a file, namely the atomic writer, a preset save, the
 * favourites star and the settings, leaves a FIFO, character device or socket at the target as it
 * was. The target is tried both as the special file itself and as a link to one. A writer that
 * reports a result must fail with a message saying the target is not a regular file. No .vyr-*
 * temporary may be left beside the target, and a link must stay a link. A second test checks that
 * a link to a regular file is written through to the real file.
 */
#include "CatalogueFixture.h"
#include "../ScopedTemporaryHome.h"
#include "core/VyrCore.h"
#include "core/VyrProperties.h"
#include "files/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
/** A file that is no regular file, made in a scratch folder (never one of the system's own). */
struct SpecialFile
{
    const char* kind;
    std::function<bool (const juce::String& path)> make;
};

// Each entry makes one kind of special file at a path and returns whether that worked.
const SpecialFile specialFiles[] {
    { "FIFO", [] (const juce::String& path) { return ::mkfifo (path.toRawUTF8(), 0666) == 0; } },
    // Needs the right to make device nodes (root in most containers); the row is left out without it.
    { "character device", [] (const juce::String& path) { return ::mknod (path.toRawUTF8(), S_IFCHR | 0666, ::makedev (1, 3)) == 0; } },
    { "socket", [] (const juce::String& path)
      {
          // Binding a Unix socket creates a socket file at the path, and that file stays after the
          // descriptor is closed.
          const auto descriptor = ::socket (AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un address {};
          address.sun_family = AF_UNIX;
          // The address is zeroed first and the copy stops one byte short, so sun_path stays
          // terminated even for a long path.
          std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
          const auto bound = ::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
          ::close (descriptor);
          return bound;
      } },
};

/** The file type bits of path itself (a link is not followed); 0 when nothing is there. */
mode_t typeOf (const juce::String& path)
{
    struct stat status {};
    return ::lstat (path.toRawUTF8(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

/** What the plug-in writes: given the path it writes to, returns the result it reports (settings
    have none to report: empty). */
struct Writer
{
    const char* name;
    /** Where the written path lies: the settings folder or a presets folder. */
    std::function<juce::File (const ScopedTemporaryHome&, const juce::File& presets)> pathOf;
    std::function<std::optional<juce::Result> (const juce::File& path, const juce::File& presets)> write;
};

const Writer writers[] {
    { "AtomicFileWriter",
      [] (const ScopedTemporaryHome&, const juce::File& presets) { return presets.getChildFile ("Written.vyreq"); },
      [] (const juce::File& path, const juce::File&) -> std::optional<juce::Result> { return AtomicFileWriter::replaceWithText (path, "<vyr/>"); } },
    { "preset save",
      [] (const ScopedTemporaryHome&, const juce::File& presets) { return presets.getChildFile ("Saved.vyreq"); },
      [] (const juce::File& path, const juce::File&) -> std::optional<juce::Result>
      {
          VyrCore core;
          return core.savePreset (path.getFullPathName());
      } },
    { "favourite star",
      [] (const ScopedTemporaryHome&, const juce::File& presets) { return presets.getChildFile ("favorite.txt"); },
      [] (const juce::File& path, const juce::File& presets) -> std::optional<juce::Result>
      {
          // A preset is created and scanned so that row 0 exists. Clicking its star writes
          // favorite.txt, the target, and any problem passed to onFavouritesProblem becomes the
          // result.
          presets.getChildFile ("Drums/Kick.vyreq").create();
          VyrPresetListBox list (1.0f, presets.getFullPathName());
          CatalogueFixture::scan (list, presets);
          auto result = juce::Result::ok();
          list.onFavouritesProblem = [&result] (const juce::Result& problem) { result = problem; };
          list.cellClicked (0, VyrPresetListBox::favouriteColumn, CatalogueFixture::anyMouseEvent (list));
          EXPECT_FALSE (list.allPresets[0].isFavorite) << "the star shows what the file holds";
          return result;
      } },
    { "settings",
      [] (const ScopedTemporaryHome& home, const juce::File&) { return home.getFolder().getChildFile (".mavo/VYR-EQ.xml"); },
      [] (const juce::File&, const juce::File&) -> std::optional<juce::Result>
      {
          // Setting a property is the write under test. It reports nothing, so nullopt skips the
          // result checks below.
          VyrProperties properties;
          properties.setProperty ("BrowserScale", "80");
          return std::nullopt;
      } },
};
} // namespace

TEST (SpecialFileTarget, WritesGoThroughLinksOnlyToRegularFilesAndLeaveSpecialFilesAlone)
{
    for (const auto& writer : writers)
    {
        for (const auto& special : specialFiles)
        {
            // Each writer meets each kind of special file twice: once at the target path itself
            // and once behind a link placed there.
            for (const auto linked : { true, false })
            {
                SCOPED_TRACE (juce::String (writer.name) + " to a " + (linked ? "link to a " : "") + special.kind);
                // A fresh temporary home for each case keeps special files from earlier cases away
                // from this one.
                const ScopedTemporaryHome home;
                // A sub-folder keeps the factory install out.
                ASSERT_TRUE (home.getFolder().getChildFile (".mavo/VYR-EQ/presets/Mine").createDirectory().wasOk());
                const auto presets = home.getFolder().getChildFile ("presets");
                ASSERT_TRUE (presets.createDirectory().wasOk());
                const auto path = writer.pathOf (home, presets);
                ASSERT_TRUE (path.getParentDirectory().createDirectory().wasOk());
                // When linked, the special file lives outside the presets folder and the target
                // path becomes a link to it.
                const auto specialPath = linked ? home.getFolder().getChildFile ("special").getFullPathName() : path.getFullPathName();

                // Only the character device may fail to be made; any other failure stops the test.
                if (! special.make (specialPath))
                {
                    ASSERT_EQ (juce::String (special.kind), "character device") << std::strerror (errno);
                    continue;
                }

                // Recorded before the write, so the check after it can tell whether the special
                // file was replaced.
                const auto specialType = typeOf (specialPath);

                if (linked)
                {
                    // Creates the link at path, pointing to specialPath, without overwriting
                    // anything.
                    ASSERT_TRUE (juce::File (specialPath).createSymbolicLink (path, false));
                }

                const auto result = writer.write (path, presets);

                EXPECT_EQ (typeOf (specialPath), specialType) << "the special file is left as it was";

                if (linked)
                {
                    EXPECT_EQ (typeOf (path.getFullPathName()), (mode_t) S_IFLNK);
                    EXPECT_EQ (path.getLinkedTarget().getFullPathName(), specialPath);
                }

                // The settings writer gives no result, so only the writers that report one are
                // checked for the failure message.
                if (result.has_value())
                {
                    EXPECT_TRUE (result->failed());
                    EXPECT_TRUE (result->getErrorMessage().contains ("not a regular file")) << result->getErrorMessage();
                }

                // Temporary files begin with .vyr-, and none may stay in the target's folder after
                // a refused write.
                EXPECT_EQ (path.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".vyr-*"), 0) << "no temporary file left";
            }
        }
    }
}

// A link to a regular file is the allowed case: the write reaches the real file, and the link is
// not replaced by a plain file.
TEST (SpecialFileTarget, ALinkToARegularFileIsWrittenThroughAndStays)
{
    const ScopedTemporaryHome home;
    const auto real = home.getFolder().getChildFile ("elsewhere/Real.vyreq");
    ASSERT_TRUE (real.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (real.replaceWithText ("<vyr/>"));
    const auto link = home.getFolder().getChildFile ("Link.vyreq");
    ASSERT_TRUE (real.createSymbolicLink (link, false));

    ASSERT_TRUE (AtomicFileWriter::replaceWithText (link, "<vyr a=\"1\"/>").wasOk());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "<vyr a=\"1\"/>");
}
