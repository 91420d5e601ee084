#include "VyrPropertiesBase.h"

#include "files/SettingsFileLock.h"
#include "SettingsFileText.h"
#include "files/AtomicFileWriter.h"
#include "files/PendingFiles.h"
#include "files/PresetFolderLister.h"
#include "files/PresetLibrary.h"

#include <BinaryData.h>

#include <cmath>
#include <sys/stat.h>

namespace
{
// Pending changes that bypassed setProperty (the editor writes some keys directly) are saved this
// long after they were made, at the latest.
constexpr int autoSaveIntervalMs = 3000;
constexpr int uniqueNameCandidates = 1000;
/** Off the message thread, a save waits this long for another instance's merge. */
constexpr int settingsLockTimeoutMs = 2000;
/** Pending files an instance shows at its creation, the latest ones: some milliseconds of reading. */
constexpr int maxPendingFilesReadAtStart = 32;
} // namespace

VyrPropertiesBase::VyrPropertiesBase()
{
    factoryBankData = BinaryData::FactoryPresets_xml;
    factoryBankDataSize = BinaryData::FactoryPresets_xmlSize;

    {
        // Our own reader, added in one pass: the framework's decodes Latin-1 values wrongly, drops
        // every entry of a file that does not parse as a whole and looks up every key it adds
        // among all the keys before it.
        const juce::ScopedLock sl (userSettings.getLock());
        auto& values = userSettings.getAllProperties();
        values.addMap (toStdMap (SettingsFileText::read (settingsFile).values));
        lastSyncedValues = values;

        // What instances that closed while the lock was held still owe the file: this instance
        // shows the latest of it at once, and its first save, on the message thread, merges all
        // of it in order. The host's thread reads no more than a few: thousands of pending files
        // must not hold up the creation of an instance.
        if (const auto pending = findPendingFiles(); ! pending.isEmpty())
        {
            for (auto i = std::max (0, pending.size() - maxPendingFilesReadAtStart); i < pending.size(); ++i)
                values.addMap (toStdMap (SettingsFileText::read (pending.getReference (i)).values));

            userSettings.setNeedsToBeSaved (true);
        }
    }

    AtomicFileWriter::removeAbandonedTemporaries (settingsFile.getParentDirectory());

    // Leaves a hint in the file for users who want their presets somewhere else.
    const auto userPresetsDirectory = getProperty (specialPresetsDirectoryKey, {});

    // Only when it changes anything: with pending files shown, any save here would merge them all
    // on the host's thread.
    if (! (userPresetsDirectory.startsWithChar ('/') || userPresetsDirectory.startsWithChar ('~'))
        && userPresetsDirectory != specialPresetsDirectoryPlaceholder)
        setProperty (specialPresetsDirectoryKey, specialPresetsDirectoryPlaceholder);

    const juce::File presetsDirectory (getDefaultPresetDirectory());
    // An install that a full disk or a crash cut short is finished now.
    const auto listed = PresetFolderLister (presetExtension).listFolder (presetsDirectory);
    presetsDirectoryEmpty = (listed.subFolders.isEmpty() && listed.hiddenSubFolders.isEmpty())
                         || getProperty (factoryInstallFolderKey, {}) == presetsDirectory.getFullPathName();

    createFactoryPresets();

    startTimer (autoSaveIntervalMs);
}

VyrPropertiesBase::~VyrPropertiesBase()
{
    stopTimer();

    // The last chance to save under the lock; the message thread waits for it no longer than a
    // favourite star does.
    if (userSettings.needsToBeSaved()
        && saveSettings (juce::MessageManager::existsAndIsCurrentThread() ? SettingsFileLock::messageThreadWaitMs : settingsLockTimeoutMs)
               == SaveOutcome::lockHeldElsewhere)
        leaveChangesPending();
}

//==============================================================================
juce::String VyrPropertiesBase::getDefaultPresetDirectory()
{
    const auto moduleFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const auto besideModule = addPresetSubFolder (juce::File::addTrailingSeparator (moduleFolder.getChildFile (productName).getFullPathName()), {});

    // Existence only: an installation may ship read-only presets beside the module.
    if (juce::File (besideModule).exists())
        return besideModule;

    if (const auto userFolder = parseUserPresetsDirectory (getProperty (specialPresetsDirectoryKey, {})))
        return juce::File::addTrailingSeparator (userFolder->getFullPathName());

    const auto settingsFolder = settingsFile.getParentDirectory();
    const auto inSettingsFolder = addPresetSubFolder (juce::File::addTrailingSeparator (settingsFolder.getChildFile (productName).getFullPathName()), {});

    // A failure surfaces later as preset files that cannot be written; nothing to report here.
    juce::File (inSettingsFolder).createDirectory();
    return inSettingsFolder;
}

void VyrPropertiesBase::createFactoryPresets()
{
    if (factoryBankData == nullptr || factoryBankDataSize <= 0)
        return;

    const juce::File presetsDirectory (getDefaultPresetDirectory());

    if (! presetsDirectoryEmpty)
        return;

    const auto bank = juce::parseXML (juce::String::createStringFromData (factoryBankData, factoryBankDataSize));

    if (bank == nullptr || ! bank->getTagName().equalsIgnoreCase ("programs"))
        return;

    // Marks the install as under way until every entry is in place, so the next start finishes it.
    setProperty (factoryInstallFolderKey, presetsDirectory.getFullPathName());
    auto complete = true;

    for (auto* entry : bank->getChildIterator())
    {
        const auto target = resolveBankEntryPath (presetsDirectory, entry->getStringAttribute ("path", "Not Saved"));

        if (! target.has_value())
            continue;

        // The user's file wins, whatever it holds. The framework's own file writer takes a short
        // write on a full disk for success and leaves a cut preset.
        if (! target->exists())
            complete = target->getParentDirectory().createDirectory().wasOk()
                    && AtomicFileWriter::createWithText (*target, entry->toString()).wasOk()
                    && complete;
    }

    if (complete)
        setProperty (factoryInstallFolderKey, {});
}

void VyrPropertiesBase::setProperty (juce::String key, juce::String value)
{
    const juce::ScopedLock sl (userSettings.getLock());

    userSettings.setValue (key, value);

    if (userSettings.needsToBeSaved())
        saveSettings (lockWaitHere());
}

juce::String VyrPropertiesBase::getProperty (juce::String key, juce::String defaultValue)
{
    return userSettings.getValue (key, defaultValue);
}

//==============================================================================
juce::File VyrPropertiesBase::getDefaultPresetFile()
{
    const juce::File presetsDirectory (getDefaultPresetDirectory());

    if (const auto remembered = getProperty (defaultPresetPathKey, {}); isDefaultPresetIn (remembered, presetsDirectory))
        return juce::File (remembered);

    // Users link shared folders into their presets and unzip packs there: the search takes links
    // without cycles, names that are not UTF-8 and special files, and stops after a few levels, so
    // neither a large library nor a link to "/" holds up the processor's construction.
    const auto found = PresetLibrary::findNearestPreset (presetsDirectory, defaultPresetFileName(), presetExtension);

    // Saved with the next save or by the timer: a host creating an instance must not wait for the
    // settings lock another process may hold.
    if (const auto path = found.getFullPathName(); getProperty (defaultPresetPathKey, {}) != path)
        userSettings.setValue (defaultPresetPathKey, path);

    return found;
}

void VyrPropertiesBase::presetWritten (const juce::File& file)
{
    if (isDefaultPresetIn (file.getFullPathName(), juce::File (getDefaultPresetDirectory()))
        && getProperty (defaultPresetPathKey, {}) != file.getFullPathName())
        setProperty (defaultPresetPathKey, file.getFullPathName());
}

juce::String VyrPropertiesBase::defaultPresetFileName() const
{
    return "default." + presetExtension;
}

bool VyrPropertiesBase::isDefaultPresetIn (const juce::String& path, const juce::File& presetsDirectory) const
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    struct stat status {};

    return file.getFileName() == defaultPresetFileName() && file.isAChildOf (presetsDirectory)
        && ::stat (path.toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}

juce::File VyrPropertiesBase::getUniqueFilename (juce::File file)
{
    if (file.getFullPathName().isEmpty() || ! file.exists())
        return file;

    const auto folder = file.getParentDirectory();
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int counter = 0; counter < uniqueNameCandidates; ++counter)
    {
        const auto candidate = folder.getChildFile (stem + "_" + juce::String (counter).paddedLeft ('0', 3) + extension);

        if (! candidate.exists())
            return candidate;
    }

    // Callers copy or rename onto the result, so it must be free even when all numbers are taken.
    return file.getNonexistentSibling (false);
}

void VyrPropertiesBase::setScale (float scale)
{
    jassert (std::isfinite (scale));
    const auto limited = std::isfinite (scale) ? juce::jlimit (0.1f, 6.0f, scale) : defaultScale;
    setProperty (scaleKey, juce::var ((double) limited).toString());
}

juce::String VyrPropertiesBase::addPresetSubFolder (juce::String path, const juce::String&)
{
    return path + "presets" + juce::File::getSeparatorString();
}

//==============================================================================
juce::PropertiesFile::Options VyrPropertiesBase::makeSettingsOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = "xml";
    options.folderName = ".mavo";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    // The framework never reads or writes the file itself (the properties have no file): this
    // class saves pending changes merged into what is on disk (saveSettings), on its own timer.
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1; // nor does it start a save timer on every change
    return options;
}

int VyrPropertiesBase::lockWaitHere()
{
    // Another process may hold the lock for long: the message thread never waits for it.
    return juce::MessageManager::existsAndIsCurrentThread() ? 0 : settingsLockTimeoutMs;
}

VyrPropertiesBase::SaveOutcome VyrPropertiesBase::saveSettings (int lockTimeoutMs)
{
    const juce::ScopedLock sl (userSettings.getLock());
    const SettingsFileLock fileLock (settingsFile, lockTimeoutMs);

    // Still pending: the timer tries again.
    if (! fileLock.isLocked())
        return fileLock.isHeldElsewhere() ? SaveOutcome::lockHeldElsewhere : SaveOutcome::refused;

    auto onDisk = SettingsFileText::read (settingsFile);

    // A pipe or device the user put there is theirs; whatever the user may still recover from a
    // damaged file is kept beside it, and if it cannot be moved, nothing is written over it.
    if (onDisk.special || (onDisk.damaged && ! SettingsFileText::moveAside (settingsFile)))
        return SaveOutcome::refused;

    const auto pending = findPendingFiles();

    for (const auto& file : pending)
        for (const auto& [key, value] : SettingsFileText::read (file).values)
            onDisk.values.insert_or_assign (key, value);

    auto& current = userSettings.getAllProperties();
    const auto here = toValues (current), lastSynced = toValues (lastSyncedValues);

    // Keys other instances saved meanwhile, unless this instance changed them since.
    for (auto it = onDisk.values.begin(); it != onDisk.values.end();)
    {
        const auto own = here.find (it->first);
        const auto synced = lastSynced.find (it->first);
        const auto changedHere = own != here.end() && (synced == lastSynced.end() || synced->second != own->second);
        it = changedHere ? onDisk.values.erase (it) : std::next (it);
    }

    current.addMap (toStdMap (onDisk.values));

    // Replaced through a temporary sibling and a rename, so readers never see a half-written file;
    // a read-only file is left as the user made it.
    if (AtomicFileWriter::replaceWithText (settingsFile, SettingsFileText::write (current)).failed())
        return SaveOutcome::refused;

    userSettings.setNeedsToBeSaved (false);
    lastSyncedValues = current;

    for (const auto& file : pending)
        file.deleteFile();

    return SaveOutcome::saved;
}

juce::StringPairArray VyrPropertiesBase::unsavedChanges()
{
    const juce::ScopedLock sl (userSettings.getLock());
    const auto& current = userSettings.getAllProperties();
    const auto lastSynced = toValues (lastSyncedValues);

    juce::StringPairArray changes (true);

    for (int i = 0; i < current.size(); ++i)
        if (const auto synced = lastSynced.find (current.getAllKeys()[i]);
            synced == lastSynced.end() || synced->second != current.getAllValues()[i])
            changes.set (current.getAllKeys()[i], current.getAllValues()[i]);

    return changes;
}

void VyrPropertiesBase::leaveChangesPending()
{
    const auto changes = unsavedChanges();

    if (changes.size() == 0)
        return;

    // A name of its own, so it needs no lock; it appears whole or not at all.
    for (int attempt = 0; attempt < 10; ++attempt)
        if (AtomicFileWriter::createWithText (PendingFiles::makeName (settingsFile), SettingsFileText::write (changes)).wasOk())
            return;
}

juce::Array<juce::File> VyrPropertiesBase::findPendingFiles() const
{
    return PendingFiles::findInOrder (settingsFile);
}

void VyrPropertiesBase::timerCallback()
{
    if (userSettings.needsToBeSaved())
        saveSettings (lockWaitHere());
}

SettingsFileText::Values VyrPropertiesBase::toValues (const juce::StringPairArray& values)
{
    SettingsFileText::Values result;

    for (int i = 0; i < values.size(); ++i)
        result.emplace (values.getAllKeys()[i], values.getAllValues()[i]);

    return result;
}

std::map<juce::String, juce::String> VyrPropertiesBase::toStdMap (const SettingsFileText::Values& values)
{
    return { values.begin(), values.end() };
}

std::optional<juce::File> VyrPropertiesBase::parseUserPresetsDirectory (const juce::String& value)
{
    if (! (value.startsWithChar ('/') || value.startsWithChar ('~')))
        return {};

    // juce::File expands "~" and "~user"; a "~name" of an unknown user stays relative and must not
    // be resolved against the host's working directory.
    const juce::File folder (value);

    if (! folder.getFullPathName().startsWithChar ('/') || ! folder.isDirectory() || ! folder.hasWriteAccess())
        return {};

    return folder;
}

std::optional<juce::File> VyrPropertiesBase::resolveBankEntryPath (const juce::File& presetsDirectory,
                                                                   const juce::String& relativePath)
{
    if (relativePath.isEmpty() || juce::File::isAbsolutePath (relativePath))
        return {};

    juce::StringArray parts;
    parts.addTokens (relativePath, "/\\", {});

    if (parts.contains (".."))
        return {};

    // As an absolute path, so that a trailing separator is dropped.
    const juce::File target (juce::File::addTrailingSeparator (presetsDirectory.getFullPathName()) + relativePath);

    if (! target.isAChildOf (presetsDirectory))
        return {};

    return target;
}
