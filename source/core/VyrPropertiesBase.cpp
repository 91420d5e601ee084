#include "VyrPropertiesBase.h"

#include "SettingsFileLock.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// Pending changes that bypassed setProperty (the editor writes some keys directly) are saved this
// long after they were made, at the latest.
constexpr int autoSaveIntervalMs = 3000;
constexpr int uniqueNameCandidates = 1000;
} // namespace

VyrPropertiesBase::VyrPropertiesBase()
{
    factoryBankData = BinaryData::FactoryPresets_xml;
    factoryBankDataSize = BinaryData::FactoryPresets_xmlSize;

    settingsOptions.applicationName = productName;
    settingsOptions.filenameSuffix = "xml";
    settingsOptions.folderName = ".mavo";
    settingsOptions.osxLibrarySubFolder = "Application Support";
    settingsOptions.commonToAllUsers = false;
    settingsOptions.ignoreCaseOfKeyNames = true;
    settingsOptions.doNotSave = false;
    // The framework's own delayed save would write this instance's whole copy over keys that other
    // instances saved in the meantime; this class's timer saves pending changes merged instead.
    settingsOptions.millisecondsBeforeSaving = -1;
    settingsOptions.storageFormat = juce::PropertiesFile::storeAsXML;
    settingsOptions.processLock = nullptr;
    applicationProperties.setStorageParameters (settingsOptions);

    {
        auto& file = settings();
        const juce::ScopedLock sl (file.getLock());
        lastSyncedValues = file.getAllProperties();
    }

    // Leaves a hint in the file for users who want their presets somewhere else.
    const auto userPresetsDirectory = getProperty (specialPresetsDirectoryKey, {});

    if (! (userPresetsDirectory.startsWithChar ('/') || userPresetsDirectory.startsWithChar ('~')))
        setProperty (specialPresetsDirectoryKey, specialPresetsDirectoryPlaceholder);

    const juce::File presetsDirectory (getDefaultPresetDirectory());
    presetsDirectoryEmpty = ! (presetsDirectory.isDirectory()
                               && presetsDirectory.getNumberOfChildFiles (juce::File::findDirectories) > 0);

    createFactoryPresets();

    startTimer (autoSaveIntervalMs);
}

VyrPropertiesBase::~VyrPropertiesBase()
{
    stopTimer();

    if (settings().needsToBeSaved())
        saveSettings();

    applicationProperties.closeFiles();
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

    const auto settingsFolder = settings().getFile().getParentDirectory();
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

    for (auto* entry : bank->getChildIterator())
    {
        const auto target = resolveBankEntryPath (presetsDirectory, entry->getStringAttribute ("path", "Not Saved"));

        if (! target.has_value())
            continue;

        target->getParentDirectory().createDirectory();

        // The user's file wins, whatever it holds.
        if (! target->exists())
            entry->writeTo (*target);
    }
}

void VyrPropertiesBase::setProperty (juce::String key, juce::String value)
{
    auto& file = settings();
    const juce::ScopedLock sl (file.getLock());

    file.setValue (key, value);

    if (file.needsToBeSaved())
        saveSettings();
}

juce::String VyrPropertiesBase::getProperty (juce::String key, juce::String defaultValue)
{
    return settings().getValue (key, defaultValue);
}

//==============================================================================
juce::File VyrPropertiesBase::getDefaultPresetFile()
{
    const juce::File presetsDirectory (getDefaultPresetDirectory());

    if (! presetsDirectory.isDirectory())
        return {};

    // Users link shared folders into their presets; a link back up the tree must not hang the
    // processor's construction.
    for (const auto& entry : juce::RangedDirectoryIterator (presetsDirectory, true, "default." + presetExtension,
                                                            juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
        return entry.getFile();

    return {};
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
juce::PropertiesFile& VyrPropertiesBase::settings()
{
    auto* file = applicationProperties.getUserSettings();
    jassert (file != nullptr);
    return *file;
}

void VyrPropertiesBase::saveSettings()
{
    auto& file = settings();
    const juce::ScopedLock sl (file.getLock());
    const SettingsFileLock fileLock (file.getFile());

    // If the lock timed out the merge still runs; the write itself is atomic either way.
    juce::PropertiesFile::Options readOnly (settingsOptions);
    readOnly.doNotSave = true;
    juce::PropertiesFile onDisk (file.getFile(), readOnly);

    auto& current = file.getAllProperties();
    const auto& saved = onDisk.getAllProperties();

    for (int i = 0; i < saved.size(); ++i)
    {
        const auto& key = saved.getAllKeys()[i];
        const auto changedHere = current.containsKey (key)
                              && (! lastSyncedValues.containsKey (key) || lastSyncedValues[key] != current[key]);

        if (! changedHere)
            current.set (key, saved.getAllValues()[i]);
    }

    // save() replaces the file through a temporary sibling and a rename, so readers never see a
    // half-written file.
    if (file.save())
        lastSyncedValues = current;
}

void VyrPropertiesBase::timerCallback()
{
    if (settings().needsToBeSaved())
        saveSettings();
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
