#include "SettingsFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SettingsFileLock::SettingsFileLock (const juce::File& settingsFile, int timeoutMs)
{
    if (settingsFile == juce::File())
        return;

    settingsFile.getParentDirectory().createDirectory();

    const auto lockPath = settingsFile.getFullPathName() + ".lock";
    descriptor = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    if (descriptor < 0)
        return;

    // A holder that crashed releases its lock with its descriptor, so the wait only covers another
    // instance's read-merge-write; it is bounded so that a stuck file system never hangs the host.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            return;

        if (juce::Time::getMillisecondCounter() >= giveUpAt)
        {
            heldElsewhere = true;
            return;
        }

        juce::Thread::sleep (2);
    }
}

SettingsFileLock::~SettingsFileLock()
{
    if (descriptor < 0)
        return;

    if (locked)
        ::flock (descriptor, LOCK_UN);

    ::close (descriptor);
}
