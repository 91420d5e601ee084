#include "TemporaryFileName.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* prefix = ".vyr-";
constexpr const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int randomLetters = 6, idDigits = 16;
const juce::String unknownId (juce::String::repeatedString ("0", idDigits));

/** The first 16 hex digits of an id file (machine-id, boot_id), lower case; unknownId when unreadable. */
juce::String readId (const char* path)
{
    std::ifstream in (path);
    std::string text;
    std::getline (in, text);
    juce::String digits;

    for (const auto c : text)
        if (std::isxdigit ((unsigned char) c) != 0 && digits.length() < idDigits)
            digits << juce::String::charToString ((juce::juce_wchar) std::tolower ((unsigned char) c));

    return digits.length() == idDigits && digits != unknownId ? digits : unknownId;
}

/** The start time of process pid in clock ticks after boot (field 22 of /proc/pid/stat). */
std::optional<juce::uint64> readStartTicks (int pid)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;

    if (! std::getline (in, text))
        return {};

    // The command name in parentheses may hold spaces and parentheses of its own.
    const auto nameEnd = text.rfind (')');

    if (nameEnd == std::string::npos)
        return {};

    std::istringstream fields (text.substr (nameEnd + 1));
    std::string field;

    for (int index = 3; index <= 22; ++index)
        if (! (fields >> field))
            return {};

    try
    {
        return std::stoull (field);
    }
    catch (...)
    {
        return {};
    }
}

juce::uint64 readPidNamespace()
{
    struct stat status {};
    return ::stat ("/proc/self/ns/pid", &status) == 0 ? (juce::uint64) status.st_ino : 0;
}

bool isLowerHex (const juce::String& text)
{
    return text.length() == idDigits && text.containsOnly ("0123456789abcdef");
}

/** A decimal number without sign or leading zero, of at most 20 digits. */
std::optional<juce::uint64> parseDecimal (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 20 || ! text.containsOnly ("0123456789") || (text.length() > 1 && text[0] == '0'))
        return {};

    try
    {
        return std::stoull (text.toStdString());
    }
    catch (...)
    {
        return {};
    }
}
} // namespace

const TemporaryFileName::Writer& TemporaryFileName::thisProcess()
{
    // Ids of the machine and the boot are stable for the process's life; its id changes across a
    // fork, so a child's saves name their own process.
    static const Writer base { readId ("/etc/machine-id") != unknownId ? readId ("/etc/machine-id") : readId ("/var/lib/dbus/machine-id"),
                               readId ("/proc/sys/kernel/random/boot_id"), readPidNamespace(), 0, 0 };
    thread_local Writer current;

    if (current.pid != (int) ::getpid())
    {
        current = base;
        current.pid = (int) ::getpid();
        current.startTicks = readStartTicks (current.pid).value_or (0);
    }

    return current;
}

juce::String TemporaryFileName::make (const Writer& writer)
{
    juce::Random random;
    juce::String name (prefix);

    for (int i = 0; i < randomLetters; ++i)
        name << juce::String::charToString ((juce::juce_wchar) letters[random.nextInt ((int) std::strlen (letters))]);

    return name << "." << writer.machine << "." << writer.boot << "." << juce::String (writer.pidNamespace)
                << "." << juce::String (writer.pid) << "." << juce::String (writer.startTicks);
}

std::optional<TemporaryFileName::Writer> TemporaryFileName::parse (const char* name)
{
    // Names are short; a long one is none of ours and is not worth reading.
    if (std::strncmp (name, prefix, std::strlen (prefix)) != 0 || std::strlen (name) > 128)
        return {};

    juce::StringArray fields;
    fields.addTokens (juce::String::fromUTF8 (name + std::strlen (prefix)), ".", {});

    if (fields.size() != 6 || fields[0].length() != randomLetters || ! fields[0].containsOnly (letters)
        || ! isLowerHex (fields[1]) || ! isLowerHex (fields[2]))
        return {};

    const auto pidNamespace = parseDecimal (fields[3]), pid = parseDecimal (fields[4]), startTicks = parseDecimal (fields[5]);

    if (! pidNamespace.has_value() || ! pid.has_value() || ! startTicks.has_value() || *pid == 0 || *pid > (juce::uint64) std::numeric_limits<int>::max())
        return {};

    return Writer { fields[1], fields[2], *pidNamespace, (int) *pid, *startTicks };
}

bool TemporaryFileName::isGone (const Writer& writer)
{
    const auto& here = thisProcess();

    if (here.boot == unknownId || writer.boot == unknownId)
        return false;

    // A boot id is random for each start of a machine, so another one is another boot of this
    // machine, which no writer outlives, or another machine sharing the folder.
    if (writer.boot != here.boot)
        return here.machine != unknownId && writer.machine == here.machine;

    // Process ids of another namespace (a container) mean nothing here.
    if (writer.pidNamespace != here.pidNamespace || here.pidNamespace == 0)
        return false;

    if (const auto startTicks = readStartTicks (writer.pid))
        return *startTicks != writer.startTicks;

    // No such process, unless /proc hides it (hidepid): then the signal check still sees it.
    return ::kill (writer.pid, 0) != 0 && errno == ESRCH;
}
