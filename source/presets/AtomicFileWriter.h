#pragma once

#include <juce_core/juce_core.h>

/** Writes files so that a crash or a full disk never leaves a half-written file under the target's
    name: the bytes go to a hidden temporary file beside the target, whose name does not end in the
    target's extension (so a scan for presets never lists it), and are renamed over the target only
    when complete. On failure the old file keeps its bytes and the temporary file is removed.
*/
class AtomicFileWriter
{
public:
    /** Replaces target's content with text as UTF-8 (no byte-order mark). */
    static juce::Result replaceWithText (const juce::File& target, const juce::String& text);

    /** Copies source to target, which must not exist yet; refuses rather than replace anything. */
    static juce::Result copyToNewFile (const juce::File& source, const juce::File& target);

private:
    /** Writes bytes through a temporary file; with noReplace the final step fails if target exists. */
    static juce::Result write (const juce::File& target, const void* data, size_t size, bool noReplace);
};
