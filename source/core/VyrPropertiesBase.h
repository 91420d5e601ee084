#pragma once

#include "SettingsFileText.h"
#include "VyrEqConstants.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <map>
#include <optional>

/** The per-user settings file (~/.mavo/VYR-EQ.xml), the presets directory, the factory-preset
    installation, unique preset file names and the UI scale.

    Every processor instance owns one; all instances of all three modules share the settings file
    and the presets directory. Each keeps its own in-memory copy of the settings; a save re-reads
    the file under an exclusive lock, keeps the keys other instances wrote meanwhile, and replaces
    the file atomically. Nothing writes the file without that lock. On the message thread a save
    never waits for it: while another process holds it, the changes stay pending for the next
    attempt. An instance that closes while the lock stays held leaves its changes in a pending file
    beside the settings file ("VYR-EQ.xml.pending-...", PendingFiles), which the next save merges,
    in the order the changes were made, and removes; the next instance shows the latest of them at
    once. A pending file that is a link is never read or removed. A settings file that cannot be read as a whole keeps every
    entry that can, and is moved aside (dated) before anything is written over it; a read-only
    settings file, and one that is (or links to) a pipe, device or socket, is never replaced.

    Construction runs on the host thread that creates the processor; everything else on the
    message thread.
*/
class VyrPropertiesBase : private juce::Timer
{
public:
    /** Opens the settings, writes the user-presets-directory placeholder, decides whether the
        presets directory is empty and, if so, installs the factory presets. */
    VyrPropertiesBase();
    /** Writes pending changes, merged. */
    ~VyrPropertiesBase() override;

    //==============================================================================
    /** The presets directory, always ending with the path separator: a "VYR-EQ/presets" folder
        beside the module if anything exists there, else a valid "specialPresetsDirectory", else
        "VYR-EQ/presets" in the settings folder (created when missing). */
    [[nodiscard]] virtual juce::String getDefaultPresetDirectory();

    /** Writes every entry of the embedded factory bank as a preset file below the presets
        directory, but only when that directory was found without any sub-folder or an earlier
        install there did not complete. Existing files are never overwritten; entries whose path
        leaves the presets directory are skipped. */
    virtual void createFactoryPresets();

    /** Stores a value; when that changed anything, saves the settings file at once (or, on the
        message thread while another process holds the lock, at the next attempt). */
    virtual void setProperty (juce::String key, juce::String value);

    /** The stored value of key, or defaultValue when the key is missing. */
    [[nodiscard]] virtual juce::String getProperty (juce::String key, juce::String defaultValue);

    //==============================================================================
    /** The default preset, a regular file named exactly "default.vyreq" below the presets directory,
        or juce::File() when there is none: the one last saved through the plug-in (remembered
        under defaultPresetPathKey) while it is still there; otherwise the nearest one that
        PresetLibrary::findNearestPreset finds within a few folder levels (or in this process's
        listing of the library), which is then remembered. Never walks a whole library. */
    [[nodiscard]] juce::File getDefaultPresetFile();

    /** A preset file was just saved or renamed to: a default preset is remembered as such. */
    void presetWritten (const juce::File& file);

    /** file itself when nothing exists there; otherwise the first free name of the form
        <name>_000<ext>, <name>_001<ext> ... <name>_999<ext>; never an existing file. */
    [[nodiscard]] static juce::File getUniqueFilename (juce::File file);

    /** Stores the UI scale under "scale", limited to 0.1 .. 6.0, and saves at once. */
    void setScale (float scale);

    /** path + "presets" + separator; the second argument is not used. */
    [[nodiscard]] static juce::String addPresetSubFolder (juce::String path, const juce::String& unused);

    //==============================================================================
    const juce::String scaleKey { "scale" };
    const juce::String specialPresetsDirectoryKey { "specialPresetsDirectory" };
    /** The presets directory while the factory bank is being installed there; empty once done. */
    const juce::String factoryInstallFolderKey { "factoryPresetsInstallFolder" };
    /** Where the default preset was last saved or found, so that a start finds it wherever it lies. */
    const juce::String defaultPresetPathKey { "defaultPresetPath" };
    /** Settings application name and folder name of the presets directory. */
    const juce::String productName { "VYR-EQ" };
    /** Preset file extension, without the dot. */
    const juce::String presetExtension { presetFileNameExtension };
    juce::PropertiesFile::Options settingsOptions { makeSettingsOptions (productName) };
    /** This instance's copy of the settings. Made without a file, so the framework neither reads
        nor writes one: its load takes time with the square of the number of keys and reads special
        files without limit, and its save would overwrite other instances' keys. The constructor
        fills it from the settings file and saveSettings writes it there, merged. */
    juce::PropertiesFile userSettings { juce::File(), settingsOptions };
    /** The settings file, ~/.mavo/VYR-EQ.xml. */
    const juce::File settingsFile { settingsOptions.getDefaultFile() };
    /** The embedded factory bank (UTF-8 XML, root "programs"); null when the module has none. */
    const char* factoryBankData = nullptr;
    int factoryBankDataSize = 0;
    /** Set by the constructor: the presets directory is missing, has no sub-directory, or an
        install of the factory bank there did not complete. */
    bool presetsDirectoryEmpty = false;
    /** Default of "scale", "scaleWidth" and "scaleHeight". */
    const float defaultScale = 0.59f;

    /** Stored under "specialPresetsDirectory" so that the file shows users where a path goes. */
    static constexpr const char* specialPresetsDirectoryPlaceholder = "enter presets directory path here (needs write permissions)!";

private:
    //==============================================================================
    enum class SaveOutcome
    {
        saved,
        lockHeldElsewhere,  ///< the changes stay pending
        refused             ///< the file cannot be read or replaced; the changes stay pending
    };

    [[nodiscard]] static juce::PropertiesFile::Options makeSettingsOptions (const juce::String& applicationName);
    /** Under the settings lock (waiting at most lockTimeoutMs for it), re-reads the file and the
        pending files closed instances left, keeps keys saved elsewhere meanwhile unless this
        instance changed them, and writes the whole copy. A file that cannot be read as a whole is
        first moved aside (its readable entries kept); a special file is left alone. */
    SaveOutcome saveSettings (int lockTimeoutMs);
    /** How long a save may wait for the lock on this thread: never on the message thread. */
    [[nodiscard]] static int lockWaitHere();
    void timerCallback() override;
    /** The keys this instance changed since it last read or wrote the file. */
    [[nodiscard]] juce::StringPairArray unsavedChanges();
    /** Keeps the unsaved changes of a closing instance, which could not get the lock, in a pending
        file of their own beside the settings file; the next save under the lock merges it. */
    void leaveChangesPending();
    /** The pending files left beside the settings file, oldest first. */
    [[nodiscard]] juce::Array<juce::File> findPendingFiles() const;
    /** The first spelling of each key wins, as in the file. */
    [[nodiscard]] static SettingsFileText::Values toValues (const juce::StringPairArray& values);
    [[nodiscard]] static std::map<juce::String, juce::String> toStdMap (const SettingsFileText::Values& values);

    [[nodiscard]] juce::String defaultPresetFileName() const;
    /** path is a regular file named defaultPresetFileName() below presetsDirectory. */
    [[nodiscard]] bool isDefaultPresetIn (const juce::String& path, const juce::File& presetsDirectory) const;

    /** The folder a "specialPresetsDirectory" value names, if it is usable as presets directory. */
    [[nodiscard]] static std::optional<juce::File> parseUserPresetsDirectory (const juce::String& value);
    /** Where a bank entry with this relative path goes, or nothing when it would leave the folder. */
    [[nodiscard]] static std::optional<juce::File> resolveBankEntryPath (const juce::File& presetsDirectory,
                                                                       const juce::String& relativePath);

    /** The values as last read from or written to the file; keys that differ from them are this
        instance's own unsaved changes and win over the file when merging. Guarded by the
        settings' lock. */
    juce::StringPairArray lastSyncedValues { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrPropertiesBase)
};
