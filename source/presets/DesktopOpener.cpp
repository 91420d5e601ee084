#include "DesktopOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

juce::Result DesktopOpener::open (const juce::File& fileOrFolder)
{
    if (fileOrFolder.getFullPathName().isEmpty() || ! fileOrFolder.exists())
        return juce::Result::fail ("The folder " + fileOrFolder.getFullPathName() + " does not exist.");

    return launch ({ "xdg-open", fileOrFolder.getFullPathName() });
}

juce::Result DesktopOpener::launch (const juce::StringArray& programAndArguments)
{
    if (programAndArguments.isEmpty())
        return juce::Result::fail ("Nothing to start.");

    // Everything the child needs is built before fork: between fork and exec only
    // async-signal-safe calls are allowed in a multi-threaded host.
    std::vector<std::string> storage;
    for (const auto& argument : programAndArguments)
        storage.emplace_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto child = ::fork();

    if (child < 0)
        return juce::Result::fail ("The desktop's opener could not be started.");

    if (child == 0)
    {
        // The grandchild runs the program; the child exits at once, so the host reaps it here
        // and the program is adopted by init instead of lingering as our zombie.
        if (::fork() == 0)
        {
            ::setsid();
            ::execvp (argv[0], argv.data());
            ::_exit (127);
        }

        ::_exit (0);
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    return juce::Result::ok();
}
