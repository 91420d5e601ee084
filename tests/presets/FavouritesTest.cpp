#include "CatalogueFixture.h"
#include "files/SettingsFileLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>
#include <sys/file.h>
#include <unistd.h>

namespace
{
/** A scratch presets folder with the given preset files (relative paths), a catalogue of it and
    its favourites file. */
class FavouritesFixture
{
public:
    explicit FavouritesFixture (const juce::StringArray& presets)
    {
        for (const auto& path : presets)
        {
            const auto file = root.getChildFile (path);
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<vyr/>");
        }
    }

    ~FavouritesFixture() { root.deleteRecursively (false); }

    /** A new catalogue of the folder, scanned, as another instance or the next session sees it. */
    [[nodiscard]] std::unique_ptr<VyrPresetListBox> scanned() const
    {
        auto list = std::make_unique<VyrPresetListBox> (1.0f, root.getFullPathName() + "/");
        CatalogueFixture::scan (*list, root);
        return list;
    }

    /** Relative paths of the starred presets, in scan order. */
    [[nodiscard]] juce::StringArray starred (const VyrPresetListBox& list) const
    {
        juce::StringArray paths;

        for (const auto& record : list.allPresets)
            if (record.isFavorite)
                paths.add (juce::File (record.filePath).getRelativePathFrom (root));

        return paths;
    }

    /** Clicks the star of the preset at the relative path, as the hand does. */
    void clickStar (VyrPresetListBox& list, const juce::String& path) const
    {
        for (int row = 0; row < list.visiblePresets.size(); ++row)
            if (list.visiblePresets[row].filePath == root.getChildFile (path).getFullPathName())
                return list.cellClicked (row, VyrPresetListBox::favouriteColumn, CatalogueFixture::anyMouseEvent (list));

        ADD_FAILURE() << "no row for " << path;
    }

    const juce::File root { makeUniqueTemporaryFolder ("vyreq-favourites") };
    const juce::File favourites { root.getChildFile ("favorite.txt") };
};

/** The favourites file's bytes, to show it was not rewritten. */
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (Favourites, AnyNameAFolderCanHoldKeepsItsOwnStar)
{
    const juce::StringArray names {
        "Line\nbreak.vyreq", "Carriage\rreturn.vyreq", "Both\r\nends.vyreq", "Back\\slash.vyreq", "Back\\nslash.vyreq",
        " leading space.vyreq", "trailing space .vyreq", juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x98\x86 \xe6\x97\xa5\xe6\x9c\xac.vyreq"),
        "tab\there.vyreq", "Drums/Kick.vyreq", "Drums/Sub folder/Kick.vyreq", "Plain.vyreq",
    };
    const FavouritesFixture fixture (names);

    // Every other name starred, then one of them unstarred again.
    juce::StringArray expected;
    {
        auto list = fixture.scanned();

        for (int i = 0; i < names.size(); i += 2)
            fixture.clickStar (*list, names[i]);

        fixture.clickStar (*list, names[4]);

        for (int i = 0; i < names.size(); i += 2)
            if (i != 4)
                expected.add (names[i]);

        expected.sort (false);
        auto shown = fixture.starred (*list);
        shown.sort (false);
        ASSERT_EQ (shown, expected);
    }

    auto next = fixture.starred (*fixture.scanned());
    next.sort (false);
    EXPECT_EQ (next, expected);
}

TEST (Favourites, CaseTwinsHaveAStarEach)
{
    const FavouritesFixture fixture ({ "Bass.vyreq", "bass.vyreq", "Drums/Kick.vyreq", "drums/Kick.vyreq" });

    auto list = fixture.scanned();
    fixture.clickStar (*list, "Bass.vyreq");
    fixture.clickStar (*list, "drums/Kick.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray ({ "Bass.vyreq", "drums/Kick.vyreq" }));

    // Starring the twin and unstarring the first leaves only the twin.
    fixture.clickStar (*list, "bass.vyreq");
    fixture.clickStar (*list, "Bass.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray ({ "bass.vyreq", "drums/Kick.vyreq" }));
}

TEST (Favourites, FilesOfEarlierVersionsKeepTheirStarsUntilTheyChange)
{
    const FavouritesFixture fixture ({ "Drums/Kick 2.vyreq", "Drums/Kick 10.vyreq", "A/B/C/Deep.vyreq", "Top.vyreq", "P/Snare.vyreq", "Q/Snare.vyreq" });
    // The same soundbank and no tag in two folders: one older line stars both.
    for (const auto* path : { "P/Snare.vyreq", "Q/Snare.vyreq" })
        fixture.root.getChildFile (path).replaceWithText (R"(<vyr soundbank="Kit" tags=""/>)");

    fixture.favourites.replaceWithText ("Drums  Kick 2\r\nA B C Deep\r\nnobody here\r\ndrums  KICK 10\r\nKit  Snare", false, false, nullptr);

    auto list = fixture.scanned();
    EXPECT_EQ (fixture.starred (*list), juce::StringArray ({ "A/B/C/Deep.vyreq", "Drums/Kick 2.vyreq", "P/Snare.vyreq", "Q/Snare.vyreq" }))
        << "exactly as written: a line in other letter case is another preset's";

    fixture.clickStar (*list, "A/B/C/Deep.vyreq");
    fixture.clickStar (*list, "Top.vyreq");
    fixture.clickStar (*list, "P/Snare.vyreq");

    // Lines of presets this catalogue does not know stay; the changed stars are paths now.
    EXPECT_EQ (fixture.favourites.loadFileAsString(), "Drums  Kick 2\r\nnobody here\r\ndrums  KICK 10\r\n/Top.vyreq\r\n/Q/Snare.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray ({ "Drums/Kick 2.vyreq", "Q/Snare.vyreq", "Top.vyreq" }));
}

TEST (Favourites, AFileNotReadWholeIsNeverRewrittenFromAPartOfIt)
{
    const FavouritesFixture fixture ({ "Drums/Kick.vyreq", "Top.vyreq" });

    // Over the cap: a long list of stars, the first of them one of ours.
    {
        juce::FileOutputStream out (fixture.favourites);
        out << "/Top.vyreq";
        const auto line = "\r\n/Elsewhere/" + juce::String::repeatedString ("x", 1000) + ".vyreq";

        while (out.getPosition() <= (juce::int64) FavouritesFile::maxFileBytes)
            out << line;
    }

    const auto before = bytesOf (fixture.favourites);
    juce::StringArray problems;
    auto list = std::make_unique<VyrPresetListBox> (1.0f, fixture.root.getFullPathName());
    list->onFavouritesProblem = [&problems] (const juce::Result& problem) { problems.add (problem.getErrorMessage()); };
    CatalogueFixture::scan (*list, fixture.root);

    ASSERT_EQ (problems.size(), 1) << "the scan says why no star shows";
    EXPECT_TRUE (problems[0].contains ("favorite.txt")) << problems[0];
    EXPECT_EQ (fixture.starred (*list), juce::StringArray());

    fixture.clickStar (*list, "Drums/Kick.vyreq");
    ASSERT_EQ (problems.size(), 2) << "the click is refused with the reason";
    EXPECT_TRUE (problems[1].contains ("16 MiB")) << problems[1];
    EXPECT_EQ (fixture.starred (*list), juce::StringArray()) << "the star shows what the file holds";
    EXPECT_EQ (bytesOf (fixture.favourites), before);
}

TEST (Favourites, AStarWaitsForAnotherProcessesLockAndIsWrittenAfterIt)
{
    const FavouritesFixture fixture ({ "Drums/Kick.vyreq", "Top.vyreq", "Zed.vyreq" });
    fixture.favourites.replaceWithText ("/Zed.vyreq", false, false, nullptr);
    auto list = fixture.scanned();

    // Another process holding the lock: flock() excludes another open file description alike.
    const auto descriptor = ::open ((fixture.favourites.getFullPathName() + ".lock").toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE (descriptor, 0);
    ASSERT_EQ (::flock (descriptor, LOCK_EX), 0);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    fixture.clickStar (*list, "Top.vyreq");
    fixture.clickStar (*list, "Drums/Kick.vyreq");
    const auto blocked = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_LT (blocked, 2.0 * SettingsFileLock::messageThreadWaitMs) << "the second click waits behind the first";
    EXPECT_EQ (fixture.starred (*list), juce::StringArray ({ "Drums/Kick.vyreq", "Top.vyreq", "Zed.vyreq" }));
    EXPECT_EQ (fixture.favourites.loadFileAsString(), "/Zed.vyreq") << "nothing written without the lock";

    // Still held: still pending, and a rescan shows the stars as they will be.
    EXPECT_TRUE (list->writePendingFavourites().wasOk());
    EXPECT_EQ (fixture.favourites.loadFileAsString(), "/Zed.vyreq");
    CatalogueFixture::scan (*list, fixture.root);
    EXPECT_EQ (fixture.starred (*list), juce::StringArray ({ "Drums/Kick.vyreq", "Top.vyreq", "Zed.vyreq" }));

    // A catalogue closing meanwhile leaves its star for the next one, which shows it at once.
    {
        auto closing = fixture.scanned();
        fixture.clickStar (*closing, "Zed.vyreq");
    }

    EXPECT_EQ (fixture.favourites.loadFileAsString(), "/Zed.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray());

    // Another instance changed the file meanwhile: both keep their stars.
    fixture.favourites.replaceWithText ("/Zed.vyreq\r\n/Other.vyreq", false, false, nullptr);
    ::flock (descriptor, LOCK_UN);
    ::close (descriptor);

    EXPECT_TRUE (list->writePendingFavourites().wasOk());
    EXPECT_EQ (fixture.favourites.loadFileAsString(), "/Other.vyreq\r\n/Top.vyreq\r\n/Drums/Kick.vyreq");
    EXPECT_EQ (fixture.root.getNumberOfChildFiles (juce::File::findFiles, "favorite.txt.pending-*"), 0);
}

TEST (Favourites, AStarOnAFileJustUnderTheCapNeverMakesItUnreadable)
{
    const FavouritesFixture fixture ({ "Drums/Kick.vyreq", "Top.vyreq" });

    // Just under the cap: a long list of stars, the first of them one of ours.
    {
        juce::FileOutputStream out (fixture.favourites);
        out << "/Top.vyreq";
        const auto padding = juce::String::repeatedString ("x", 1000);

        for (int i = 0;; ++i)
        {
            const auto line = "\r\n/Elsewhere/" + juce::String (i).paddedLeft ('0', 8) + padding + ".vyreq";

            if (out.getPosition() + line.length() > (juce::int64) FavouritesFile::maxFileBytes - 8)
                break;

            out << line;
        }

        // Eight bytes short of it: no room for another line.
        if (const auto fill = (int) ((juce::int64) FavouritesFile::maxFileBytes - 8 - out.getPosition()) - 9; fill > 0)
            out << "\r\n/" << juce::String::repeatedString ("z", fill) << ".vyreq";
    }

    const auto before = bytesOf (fixture.favourites);
    juce::StringArray problems;
    auto list = std::make_unique<VyrPresetListBox> (1.0f, fixture.root.getFullPathName());
    list->onFavouritesProblem = [&problems] (const juce::Result& problem) { problems.add (problem.getErrorMessage()); };
    CatalogueFixture::scan (*list, fixture.root);
    ASSERT_TRUE (problems.isEmpty()) << problems[0];
    ASSERT_EQ (fixture.starred (*list), juce::StringArray ({ "Top.vyreq" }));

    fixture.clickStar (*list, "Drums/Kick.vyreq");
    ASSERT_EQ (problems.size(), 1) << "a star the file has no room for is refused with the reason";
    EXPECT_TRUE (problems[0].contains ("favorite.txt")) << problems[0];
    EXPECT_EQ (bytesOf (fixture.favourites), before);

    // Every star the file holds still shows, and one taken off makes room again.
    const auto next = fixture.scanned();
    EXPECT_EQ (fixture.starred (*next), juce::StringArray ({ "Top.vyreq" }));
    fixture.clickStar (*next, "Top.vyreq");
    fixture.clickStar (*next, "Drums/Kick.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray ({ "Drums/Kick.vyreq" }));
}

TEST (Favourites, AFileOfEmptyOrRepeatedLinesTakesNoMoreRoomThanItsStars)
{
    // A file up to the cap of line ends alone, or of one short line again and again, holds one star:
    // what reading it holds is its own bytes and a bounded table (59 MB), not room for millions of
    // stars it never holds (688 MB for 16 MiB of line ends).
    struct Case
    {
        const char* name;
        const char* filler;
    };
    const Case cases[] = {
        { "line ends alone", "\n" },
        { "one short line repeated", "/T\r\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const FavouritesFixture fixture ({ "Top.vyreq" });
        {
            std::string text = "/Top.vyreq\n";
            const std::string filler (c.filler);
            while (text.size() + filler.size() < FavouritesFile::maxFileBytes)
                text += filler;
            ASSERT_TRUE (fixture.favourites.replaceWithData (text.data(), text.size()));
        }

        const auto heapInUse = [] {
            const auto info = mallinfo2();
            return info.uordblks + info.hblkhd;
        };
        const auto before = heapInUse();
        const auto list = fixture.scanned();
        const auto held = heapInUse() - before;

        EXPECT_EQ (fixture.starred (*list), juce::StringArray ({ "Top.vyreq" }));
        EXPECT_LT (held, 6 * FavouritesFile::maxFileBytes) << "bytes held";
    }
}

TEST (Favourites, ChangesLeftPendingInTheSameSecondAreWrittenInTheOrderTheyWereMade)
{
    const FavouritesFixture fixture ({ "Kick.vyreq" });

    // Four rounds, so that no order of the pending files' names lets the older change win by chance.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        const auto descriptor = ::open ((fixture.favourites.getFullPathName() + ".lock").toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE (descriptor, 0);
        ASSERT_EQ (::flock (descriptor, LOCK_EX), 0);

        const auto starredBefore = fixture.starred (*fixture.scanned()).contains ("Kick.vyreq");

        // Two catalogues close while another process holds the lock: the first flips the star,
        // the second flips it back.
        for (const auto starred : { ! starredBefore, starredBefore })
        {
            auto closing = fixture.scanned();
            ASSERT_NE (fixture.starred (*closing).contains ("Kick.vyreq"), starred);
            fixture.clickStar (*closing, "Kick.vyreq");
        }

        // Both from the same second, as a quick user makes them.
        const auto now = juce::Time::getCurrentTime();
        for (const auto& pending : fixture.root.findChildFiles (juce::File::findFiles, false, "favorite.txt.pending-*"))
            pending.setLastModificationTime (now);

        EXPECT_EQ (fixture.starred (*fixture.scanned()).contains ("Kick.vyreq"), starredBefore) << "as they will be written";

        ::flock (descriptor, LOCK_UN);
        ::close (descriptor);

        // The next write merges them, in order; a third change ends the round on the other side.
        auto next = fixture.scanned();
        fixture.clickStar (*next, "Kick.vyreq");
        ASSERT_EQ (fixture.root.getNumberOfChildFiles (juce::File::findFiles, "favorite.txt.pending-*"), 0);
        EXPECT_EQ (fixture.starred (*fixture.scanned()).contains ("Kick.vyreq"), ! starredBefore);
    }
}

TEST (Favourites, AnOlderKeyLineNeverStandsForAnotherFilesPath)
{
    // "Q.vyreq.vyreq" in soundbank "/Dir/F" with tag "T" had the key "/Dir/F T Q.vyreq", which is
    // also the line of the file "Dir/F T Q.vyreq".
    const FavouritesFixture fixture ({ "Dir/F T Q.vyreq", "Q.vyreq.vyreq" });
    fixture.root.getChildFile ("Q.vyreq.vyreq").replaceWithText (R"(<vyr soundbank="/Dir/F" tags="T"/>)");

    auto list = fixture.scanned();
    fixture.clickStar (*list, "Dir/F T Q.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray ({ "Dir/F T Q.vyreq" }));

    // Starring and unstarring the other file leaves the first one's star alone.
    fixture.clickStar (*list, "Q.vyreq.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray ({ "Dir/F T Q.vyreq", "Q.vyreq.vyreq" }));
    fixture.clickStar (*list, "Q.vyreq.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray ({ "Dir/F T Q.vyreq" }));
}

TEST (Favourites, APendingFileThatIsALinkIsNeitherReadNorRemoved)
{
    const FavouritesFixture fixture ({ "Kick.vyreq", "Snare.vyreq" });
    const auto elsewhere = makeUniqueTemporaryFolder ("vyreq-elsewhere");
    const auto target = elsewhere.getChildFile ("changes");
    ASSERT_TRUE (target.replaceWithText ("+/Kick.vyreq\r\n."));
    const auto link = fixture.root.getChildFile ("favorite.txt.pending-linked");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    auto list = fixture.scanned();
    EXPECT_EQ (fixture.starred (*list), juce::StringArray());
    fixture.clickStar (*list, "Snare.vyreq");
    EXPECT_EQ (fixture.starred (*fixture.scanned()), juce::StringArray ({ "Snare.vyreq" }));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "+/Kick.vyreq\r\n.");

    elsewhere.deleteRecursively (false);
}

TEST (Favourites, AFileInAnotherEncodingKeepsItsStars)
{
    const juce::String cafe (juce::CharPointer_UTF8 ("Caf\xc3\xa9.vyreq"));
    const FavouritesFixture fixture ({ cafe, "Plain.vyreq" });

    const struct { const char* name; std::string bytes; } cases[] = {
        { "UTF-8", "/Plain.vyreq\r\n/Caf\xc3\xa9.vyreq" },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf/Plain.vyreq\r\n/Caf\xc3\xa9.vyreq" },
        { "Windows-1252, as older editors save it", "/Plain.vyreq\n/Caf\xe9.vyreq\n" },
        { "line ends of every kind and empty lines", "\r\n/Plain.vyreq\r\r\n\n/Caf\xc3\xa9.vyreq\r" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (fixture.favourites.replaceWithData (c.bytes.data(), c.bytes.size()));
        auto list = fixture.scanned();
        juce::StringArray both;
        both.add (cafe);
        both.add ("Plain.vyreq");
        EXPECT_EQ (fixture.starred (*list), both);

        // A click writes the stars it keeps back as UTF-8.
        fixture.clickStar (*list, "Plain.vyreq");
        EXPECT_EQ (fixture.favourites.loadFileAsString(), "/" + cafe);
    }
}

TEST (Favourites, LinesKeepTheirOrderThroughAnyRunOfChanges)
{
    // Against a plain list, through the table's growth from empty and lines taken off and set
    // again; each line added lives in a string that is gone by the next change.
    FavouritesFile::Lines lines;
    std::vector<std::string> expected;
    const auto has = [&expected] (const std::string& line) { return std::find (expected.begin(), expected.end(), line) != expected.end(); };

    std::string text = "\r\n";

    for (int i = 0; i < 500; ++i)
        text += "/P " + std::to_string (i * 7 % 300) + ".vyreq" + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r\r");

    lines.addLinesOf (lines.keep (juce::MemoryBlock (text.data(), text.size())));

    for (int i = 0; i < 500; ++i)
        if (const auto line = "/P " + std::to_string (i * 7 % 300) + ".vyreq"; ! has (line))
            expected.push_back (line);

    std::mt19937 random (57);

    for (int step = 0; step < 6000; ++step)
    {
        const auto line = "/P " + std::to_string (random() % 1200) + ".vyreq";

        if (random() % 2 == 0)
        {
            if (! has (line))
                expected.push_back (line);

            lines.add (line);
        }
        else
        {
            const auto there = has (line);
            expected.erase (std::remove (expected.begin(), expected.end(), line), expected.end());
            ASSERT_EQ (lines.remove (line), there) << line;
        }
    }

    std::string joined;

    for (const auto& line : expected)
        joined += (joined.empty() ? "" : "\r\n") + line;

    EXPECT_EQ (lines.joined(), joined);

    for (int i = 0; i < 1200; ++i)
        EXPECT_EQ (lines.contains ("/P " + std::to_string (i) + ".vyreq"), has ("/P " + std::to_string (i) + ".vyreq")) << i;
}
