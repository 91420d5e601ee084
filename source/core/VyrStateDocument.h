#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class EqEngine;
class VyrCore;

/** The "vyr" state document of one processor: host state block, preset files, the editor's A/B
    snapshots and factory-bank entries all carry it.

    The writer reads the parameters, band records, MIDI map and preset metadata without locks and
    changes none of them. The reader limits every value it takes from a document to the range of
    the parameter it feeds; a missing, non-numeric, NaN or infinite value gives the default.

    Threads: the writer may run on any thread; the reader runs on the host's thread for a state
    restore and on the message thread otherwise (only there does it start the engine's fade).
*/
class VyrStateDocument
{
public:
    /** Both must outlive the document. */
    VyrStateDocument (VyrCore& core, EqEngine& engine);

    //==============================================================================
    /** A new document of the current state; the custom colours only when requested and both set. */
    [[nodiscard]] std::unique_ptr<juce::XmlElement> write (bool withColours) const;

    /** Where a document comes from. A host state is the instance as the host saved it, MIDI
        switches included; a preset or snapshot leaves the switches as the user has them (a locked
        map must stay locked across preset loads). */
    enum class Source
    {
        presetOrSnapshot,
        hostState
    };

    /** Whether the element is the root of a state document: "vyr", in any case. */
    [[nodiscard]] static bool isStateDocument (const juce::XmlElement& root);

    /** Applies a document. Returns false, having changed nothing and sent nothing, when the
        document is null or not a state document. */
    bool read (const juce::XmlElement* document, Source source = Source::presetOrSnapshot);

    /** Whether a read is under way, on any thread. Its band setters are the document's own values:
        the editor's multi-selection must not mirror them onto other bands meanwhile. */
    [[nodiscard]] bool isReading() const noexcept { return readsInProgress.load() > 0; }

    //==============================================================================
    /** The host state: the document with colours, laid out as juce::AudioProcessor::copyXmlToBinary
        lays it out, its text as toText writes characters but on one line without line breaks. */
    void writeBinary (juce::MemoryBlock& destData) const;

    /** Applies a host state block; false when it holds no readable "vyr" document. */
    bool readBinary (const void* data, int sizeInBytes);

    //==============================================================================
    /** Reads (parseFile) and applies a preset file, then names the program after it. A file that
        cannot be read or holds no "vyr" document changes nothing and gives the failure. Message thread. */
    juce::Result loadPresetFile (const juce::File& file);

    /** Writes the state (without colours) to a temporary file beside the target and renames it
        over the target, so a failed write never damages an existing preset. Only on success does
        the program take the file's name and path. Message thread. */
    juce::Result savePresetFile (const juce::File& file) const;

    //==============================================================================
    /** Parses document text through BoundedXmlParser: null when it is not well-formed, cut short,
        declares a DTD or passes one of the parser's limits (depth, distinct names, elements,
        attributes, length of a start tag, bytes). Reading or refusing takes a fraction of a second. */
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Reads a preset file and parses it as parse() does; null when it is not a regular file (a
        FIFO or a device is never opened for reading), cannot be read, is larger than
        maxDocumentBytes or parse() refuses it. The text may be UTF-8 (with or without a
        byte-order mark), UTF-16 with a byte-order mark, or else is taken as Windows-1252. */
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The document of a block in copyXmlToBinary's format (magic, length, UTF-8 text, zero);
        null for anything else. Never reads outside [data, data + sizeInBytes). */
    [[nodiscard]] static std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes);

    /** A document as a preset file holds it: the framework's default text format (XML declaration,
        lines wrapped at 60 characters, "\r\n"), with every character XML allows as it is written as
        UTF-8 rather than as a character reference. A document of ASCII text only gives exactly the
        framework's text. */
    [[nodiscard]] static juce::String toText (const juce::XmlElement& document);

    /** Characters a program name keeps; a file name never has more. */
    static constexpr int maxProgramNameLength = 1024;
    /** Characters of a MIDI map entry's parameter ID; ours have about a dozen. */
    static constexpr int maxParameterIdLength = 256;

    /** A full state is about 10 kB; anything near this is not ours. */
    static constexpr int maxDocumentBytes = 16 * 1024 * 1024;

private:
    void resetGlobalParameters();
    void readBands (const juce::XmlElement* program);
    void readBandElements (const juce::XmlElement* program);
    void readGlobalParameters (const juce::XmlElement* program);
    void readMidiMap (const juce::XmlElement* program);
    void readMidiSwitches (const juce::XmlElement* program);
    void readRootAttributes (const juce::XmlElement& root);

    VyrCore& core;
    EqEngine& engine;
    std::atomic<int> readsInProgress { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrStateDocument)
};
