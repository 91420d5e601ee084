// The framework's own directory walks (its file chooser lists folders with them) run inside our
// modules on whatever names a user's disk holds.

#include "../UniqueTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
/** A scratch folder with one ordinary file beside two whose names are not UTF-8, removed with the
    object (not through the framework, whose walk is what these names break). */
class NonUtf8NamesFolder
{
public:
    NonUtf8NamesFolder()
    {
        // An overlong NUL followed by a long name overflowed the heap of the walk's string; a
        // Latin-1 name came out as other characters.
        for (const auto& name : { std::string ("Good.vyreq"), "\xC0\x80" + std::string (200, 'n') + ".vyreq", std::string ("Caf\xE9.vyreq") })
        {
            if (auto* file = std::fopen ((root.getFullPathName().toStdString() + "/" + name).c_str(), "w"))
            {
                std::fputs ("<vyr/>", file);
                std::fclose (file);
            }
        }
    }

    ~NonUtf8NamesFolder() { std::filesystem::remove_all (root.getFullPathName().toStdString()); }

    const juce::File root { makeUniqueTemporaryFolder ("vyreq-names") };

    JUCE_DECLARE_NON_COPYABLE (NonUtf8NamesFolder)
};

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

const struct Walk
{
    const char* name;
    juce::StringArray (*run) (const juce::File& folder);
} walks[] {
    { "DirectoryIterator", [] (const juce::File& folder)
      {
          juce::StringArray names;
          for (juce::DirectoryIterator it (folder, false, "*", juce::File::findFilesAndDirectories); it.next();)
              names.add (it.getFile().getFileName());
          return names;
      } },
    { "RangedDirectoryIterator", [] (const juce::File& folder)
      {
          juce::StringArray names;
          for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
              names.add (entry.getFile().getFileName());
          return names;
      } },
    { "findChildFiles", [] (const juce::File& folder)
      {
          juce::StringArray names;
          for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*.vyreq"))
              names.add (file.getFileName());
          return names;
      } },
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
} // namespace

TEST (FrameworkDirectoryWalk, NamesThatAreNotStrictUtf8AreSkipped)
{
    for (const auto& walk : walks)
    {
        SCOPED_TRACE (walk.name);
        NonUtf8NamesFolder folder;
        EXPECT_EQ (walk.run (folder.root), juce::StringArray { "Good.vyreq" });
    }
}
