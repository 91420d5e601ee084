#pragma once

#include "FavouritesFile.h"
#include "PresetData.h"
#include "files/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/** The preset catalogue and the browser's preset table.

    The catalogue is every preset file below the presets directory with its metadata, scanned by
    one thread of its own and handed to the message thread through the async update. The
    table shows the filtered records (visiblePresets) in four sortable columns with a clickable
    favourite star; selection and double-click are reported as change messages.

    Threads: the scan thread writes only the staging arrays; everything else runs on the message
    thread.
*/
class VyrPresetListBox : public juce::Component,
                         public juce::TableListBoxModel,
                         public juce::ChangeBroadcaster,
                         public juce::AsyncUpdater,
                         private juce::Timer
{
public:
    /** A soundbank as its chip shows it: the name filters, the sort key orders and is drawn. */
    struct BankDescription
    {
        juce::String name;
        juce::String sortKey;
    };

    /** scale: the browser's zoom; presetsDirectory: the folder that is scanned. */
    VyrPresetListBox (float scale, const juce::String& presetsDirectory);
    /** Stops a running scan first (asked, and waited for), then releases the arrays it wrote. */
    ~VyrPresetListBox() override;

    //==============================================================================
    /** A preset's tags attribute as tags: split at each space (repeated spaces give empty tags),
        at most maxTagsPerPreset of them, each cut to maxTagLength characters. */
    [[nodiscard]] static juce::StringArray readTags (const juce::String& text);

    /** More tags than anyone files a preset under; the rest of a longer list is left out. */
    static constexpr int maxTagsPerPreset = 64;
    /** Characters kept of a tag; a tag chip shows about twenty. */
    static constexpr int maxTagLength = 64;

    /** Applies the root's metadata attributes to the record; absent attributes leave their field as it was.
        Tags as readTags gives them; every text cut to what a preset keeps (PresetData::keepWithinLimits). */
    static void loadXmlData (const juce::XmlElement* root, PresetData& record);

    /** Reads the record's file and applies its metadata; a missing or unparsable file changes nothing. */
    static void loadXmlData (PresetData& record);

    //==============================================================================
    /** Empties the catalogue, the filters and the staging arrays, stopping a scan that still runs. */
    void clearCatalogue();

    /** Reads the favourite keys and queues the scan of files (already sorted); a scan that still
        runs is stopped first. The result arrives through handleAsyncUpdate. */
    void loadList (const juce::Array<juce::File>& files);

    /** Queues the scan of every preset of library, walked afresh off the message thread; otherwise
        as loadList. The names the walk left out arrive in skippedNames. */
    void loadLibrary (std::shared_ptr<PresetLibrary> library);

    /** True while a scan runs. */
    [[nodiscard]] bool isScanRunning() const;

    /** Takes over a finished scan and sets scanFinished. Message thread. */
    void handleAsyncUpdate() override;

    /** The file's folder relative to the presets directory with "/" separators; "." directly in it. */
    [[nodiscard]] juce::String getRelativePresetPath (const juce::File& file) const;

    /** Stars (or unstars) record's file in "favorite.txt" (FavouritesFile), keeping the stars of
        other files its older key line also starred. While another process holds the file's lock
        the star waits (at most SettingsFileLock::messageThreadWaitMs, and not at all behind an
        earlier pending star) and is written later. A refusal shows the stars the file holds. */
    juce::Result setFavourite (const PresetData& record, bool favourite);

    /** A renamed file, or one whose soundbank or first tag changed, keeps its star. */
    juce::Result moveFavourite (const PresetData& before, const PresetData& after);

    /** Writes the stars still pending behind another process's lock; the list's timer retries. */
    juce::Result writePendingFavourites();

    /** Told of a favourites file that a scan could not read whole and of every star that cannot
        be saved; the browser shows the message. */
    std::function<void (const juce::Result&)> onFavouritesProblem;

    /** Rebuilds visiblePresets from allPresets with the favourites, soundbank, tag and name filters. */
    void searchFor (const juce::String& text);

    /** Soundbank names of at least two characters, each once (ignoring case, first form wins),
        with their sort keys, ordered by sort key ignoring case. */
    void getBanks (juce::StringArray& names, juce::StringArray& sortKeys) const;

    /** Tags of at least two characters, each once (ignoring case, first form wins), sorted ignoring case. */
    [[nodiscard]] juce::StringArray getTags() const;

    /** The record of the table's last selected row while that row is still selected. */
    [[nodiscard]] std::optional<PresetData> getSelectedPreset() const;

    /** Selects the first row whose file path equals path exactly, alone, and scrolls it into view;
        without such a row (or for an empty path) no row stays selected: what is loaded is no
        listed file. */
    void selectRowOfFile (const juce::String& path);

    //==============================================================================
    /** Takes the browser's zoom: cell font, header and sizes. */
    void setScale (float scale);
    /** Rebuilds the header columns and the row, header and scroll-bar sizes for tableScale. */
    void scaleTable();

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    /** The star column gets a component of its own, which takes the clicks on it away from the row,
        so that a star click never selects (and so loads) the preset. */
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected, juce::Component* existing) override;
    /** The star column toggles the favourite and saves it (setFavourite); other columns only select. */
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void resized() override;

    //==============================================================================
    /** Column ids; the table sorts by them (PresetDataSorter). */
    enum ColumnIds
    {
        favouriteColumn = 1,
        nameColumn,
        tagsColumn,
        soundbankColumn
    };

    juce::Array<PresetData> allPresets;
    juce::Array<PresetData> visiblePresets;
    /** Written only by the scan thread; read only by handleAsyncUpdate, which the thread triggers last. */
    juce::Array<PresetData> stagingAll, stagingVisible;
    /** Names the last scan's walk left out because they are not UTF-8; staged like the records. */
    juce::StringArray skippedNames, stagingSkippedNames;
    juce::StringArray selectedSoundbanks;
    juce::StringArray selectedTags;
    const juce::String rootFolder;
    const juce::String favouritesFileName { "favorite.txt" };
    FavouritesFile favourites { juce::File (rootFolder), favouritesFileName };
    /** Declared after the arrays it writes; the destructor stops it before anything else. */
    std::unique_ptr<juce::Thread> scanThread;
    /** A scan result was taken over and not yet picked up by the browser. */
    bool scanFinished = false;
    bool showFavouritesOnly = false;

    juce::TableListBox table;
    juce::Font cellFont;
    /** A row was double-clicked since the browser last looked. */
    bool rowDoubleClicked = false;
    float tableScale;
    std::unique_ptr<juce::Drawable> favouriteStar;
    std::unique_ptr<juce::Drawable> plainStar;

private:
    class ScanThread;
    class StarCell;

    /** The row's star, full or plain, left-aligned in a cell of that size. */
    void drawStar (juce::Graphics&, int rowNumber, int width, int height) const;

    /** Queues the scan of files, or of a new listing of library when it is given. */
    void startScan (const juce::Array<juce::File>& files, std::shared_ptr<PresetLibrary> library);
    /** Asks the running scan to stop, waits until it has (it checks between files) and drops its update. */
    void stopScan();
    /** Writes the pending star changes; retries on the timer while they stay pending; after a
        refusal shows the stars the file holds and tells onFavouritesProblem. */
    juce::Result writeFavourites (int lockTimeoutMs);
    /** Other favourites whose older key line is key keep their star as path lines. */
    void keepStarsSharingKey (const juce::String& key, int exceptLoadIndex);
    void showStars (const FavouritesFile::Stars& stars);
    void timerCallback() override;
    /** A record with the folder defaults of its file, then the file's own metadata. */
    [[nodiscard]] PresetData makeRecord (const juce::File& file, int loadIndex) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrPresetListBox)
};
