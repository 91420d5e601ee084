#include "VyrPresetListBox.h"

#include "files/AtomicFileWriter.h"
#include "PresetDataSorter.h"
#include "files/DocumentText.h"
#include "files/SettingsFileLock.h"
#include "core/VyrEqConstants.h"
#include "core/VyrStateDocument.h"

#include <BinaryData.h>

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <vector>

namespace
{
/** Names a scan may add to the framework's pool before it is collected: a pass over that many
    pooled names stays in the microseconds. */
constexpr size_t namesBetweenPoolCollections = 4096;

/** The attributes of the document below root, each of which names a pooled string. */
size_t countAttributes (const juce::XmlElement& root)
{
    size_t count = 0;
    std::vector<const juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        count += (size_t) element->getNumAttributes();

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return count;
}

const juce::Colour favouriteStarColour { 0xff0ba9e3 };
const juce::Colour plainStarColour { 0xff565656 };

/** How often stars pending behind another process's lock are tried again. */
constexpr int pendingFavouritesRetryMs = 1000;

std::unique_ptr<juce::Drawable> makeStar (juce::Colour colour)
{
    auto star = juce::Drawable::createFromImageData (BinaryData::star_filled_24dp_svg, BinaryData::star_filled_24dp_svgSize);

    if (star != nullptr)
        star->replaceColour (juce::Colours::black, colour);

    return star;
}
} // namespace

//==============================================================================
/** Reads every listed file into the staging arrays, then triggers the hand-over. */
class VyrPresetListBox::ScanThread final : public juce::Thread
{
public:
    /** With a library, its files are those of a listing walked afresh; otherwise f. */
    ScanThread (VyrPresetListBox& o, const juce::Array<juce::File>& f, FavouritesFile::Stars s, std::shared_ptr<PresetLibrary> l)
        : juce::Thread ("Preset scan"), owner (o), files (f), stars (std::move (s)), library (std::move (l))
    {
    }

    void run() override
    {
        owner.cancelPendingUpdate();

        // The walk happens here (or on the library's thread), never on the message thread.
        if (library != nullptr)
        {
            const auto listing = library->getNewListing ([this] { return threadShouldExit(); });

            if (listing == nullptr)
                return;

            files = listing->files;
            owner.stagingSkippedNames = listing->skippedNames;
        }

        for (int i = 0; i < files.size(); ++i)
        {
            // Closing the plug-in or starting a new scan must not wait for the rest of a large folder.
            if (threadShouldExit())
                return;

            auto record = owner.makeRecord (files.getReference (i), i);
            record.isFavorite = stars.isStarred (record);
            owner.stagingAll.add (record);
            owner.stagingVisible.add (record);
        }

        if (! threadShouldExit())
            owner.triggerAsyncUpdate();
    }

private:
    VyrPresetListBox& owner;
    juce::Array<juce::File> files;
    const FavouritesFile::Stars stars;
    const std::shared_ptr<PresetLibrary> library;
};

//==============================================================================
/** The star of one row: it draws the row's star and toggles the favourite on a click, which the
    row beneath never sees. */
class VyrPresetListBox::StarCell final : public juce::Component
{
public:
    explicit StarCell (VyrPresetListBox& o) : owner (o) { setComponentID ("favouriteStar"); }

    void setRow (int newRow)
    {
        row = newRow;
        repaint();
    }

    void paint (juce::Graphics& g) override { owner.drawStar (g, row, getWidth(), getHeight()); }

    void mouseDown (const juce::MouseEvent& e) override { owner.cellClicked (row, favouriteColumn, e); }

private:
    VyrPresetListBox& owner;
    int row = -1;
};

//==============================================================================
void VyrPresetListBox::loadXmlData (const juce::XmlElement* root, PresetData& record)
{
    if (root == nullptr)
        return;

    if (root->hasAttribute ("author"))
        record.author = root->getStringAttribute ("author");

    if (const auto soundbank = root->getStringAttribute ("soundbank"); soundbank.isNotEmpty())
    {
        record.soundbank = soundbank;
        record.bankSortKey = soundbank;
    }

    if (root->hasAttribute ("tags"))
    {
        record.tags = readTags (root->getStringAttribute ("tags"));
    }

    if (root->hasAttribute ("description"))
        record.description = root->getStringAttribute ("description");

    record.keepWithinLimits();
}

juce::StringArray VyrPresetListBox::readTags (const juce::String& text)
{
    juce::StringArray tags;

    if (text.isEmpty())
        return tags;

    // One pass that stops at the limits, however long the text: no quote characters, and repeated
    // spaces deliberately give empty tags.
    for (auto start = text.getCharPointer(); tags.size() < maxTagsPerPreset;)
    {
        auto end = start;
        int length = 0;

        for (; ! end.isEmpty() && *end != ' '; ++end)
            ++length;

        tags.add (juce::String (start, (size_t) juce::jmin (length, maxTagLength)));

        if (end.isEmpty())
            break;

        start = end + 1;
    }

    return tags;
}

void VyrPresetListBox::loadXmlData (PresetData& record)
{
    const juce::File file (record.filePath);

    if (! juce::File::isAbsolutePath (record.filePath) || ! file.existsAsFile())
        return;

    // The guarded reader: one damaged file in the presets folder must not stall or crash the scan.
    const auto root = VyrStateDocument::parseFile (file);

    if (root == nullptr)
        return;

    loadXmlData (root.get(), record);

    // The document's attribute names went into the framework's process-wide pool of names, which
    // keeps them until it is next collected, every half minute: a library of presets with names
    // of their own would grow it by thousands of names per second, and each new name costs a
    // pass over all of them. Names that only read documents held go every few thousand names.
    static std::atomic<size_t> namesSinceCollection { 0 };

    if ((namesSinceCollection += countAttributes (*root)) > namesBetweenPoolCollections)
    {
        namesSinceCollection = 0;
        juce::StringPool::getGlobalPool().garbageCollect();
    }
}

//==============================================================================
//==============================================================================
VyrPresetListBox::VyrPresetListBox (float scale, const juce::String& presetsDirectory)
    : rootFolder (presetsDirectory),
      cellFont (juce::Font (14.0f).withStyle (juce::Font::plain).withPointHeight (19.0f * scale)),
      tableScale (scale),
      favouriteStar (makeStar (favouriteStarColour)),
      plainStar (makeStar (plainStarColour))
{
    table.setModel (this);
    table.setMultipleSelectionEnabled (true);
    table.setOutlineThickness (0);
    scaleTable();
    addAndMakeVisible (table);
    table.getViewport()->setScrollBarsShown (true, true);
}

VyrPresetListBox::~VyrPresetListBox()
{
    stopScan();
    stopTimer();

    // The last chance for stars still pending behind another process's lock; after it they wait
    // in a file of their own for the next catalogue.
    favourites.writePendingChanges (SettingsFileLock::messageThreadWaitMs);
    favourites.leavePendingChanges();
}

//==============================================================================
void VyrPresetListBox::stopScan()
{
    // Asked, never killed: the thread checks between files, and every file read is bounded (regular
    // files only, never blocking, never more than a document), so the wait is short.
    if (scanThread != nullptr)
    {
        scanThread->signalThreadShouldExit();
        scanThread->waitForThreadToExit (-1);
        scanThread.reset();
    }

    cancelPendingUpdate();
}

bool VyrPresetListBox::isScanRunning() const
{
    return scanThread != nullptr && scanThread->isThreadRunning();
}

void VyrPresetListBox::clearCatalogue()
{
    stopScan();
    allPresets.clear();
    visiblePresets.clear();
    selectedSoundbanks.clear();
    selectedTags.clear();
    stagingAll.clear();
    stagingVisible.clear();
    stagingSkippedNames.clear();
    skippedNames.clear();
    table.deselectAllRows();
    table.updateContent();
    resized();
}

void VyrPresetListBox::loadList (const juce::Array<juce::File>& files)
{
    startScan (files, nullptr);
}

void VyrPresetListBox::loadLibrary (std::shared_ptr<PresetLibrary> library)
{
    startScan ({}, std::move (library));
}

void VyrPresetListBox::startScan (const juce::Array<juce::File>& files, std::shared_ptr<PresetLibrary> library)
{
    // Two jobs must never write the staging arrays at once.
    stopScan();
    stagingAll.clear();
    stagingVisible.clear();
    stagingSkippedNames.clear();
    auto reading = favourites.read();

    if (reading.problem.failed() && onFavouritesProblem != nullptr)
        onFavouritesProblem (reading.problem);

    scanThread = std::make_unique<ScanThread> (*this, files, std::move (reading.stars), std::move (library));
    scanThread->startThread();
}

void VyrPresetListBox::handleAsyncUpdate()
{
    // Taken over, not copied: a large catalogue would cost the message thread a copy of every record.
    allPresets.swapWith (stagingAll);
    visiblePresets.swapWith (stagingVisible);
    skippedNames.swapWith (stagingSkippedNames);
    stagingAll.clear();
    stagingVisible.clear();
    stagingSkippedNames.clear();
    scanFinished = true;
    table.updateContent();
    repaint();
}

PresetData VyrPresetListBox::makeRecord (const juce::File& file, int loadIndex) const
{
    const auto folder = getRelativePresetPath (file);
    const auto parts = juce::StringArray::fromTokens (folder, "/", "");
    const auto n = parts.size();

    PresetData record;
    record.loadIndex = loadIndex;
    record.filePath = file.getFullPathName();
    record.relativeFolder = folder;
    record.presetName = file.getFileNameWithoutExtension();

    if (n == 1 || n == 2)
    {
        record.soundbank = parts[0];
        record.bankSortKey = parts[0];
    }
    else if (n >= 3)
    {
        juce::StringArray outer (parts);
        outer.removeRange (n - 1, 1);
        record.soundbank = outer.joinIntoString (" ");
        record.bankSortKey = parts[n - 2];
    }

    // "." is the presets directory itself, which names no soundbank.
    if (record.soundbank == ".")
        record.soundbank = {};

    if (record.bankSortKey == ".")
        record.bankSortKey = {};

    record.tags.add (n >= 2 ? parts[n - 1] : juce::String());
    loadXmlData (record);
    return record;
}

juce::String VyrPresetListBox::getRelativePresetPath (const juce::File& file) const
{
    return file.getParentDirectory().getRelativePathFrom (juce::File (rootFolder)).replaceCharacter ('\\', '/');
}

juce::Result VyrPresetListBox::setFavourite (const PresetData& record, bool favourite)
{
    // A click behind a star that is already waiting does not wait again.
    const auto lockTimeoutMs = favourites.hasPendingChanges() ? 0 : SettingsFileLock::messageThreadWaitMs;
    favourites.setStar (record, favourite);
    keepStarsSharingKey (record.getUniqueString(), record.loadIndex);
    return writeFavourites (lockTimeoutMs);
}

juce::Result VyrPresetListBox::moveFavourite (const PresetData& before, const PresetData& after)
{
    const auto lockTimeoutMs = favourites.hasPendingChanges() ? 0 : SettingsFileLock::messageThreadWaitMs;
    favourites.moveStar (before, after);
    keepStarsSharingKey (before.getUniqueString(), before.loadIndex);
    return writeFavourites (lockTimeoutMs);
}

juce::Result VyrPresetListBox::writePendingFavourites()
{
    return writeFavourites (0);
}

juce::Result VyrPresetListBox::writeFavourites (int lockTimeoutMs)
{
    const auto result = favourites.writePendingChanges (lockTimeoutMs);

    if (favourites.hasPendingChanges())
        startTimer (pendingFavouritesRetryMs);
    else
        stopTimer();

    if (result.failed())
    {
        showStars (favourites.read().stars);

        if (onFavouritesProblem != nullptr)
            onFavouritesProblem (result);
    }

    return result;
}

void VyrPresetListBox::keepStarsSharingKey (const juce::String& key, int exceptLoadIndex)
{
    for (const auto& record : allPresets)
        if (record.isFavorite && record.loadIndex != exceptLoadIndex && record.getUniqueString() == key)
            favourites.setStar (record, true);
}

void VyrPresetListBox::showStars (const FavouritesFile::Stars& stars)
{
    for (auto* records : { &allPresets, &visiblePresets })
        for (auto& record : *records)
            record.isFavorite = stars.isStarred (record);

    repaint();
}

void VyrPresetListBox::timerCallback()
{
    writePendingFavourites();
}

//==============================================================================
void VyrPresetListBox::searchFor (const juce::String& text)
{
    table.deselectAllRows();
    visiblePresets.clear();

    const auto matchesAny = [] (const juce::StringArray& wanted, const juce::String& value)
    {
        return std::any_of (wanted.begin(), wanted.end(), [&value] (const juce::String& w) { return w.equalsIgnoreCase (value); });
    };

    for (const auto& record : allPresets)
    {
        if (showFavouritesOnly && ! record.isFavorite)
            continue;

        if (! selectedSoundbanks.isEmpty() && ! matchesAny (selectedSoundbanks, record.soundbank))
            continue;

        if (! selectedTags.isEmpty()
            && std::none_of (record.tags.begin(), record.tags.end(), [&] (const juce::String& tag) { return matchesAny (selectedTags, tag); }))
            continue;

        if (text.isNotEmpty() && ! record.presetName.containsIgnoreCase (text))
            continue;

        visiblePresets.add (record);
    }

    table.updateContent();
    repaint();
}

void VyrPresetListBox::getBanks (juce::StringArray& names, juce::StringArray& sortKeys) const
{
    std::vector<BankDescription> banks;
    std::unordered_set<juce::String> seen;

    for (const auto& record : allPresets)
        if (record.soundbank.length() >= 2 && seen.insert (record.soundbank.toLowerCase()).second)
            banks.push_back ({ record.soundbank, record.bankSortKey });

    std::sort (banks.begin(), banks.end(), [] (const BankDescription& a, const BankDescription& b)
               { return a.sortKey.compareIgnoreCase (b.sortKey) < 0; });

    for (const auto& bank : banks)
    {
        names.add (bank.name);
        sortKeys.add (bank.sortKey);
    }
}

juce::StringArray VyrPresetListBox::getTags() const
{
    juce::StringArray tags;
    std::unordered_set<juce::String> seen;

    for (const auto& record : allPresets)
        for (const auto& tag : record.tags)
            if (tag.length() >= 2 && seen.insert (tag.toLowerCase()).second)
                tags.add (tag);

    tags.sort (true);
    return tags;
}

std::optional<PresetData> VyrPresetListBox::getSelectedPreset() const
{
    const auto row = table.getLastRowSelected();

    if (! table.isRowSelected (row) || ! juce::isPositiveAndBelow (row, visiblePresets.size()))
        return std::nullopt;

    return visiblePresets.getReference (row);
}

void VyrPresetListBox::selectRowOfFile (const juce::String& path)
{
    for (int row = 0; path.isNotEmpty() && row < visiblePresets.size(); ++row)
    {
        if (visiblePresets.getReference (row).filePath == path)
        {
            table.selectRow (row);
            return;
        }
    }

    table.deselectAllRows();
}

//==============================================================================
void VyrPresetListBox::setScale (float scale)
{
    tableScale = scale;
    cellFont = cellFont.withPointHeight (19.0f * tableScale);
    scaleTable();
    resized();
}

void VyrPresetListBox::scaleTable()
{
    const auto s = tableScale;
    const auto rowHeight = std::max (1, (int) (32.0f * s));
    table.setRowHeight (rowHeight);
    table.getViewport()->setSingleStepSizes (20, rowHeight);
    table.updateContent();

    auto& header = table.getHeader();
    header.removeAllColumns();
    const auto flags = juce::TableHeaderComponent::defaultFlags;
    header.addColumn (" ", favouriteColumn, (int) (40 * s), (int) (40 * s), (int) (70 * s), flags);
    header.addColumn ("NAME", nameColumn, (int) (400 * s), (int) (100 * s), (int) (1000 * s), flags);
    header.addColumn ("TAGS", tagsColumn, (int) (120 * s), (int) (120 * s), (int) (500 * s), flags);
    header.addColumn ("SOUNDBANK", soundbankColumn, (int) (200 * s), (int) (50 * s), (int) (800 * s), flags);

    table.getViewport()->setScrollBarThickness ((int) (20 * s));
    table.setHeaderHeight ((int) (50 * s));
    table.resized();
}

void VyrPresetListBox::resized()
{
    table.setBounds (getLocalBounds());

    // The columns share the width beside the vertical scroll bar, so that the soundbank column
    // ends where the table does; only below their minimum widths does the table scroll sideways.
    const auto s = tableScale;
    const auto c = (int) (40 * s);
    const auto a = getWidth() - table.getViewport()->getScrollBarThickness();
    auto& header = table.getHeader();
    header.setColumnWidth (favouriteColumn, c);
    header.setColumnWidth (nameColumn, a / 2 - c);
    header.setColumnWidth (tagsColumn, a / 5);
    header.setColumnWidth (soundbankColumn, a - header.getColumnWidth (favouriteColumn) - header.getColumnWidth (nameColumn)
                                                - header.getColumnWidth (tagsColumn));
}

int VyrPresetListBox::getNumRows()
{
    return visiblePresets.size();
}

void VyrPresetListBox::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    g.fillAll (rowIsSelected ? juce::Colour (0xff3b3f40) : (rowNumber % 2 == 0 ? juce::Colour (0xff1f1f1f) : juce::Colour (0xff1a1a1a)));
}

void VyrPresetListBox::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (rowNumber, visiblePresets.size()))
        return;

    g.setColour (getLookAndFeel().findColour (juce::Label::textColourId));
    g.setFont (cellFont);
    const auto record = visiblePresets[rowNumber];
    juce::String text;

    if (columnId == nameColumn)
        text = record.presetName;
    else if (columnId == tagsColumn)
        text = record.tags.joinIntoString (" ");
    else if (columnId == soundbankColumn)
        text = record.bankSortKey;
    else
        return;

    // The text starts 20 pixels in; its box ends with the cell, so a cut text shows its ellipsis.
    g.drawText (text, 20, 0, width - 24, height, juce::Justification::centredLeft, true);
}

juce::Component* VyrPresetListBox::refreshComponentForCell (int rowNumber, int columnId, bool, juce::Component* existing)
{
    if (columnId != favouriteColumn)
    {
        delete existing;
        return nullptr;
    }

    auto* cell = dynamic_cast<StarCell*> (existing);

    if (cell == nullptr)
    {
        delete existing;
        cell = new StarCell (*this);
    }

    cell->setRow (rowNumber);
    return cell;
}

void VyrPresetListBox::drawStar (juce::Graphics& g, int rowNumber, int width, int height) const
{
    if (! juce::isPositiveAndBelow (rowNumber, visiblePresets.size()))
        return;

    const auto favourite = visiblePresets.getReference (rowNumber).isFavorite;

    if (auto* star = favourite ? favouriteStar.get() : plainStar.get())
        star->drawWithin (g, juce::Rectangle<float> (5.0f, 0.0f, (float) (width - 4), (float) height),
                          juce::RectanglePlacement::xLeft, favourite ? 1.0f : 0.8f);
}

void VyrPresetListBox::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    if (columnId != favouriteColumn || ! juce::isPositiveAndBelow (rowNumber, visiblePresets.size()))
        return;

    auto& record = visiblePresets.getReference (rowNumber);
    record.isFavorite = ! record.isFavorite;

    for (auto& entry : allPresets)
    {
        if (entry.loadIndex == record.loadIndex)
        {
            entry.isFavorite = record.isFavorite;
            break;
        }
    }

    // A refusal shows the stars the file holds again and tells the browser.
    setFavourite (record, record.isFavorite);
    repaint();
}

void VyrPresetListBox::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
    rowDoubleClicked = true;
    sendChangeMessage();
}

void VyrPresetListBox::selectedRowsChanged (int)
{
    sendChangeMessage();
}

void VyrPresetListBox::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    std::sort (visiblePresets.begin(), visiblePresets.end(), PresetDataSorter { newSortColumnId, isForwards ? 1 : -1 });
    table.updateContent();
    repaint();
}
