#pragma once

#include <juce_core/juce_core.h>

/** Exclusive lock on the user settings file, held while one instance re-reads and rewrites it.

    The lock is an advisory flock() on a companion file ("<settings file>.lock"). flock() locks
    belong to the open file description, so they exclude every other holder: other threads and
    other plug-in instances of the same process (including the other format modules loaded into the
    same host) as well as other processes. juce::InterProcessLock uses fcntl() record locks instead,
    which are per process and would let two instances in one host write at the same time.

    The settings file itself cannot carry the lock: it is replaced by a rename on every save.
*/
class SettingsFileLock
{
public:
    /** Waits up to timeoutMs for the lock; creates the settings folder when needed. */
    explicit SettingsFileLock (const juce::File& settingsFile, int timeoutMs = 2000);
    ~SettingsFileLock();

    /** The longest the message thread ever waits for a lock that another instance or process
        holds: long enough for any other's read-merge-write, short enough not to freeze the editor. */
    static constexpr int messageThreadWaitMs = 500;

    /** False when the lock file could not be opened or the wait timed out. */
    [[nodiscard]] bool isLocked() const noexcept { return locked; }

    /** The wait timed out: another holder has the lock (rather than the lock file being unusable). */
    [[nodiscard]] bool isHeldElsewhere() const noexcept { return heldElsewhere; }

private:
    int descriptor = -1;
    bool locked = false;
    bool heldElsewhere = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFileLock)
};
