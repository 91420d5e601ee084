#include "VyrStateDocument.h"

#include "files/BoundedXmlParser.h"
#include "files/DocumentText.h"
#include "ProgramIdentityAction.h"
#include "VyrCore.h"
#include "VyrEqStateHandler.h"
#include "files/AtomicFileWriter.h"
#include "presets/VyrPresetListBox.h"
#include "engine/EqEngine.h"
#include "engine/ProcessingMode.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <optional>

namespace
{
const juce::String programNameAttribute { "programname" };
const juce::String defaultProgramName { "default" };
const juce::String visibleRangeAttribute { "visibledecibelrange" };
const juce::String newPresetLoadedMessage { "New Preset Loaded" };

/** juce::AudioProcessor::copyXmlToBinary's block header: "VC2!" little-endian. */
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

/** The curve view keeps its vertical range within these, in dB. */
constexpr double minVisibleDecibelRange = 4.0;
constexpr double maxVisibleDecibelRange = 48.0;

/** The band strip's x lies inside the editor's logical width; the panel clamps it further. */
constexpr int maxMainPosX = 1600;

[[nodiscard]] bool isMidiParameterId (const juce::String& id)
{
    return id.startsWith ("midi");
}

/** Global parameters that the root element carries, rather than the program element: those added
    after the first readers, which ignore unknown root attributes but reset the program's. */
[[nodiscard]] bool isRootParameterId (const juce::String& id)
{
    return id == "processing";
}

/** Characters 0..3 of the text after leading spaces: an optional sign, then a digit or a point
    and a digit, as juce::String::getDoubleValue would start a number. */
[[nodiscard]] bool beginsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    return juce::CharacterFunctions::isDigit (*p);
}

/** The number an attribute begins with; nothing when the attribute is missing, doesn't begin with a
    number, or the number is NaN or infinite. */
[[nodiscard]] std::optional<double> readNumber (const juce::XmlElement& element, const juce::String& name)
{
    const auto text = element.getStringAttribute (name);

    if (! beginsWithNumber (text))
        return {};

    if (const auto value = text.getDoubleValue(); std::isfinite (value))
        return value;

    return {};
}

/** The leading decimal integer of an attribute, as juce::XmlElement::getIntAttribute reads it but
    saturating instead of overflowing; nothing when there is none. */
[[nodiscard]] std::optional<juce::int64> readInteger (const juce::XmlElement& element, const juce::String& name)
{
    const auto text = element.getStringAttribute (name);
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '+' || *p == '-')
        ++p;

    if (! juce::CharacterFunctions::isDigit (*p))
        return {};

    constexpr juce::int64 saturation = 1000000000000LL;
    juce::int64 value = 0;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        value = std::min (value * 10 + juce::CharacterFunctions::getHexDigitValue (*p), saturation);

    return negative ? -value : value;
}

[[nodiscard]] double readLimited (const juce::XmlElement& element, const juce::String& name,
                                  double defaultValue, juce::Range<double> limits)
{
    if (const auto value = readNumber (element, name))
        return limits.clipValue (*value);

    return defaultValue;
}

/** An integer setting read as a double and truncated towards zero ("dboctave", "mode"). */
[[nodiscard]] int readTruncated (const juce::XmlElement& element, const juce::String& name,
                                 int defaultValue, juce::Range<int> limits)
{
    if (const auto value = readNumber (element, name))
        return (int) std::trunc (juce::Range<double> ((double) limits.getStart(), (double) limits.getEnd()).clipValue (*value));

    return defaultValue;
}

[[nodiscard]] int readIntegerLimited (const juce::XmlElement& element, const juce::String& name,
                                      int defaultValue, juce::Range<int> limits)
{
    if (const auto value = readInteger (element, name))
        return (int) juce::jlimit ((juce::int64) limits.getStart(), (juce::int64) limits.getEnd(), *value);

    return defaultValue;
}

[[nodiscard]] const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

/** The plain range of a band parameter of band 0 (all bands share them); both ends inclusive. */
[[nodiscard]] juce::Range<double> bandParameterRange (const Params& params, const juce::String& suffix)
{
    const auto id = VyrEqStateHandler::getBandPrefix (0) + suffix;
    const auto* parameter = params.parameterMap[id];
    jassert (parameter != nullptr);

    if (parameter == nullptr)
        return {};

    const auto range = parameter->getNormalisableRange();
    return { (double) range.start, (double) range.end };
}

[[nodiscard]] juce::Range<int> toIntRange (juce::Range<double> range)
{
    return { (int) range.getStart(), (int) range.getEnd() };
}

/** The limits of every band value a document may carry: the band parameters' ranges, and for the
    detector times and threshold the values at both ends of their normalised parameters. */
struct BandLimits
{
    explicit BandLimits (const Params& params)
        : type (toIntRange (bandParameterRange (params, VyrEqStateHandler::paramBandType))),
          q (bandParameterRange (params, VyrEqStateHandler::paramBandQ)),
          gain (bandParameterRange (params, VyrEqStateHandler::paramBandGain)),
          frequency (bandParameterRange (params, VyrEqStateHandler::paramBandFrequency)),
          dbOctave (toIntRange (bandParameterRange (params, VyrEqStateHandler::paramBandOctave))),
          mode (toIntRange (bandParameterRange (params, VyrEqStateHandler::paramBandMode))),
          dynamicRange (bandParameterRange (params, VyrEqStateHandler::paramDynamicRange))
    {
    }

    juce::Range<int> type;
    juce::Range<double> q, gain, frequency;
    juce::Range<int> dbOctave, mode;
    juce::Range<double> dynamicRange;
    juce::Range<double> thresholdDb { EqSetting::parameterToThresholdDb (0.0f), EqSetting::parameterToThresholdDb (1.0f) };
    juce::Range<double> attackSec { EqSetting::parameterToAttackSec (0.0f), EqSetting::parameterToAttackSec (1.0f) };
    juce::Range<double> releaseSec { EqSetting::parameterToReleaseSec (0.0f), EqSetting::parameterToReleaseSec (1.0f) };
};

/** Whether the element's "q" is exactly the lowest Q a band can hold. */
[[nodiscard]] bool isQAtLowerBound (const juce::XmlElement& element)
{
    const auto written = readNumber (element, "q");
    return written.has_value() && (float) *written == EqSetting::minQ;
}

/** One "eq" element into a band record, through its setters so that the host parameters follow.
    An attribute the element doesn't carry leaves the band at its parameter's value; one that
    carries no number gives a new band's value, which the band holds when this is called. */
void readBand (EqSetting& band, const juce::XmlElement& element, const BandLimits& limits)
{
    const auto real = [&] (const char* name, float current, juce::Range<double> range, void (EqSetting::*set) (float))
    {
        if (element.hasAttribute (name))
            (band.*set) ((float) readLimited (element, name, (double) current, range));
    };

    const auto truncated = [&] (const char* name, int current, juce::Range<int> range, void (EqSetting::*set) (int))
    {
        if (element.hasAttribute (name))
            (band.*set) (readTruncated (element, name, current, range));
    };

    const auto flag = [&] (const char* name, bool current, void (EqSetting::*set) (bool))
    {
        if (element.hasAttribute (name))
            (band.*set) (element.getBoolAttribute (name, current));
    };

    if (element.hasAttribute ("type"))
        band.setType (readIntegerLimited (element, "type", band.type, limits.type));

    // The setter takes a Q at its lower bound for an unusable one and gives 0.1. The parameter can
    // hold that bound (a host sets it), and a state of it writes exactly the bound: that asks for
    // the smallest Q above it here, and the caller then puts the parameter on the bound itself.
    // A Q below the bound still gets the setter's 0.1.
    if (element.hasAttribute ("q"))
    {
        const auto q = (float) readLimited (element, "q", (double) band.q, limits.q);
        band.setQ (isQAtLowerBound (element) ? std::nextafter (EqSetting::minQ, EqSetting::maxQ) : q);
    }

    real ("gain", band.gain, limits.gain, &EqSetting::setGain);
    real ("frequency", band.frequency, limits.frequency, &EqSetting::setFrequency);
    truncated ("dboctave", band.dbOctave, limits.dbOctave, &EqSetting::setDbOctave);
    truncated ("mode", band.mode, limits.mode, &EqSetting::setMode);
    flag ("on", band.on, &EqSetting::setOn);
    flag ("enabled", band.enabled, &EqSetting::setEnabled);
    flag ("DynamicEnabled", band.dynamicEnabled, &EqSetting::setDynamicEnabled);
    flag ("DynamicAutoThreshold", band.dynamicAutoThreshold, &EqSetting::setDynamicAutoThreshold);

    if (element.hasAttribute ("DynamicSideChain"))
        band.setDynamicSideChain (readInteger (element, "DynamicSideChain").value_or (band.dynamicSideChain ? 1 : 0) != 0);

    real ("DynamicRange", band.dynamicRange, limits.dynamicRange, &EqSetting::setDynamicRange);
    real ("DynamicThreshold", band.dynamicThresholdDb, limits.thresholdDb, &EqSetting::setDynamicThresholdDb);
    real ("DynamicAttack", band.dynamicAttackSec, limits.attackSec, &EqSetting::setDynamicAttackSec);
    real ("DynamicRelease", band.dynamicReleaseSec, limits.releaseSec, &EqSetting::setDynamicReleaseSec);
}

/** One band, on or off: a band switched off to compare keeps its settings for when it is switched
    on again. A gain, slope or dynamics switch its type ignores plays neutral but keeps
    the value the host set in its parameter; the element carries that value, and the reader, which
    applies the type first, gives the parameter back exactly that. */
void writeBand (juce::XmlElement& element, const EqSetting& band, const VyrEqStateHandler::TypeRuledValues& held)
{
    const auto gain = EqSetting::hasGain (band.type) ? band.gain : held.gain;
    const auto dbOctave = EqSetting::hasDbOctave (band.type) ? band.dbOctave : (int) held.dbOctave;
    const auto dynamicEnabled = EqSetting::hasDynamics (band.type) ? band.dynamicEnabled : held.dynamicEnabled >= 0.5f;

    element.setAttribute ("type", band.type);
    element.setAttribute ("q", (double) band.q);
    element.setAttribute ("gain", (double) gain);
    element.setAttribute ("frequency", (double) band.frequency);
    element.setAttribute ("dboctave", dbOctave);
    element.setAttribute ("mode", band.mode);
    element.setAttribute ("on", band.on ? 1 : 0);
    element.setAttribute ("enabled", band.enabled ? 1 : 0);
    element.setAttribute ("DynamicEnabled", dynamicEnabled ? 1 : 0);
    element.setAttribute ("DynamicAutoThreshold", band.dynamicAutoThreshold ? 1 : 0);
    element.setAttribute ("DynamicSideChain", band.dynamicSideChain ? 1 : 0);
    element.setAttribute ("DynamicRange", (double) band.dynamicRange);
    element.setAttribute ("DynamicThreshold", (double) band.dynamicThresholdDb);
    element.setAttribute ("DynamicAttack", (double) band.dynamicAttackSec);
    element.setAttribute ("DynamicRelease", (double) band.dynamicReleaseSec);
}

/** The band's reserve parameter of this suffix. */
[[nodiscard]] juce::RangedAudioParameter* bandReserve (const Params& params, int bandIndex, const juce::String& suffix)
{
    return params.parameterMap[VyrEqStateHandler::getBandPrefix (bandIndex) + suffix];
}

/** The band reserves have no effect, but a host may set them and expects them back. Only those a
    host moved off their default are written, named by their suffix, so documents stay as small as
    they were. */
void writeBandReserves (juce::XmlElement& element, const Params& params, int bandIndex)
{
    for (const auto& suffix : VyrEqStateHandler::bandReserveSuffixes())
        if (const auto* reserve = bandReserve (params, bandIndex, suffix); reserve != nullptr && reserve->getValue() != reserve->getDefaultValue())
            element.setAttribute (suffix, (double) reserve->getValue());
}

/** The element's reserve values; one it doesn't carry stays at the default the reader reset it to. */
void readBandReserves (const juce::XmlElement& element, const Params& params, int bandIndex)
{
    for (const auto& suffix : VyrEqStateHandler::bandReserveSuffixes())
        if (auto* reserve = bandReserve (params, bandIndex, suffix))
            if (const auto value = readNumber (element, suffix))
                reserve->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, *value));
}

// Every start tag the writer writes reads back, its texts at their longest and written throughout
// in their longest form (a reference such as "&#65535;"). The root's is the longest; tags are
// written joined by spaces.
static_assert (8 * (size_t) (PresetData::maxDescriptionLength + VyrPresetListBox::maxTagsPerPreset * (VyrPresetListBox::maxTagLength + 1)
                             + PresetData::maxAuthorLength + PresetData::maxSoundbankLength)
                   + 4096
               <= BoundedXmlParser::maxMarkupBytes);

//==============================================================================
[[nodiscard]] bool startsWith (const char* text, const char* end, const char* prefix) noexcept
{
    const auto length = std::strlen (prefix);
    return (size_t) (end - text) >= length && std::memcmp (text, prefix, length) == 0;
}

//==============================================================================
/** The character a decimal reference at text ("&#" digits ";") stands for, and its end; nothing
    when there is no such reference there. */
[[nodiscard]] std::optional<std::pair<juce::juce_wchar, const char*>> decimalReferenceAt (const char* text, const char* end) noexcept
{
    if (! startsWith (text, end, "&#"))
        return {};

    juce::uint32 value = 0;
    auto p = text + 2;

    // Seven digits hold every code point.
    for (; p < end && p - text < 9 && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + (juce::uint32) (*p - '0');

    if (p == text + 2 || p >= end || *p != ';')
        return {};

    return std::pair { (juce::juce_wchar) value, p + 1 };
}

/** Characters that XML carries as they are, from U+00A0 on (controls and noncharacters stay
    references). */
[[nodiscard]] bool isWrittenAsIs (juce::juce_wchar c) noexcept
{
    return c >= 0xa0 && c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff) && c != 0xfffe && c != 0xffff;
}

/** The document in the text format given. The framework's writer gives every character above ASCII
    as a character reference, which costs the reader time for each; here they are UTF-8 as they
    are. Every "&#" in its text is a reference it wrote: an "&" of a value is written "&amp;". */
[[nodiscard]] juce::MemoryBlock documentText (const juce::XmlElement& document, const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream written;
    document.writeTo (written, format);

    const auto* text = static_cast<const char*> (written.getData());
    const auto* end = text + written.getDataSize();
    juce::MemoryOutputStream result (written.getDataSize());

    for (auto* runStart = text; runStart < end;)
    {
        auto* p = runStart;

        while (p < end && *p != '&')
            ++p;

        result.write (runStart, (size_t) (p - runStart));

        if (p == end)
            break;

        if (const auto reference = decimalReferenceAt (p, end); reference.has_value() && isWrittenAsIs (reference->first))
        {
            result.appendUTF8Char (reference->first);
            runStart = reference->second;
        }
        else
        {
            result.writeByte ('&');
            runStart = p + 1;
        }
    }

    return result.getMemoryBlock();
}

} // namespace

//==============================================================================
VyrStateDocument::VyrStateDocument (VyrCore& c, EqEngine& e)
    : core (c), engine (e)
{
}

//==============================================================================
std::unique_ptr<juce::XmlElement> VyrStateDocument::write (bool withColours) const
{
    auto root = std::make_unique<juce::XmlElement> ("vyr");
    root->setAttribute ("curprogram", 0);
    root->setAttribute ("version", 3);
    root->setAttribute ("mainPosX", core.mainPosX);

    // Zero latency is what a document without the attribute means: it is written only for the
    // other modes, so the documents of the default stay as they were.
    if (const auto mode = core.params->processingMode(); mode != ProcessingMode::zeroLatency)
        root->setAttribute (core.params->paramProcessing, (int) mode);

    if (const auto custom = withColours ? core.customColours.load() : std::nullopt)
    {
        root->setAttribute ("customBackgroundColor", juce::String::toHexString ((int) custom->background.getARGB()));
        root->setAttribute ("customTextColor", juce::String::toHexString ((int) custom->text.getARGB()));
    }

    // One whole record, even while a state restore on another thread stores a new one. Only what
    // the reader takes back is written.
    auto metadata = core.params->presetData.load();
    metadata.keepWithinLimits();

    if (metadata.author.isNotEmpty())
        root->setAttribute (AuthorXmlName, metadata.author);

    if (metadata.description.isNotEmpty())
        root->setAttribute (DescriptionXmlName, metadata.description);

    if (metadata.soundbank.isNotEmpty())
        root->setAttribute (SoundbankXmlName, metadata.soundbank);

    metadata.tags.removeDuplicates (true);
    metadata.tags.removeEmptyStrings();

    if (! metadata.tags.isEmpty())
        root->setAttribute (TagsXmlName, metadata.tags.joinIntoString (" "));

    auto* program = root->createNewChildElement ("program");

    for (const auto* parameter : core.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID.isNotEmpty() && ! VyrEqStateHandler::isBandParameterId (withId->paramID) && ! isRootParameterId (withId->paramID))
                program->setAttribute (withId->paramID, (double) parameter->getValue());

    program->setAttribute (programNameAttribute, core.programName.load().substring (0, maxProgramNameLength));

    auto* midiMap = program->createNewChildElement ("midimap");

    for (int controller = 0; controller < VyrMidiMap::numControllers; ++controller)
    {
        if (const auto id = core.params->midiMap.getParameterId (controller); id.isNotEmpty())
        {
            auto* entry = midiMap->createNewChildElement ("map");
            entry->setAttribute ("param", id);
            entry->setAttribute ("controllernumber", controller);
        }
    }

    if (const auto& bands = engine.eqSettings; ! bands.isEmpty())
    {
        auto* eq = program->createNewChildElement ("parametriceq");
        eq->setAttribute (visibleRangeAttribute, (double) bands.getReference (0).visibleDecibelRange);

        for (int index = 0; index < bands.size(); ++index)
        {
            // The copy takes each field once, so one band's attributes come from one moment.
            const EqSetting band (bands.getReference (index));
            auto* element = eq->createNewChildElement ("eq");

            writeBand (*element, band, VyrEqStateHandler::readTypeRuledValues (*core.params, index));
            writeBandReserves (*element, *core.params, index);
        }
    }

    return root;
}

//==============================================================================
bool VyrStateDocument::isStateDocument (const juce::XmlElement& root)
{
    return root.getTagName().equalsIgnoreCase ("vyr");
}

bool VyrStateDocument::read (const juce::XmlElement* document, Source source)
{
    if (document == nullptr || ! isStateDocument (*document))
        return false;

    // Whatever thread restores: the output stays muted until the whole set is in place.
    ++readsInProgress;
    engine.beginRestore();
    core.midiProcessor->supersedeQueuedChanges();
    const juce::ScopeGuard endOfRead { [this] {
        engine.endRestore();
        --readsInProgress;
    } };

    resetGlobalParameters();

    PresetData metadata;
    metadata.loadIndex = core.params->presetData.load().loadIndex;
    VyrPresetListBox::loadXmlData (document, metadata);
    metadata.tags.removeDuplicates (true);
    metadata.tags.removeEmptyStrings();
    core.params->presetData.store (metadata);

    readRootAttributes (*document);

    // A root without children gives the resets and defaults alone.
    const auto* program = document->getFirstChildElement();
    core.programName.store (program != nullptr ? program->getStringAttribute (programNameAttribute, defaultProgramName).substring (0, maxProgramNameLength)
                                               : defaultProgramName);

    readBands (program);
    readGlobalParameters (program);

    if (! core.params->midiMap.lockEnabled.load())
        readMidiMap (program);

    // After the map: a lock the document switches on must not keep its own map out.
    if (source == Source::hostState)
        readMidiSwitches (program);

    core.params->undo.endRestore();
    core.sendActionMessage (newPresetLoadedMessage);
    return true;
}

void VyrStateDocument::resetGlobalParameters()
{
    for (auto* parameter : core.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            if (! VyrEqStateHandler::isBandParameterId (withId->paramID) && ! isMidiParameterId (withId->paramID))
                parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void VyrStateDocument::readRootAttributes (const juce::XmlElement& root)
{
    if (const auto x = readInteger (root, "mainPosX"))
        core.mainPosX = (int) juce::jlimit ((juce::int64) 0, (juce::int64) maxMainPosX, *x);

    // Missing (a document from before the modes) or unreadable: the reset's zero latency stays.
    auto& params = *core.params;
    if (auto* processing = params.parameterMap[params.paramProcessing])
        if (const auto mode = readInteger (root, params.paramProcessing))
            processing->setValueNotifyingHost (processing->convertTo0to1 ((float) ProcessingMode::fromIndex ((int) juce::jlimit ((juce::int64) -1, (juce::int64) 100, *mode))));

    const auto background = root.getStringAttribute ("customBackgroundColor");
    const auto text = root.getStringAttribute ("customTextColor");

    if (background.isNotEmpty() && text.isNotEmpty())
    {
        core.customColours.store (CustomColours { juce::Colour ((juce::uint32) background.getHexValue32()),
                                                  juce::Colour ((juce::uint32) text.getHexValue32()) });
    }
}

void VyrStateDocument::readBands (const juce::XmlElement* program)
{
    auto& bands = engine.eqSettings;

    if (bands.isEmpty())
        return;

    // A document speaks for the bands it names; every other band, and every value a band element
    // leaves out, is a new band's, exactly as in a fresh instance.
    for (auto& band : bands)
        band.restoreDefaults();

    // Only reserves a host moved: each reset reaches the host as an edit.
    for (int index = 0; index < bands.size(); ++index)
        for (const auto& suffix : VyrEqStateHandler::bandReserveSuffixes())
            if (auto* reserve = bandReserve (*core.params, index, suffix); reserve != nullptr && reserve->getValue() != reserve->getDefaultValue())
                reserve->setValueNotifyingHost (reserve->getDefaultValue());

    readBandElements (program);

    // A setter stores the value it was given; the parameter may hold it quantised (and then not
    // report back, when it already held that). The records take what the parameters hold.
    for (int index = 0; index < bands.size(); ++index)
        VyrEqStateHandler::readParameters (*core.params, bands.getReference (index), index);
}

void VyrStateDocument::readBandElements (const juce::XmlElement* program)
{
    auto& bands = engine.eqSettings;
    const auto* eq = program != nullptr ? findChildIgnoringCase (*program, "parametriceq") : nullptr;

    if (eq == nullptr)
        return;

    const juce::Range<double> visibleRange { minVisibleDecibelRange, maxVisibleDecibelRange };
    auto& firstBand = bands.getReference (0);
    firstBand.visibleDecibelRange = (float) readLimited (*eq, visibleRangeAttribute, (double) firstBand.visibleDecibelRange, visibleRange);

    const BandLimits limits (*core.params);
    int index = 0;

    for (const auto* element : eq->getChildIterator())
    {
        if (index >= bands.size())
            break;

        readBand (bands.getReference (index), *element, limits);
        readBandReserves (*element, *core.params, index);

        if (isQAtLowerBound (*element))
            if (auto* q = core.params->parameterMap[VyrEqStateHandler::getBandPrefix (index) + VyrEqStateHandler::paramBandQ])
                q->setValueNotifyingHost (0.0f);

        if (index == 0)
            firstBand.visibleDecibelRange = (float) readLimited (*element, visibleRangeAttribute, (double) firstBand.visibleDecibelRange, visibleRange);

        ++index;
    }
}

void VyrStateDocument::readGlobalParameters (const juce::XmlElement* program)
{
    if (program == nullptr)
        return;

    for (auto* parameter : core.getParameters())
    {
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || withId->paramID.isEmpty() || VyrEqStateHandler::isBandParameterId (withId->paramID) || isMidiParameterId (withId->paramID)
            || isRootParameterId (withId->paramID))
            continue;

        // Missing or unreadable: the default the reset just set stays.
        if (const auto value = readNumber (*program, withId->paramID))
            parameter->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, *value));
    }
}

void VyrStateDocument::readMidiSwitches (const juce::XmlElement* program)
{
    if (program == nullptr)
        return;

    auto& params = *core.params;
    auto& midiMap = params.midiMap;

    for (const auto* id : { &params.paramMidiLearn, &params.paramMidiClear, &params.paramMidiLock, &params.paramMidiEditSelected })
    {
        auto* parameter = params.parameterMap[*id];
        const auto value = readNumber (*program, *id);

        if (parameter == nullptr || ! value.has_value())
            continue;

        const auto normalised = (float) juce::jlimit (0.0, 1.0, *value);

        // "midiclear" comes back in the position the host left it; only a press clears the map.
        if (*id == params.paramMidiClear)
            midiMap.clearSwitchOn.store (parameter->convertFrom0to1 (normalised) >= 0.5f);

        parameter->setValueNotifyingHost (normalised);
    }
}

void VyrStateDocument::readMidiMap (const juce::XmlElement* program)
{
    const auto* map = program != nullptr ? findChildIgnoringCase (*program, "midimap") : nullptr;

    if (map == nullptr)
        return;

    auto& midiMap = core.params->midiMap;

    for (const auto* entry : map->getChildIterator())
    {
        const auto id = entry->getStringAttribute ("param");

        // An ID this plug-in does not know is kept and written back for a later version; one longer
        // than any ID is no ID, and written back it could make the state too costly to read.
        if (id.isEmpty() || id.length() > maxParameterIdLength)
            continue;

        // A controller number that names no slot is dropped rather than moved to another controller.
        const auto controller = entry->hasAttribute ("controllernumber") ? readInteger (*entry, "controllernumber")
                                                                         : std::optional<juce::int64> (0);

        if (controller.has_value() && juce::isPositiveAndBelow (*controller, (juce::int64) VyrMidiMap::numControllers))
            midiMap.setParameterId ((int) *controller, id);
    }
}

//==============================================================================
void VyrStateDocument::writeBinary (juce::MemoryBlock& destData) const
{
    const auto text = documentText (*write (true), juce::XmlElement::TextFormat().singleLine());

    // copyXmlToBinary's layout, which every reader of host states expects: magic, length, text, zero.
    juce::MemoryOutputStream block (destData, false);
    block.writeInt ((int) binaryXmlMagic);
    block.writeInt ((int) text.getSize());
    block.write (text.getData(), text.getSize());
    block.writeByte (0);
}

bool VyrStateDocument::readBinary (const void* data, int sizeInBytes)
{
    return read (parseBinary (data, sizeInBytes).get(), Source::hostState);
}

//==============================================================================
juce::Result VyrStateDocument::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("The preset file " + file.getFullPathName() + " does not exist.");

    auto before = ProgramIdentityAction::currentOf (core);

    if (! read (parseFile (file).get()))
        return juce::Result::fail ("The file " + file.getFullPathName() + " cannot be read as a VYR-EQ preset.");

    core.programFullPath.store (file.getFullPathName());
    core.programName.store (file.getFileNameWithoutExtension());

    // The read has just opened the transaction that its parameter changes are recorded in (the
    // tree records them on its next flush); the program's name goes into the same one.
    core.params->undo.perform (std::make_unique<ProgramIdentityAction> (core, std::move (before), ProgramIdentityAction::currentOf (core)));
    return juce::Result::ok();
}

juce::Result VyrStateDocument::savePresetFile (const juce::File& file) const
{
    // The file carries the name it is saved under, though the program takes that name only once
    // the file is in place.
    const auto document = write (false);
    document->getFirstChildElement()->setAttribute (programNameAttribute, file.getFileNameWithoutExtension());

    if (const auto written = AtomicFileWriter::replaceWithText (file, toText (*document)); written.failed())
        return written;

    core.programName.store (file.getFileNameWithoutExtension());
    core.programFullPath.store (file.getFullPathName());
    return juce::Result::ok();
}

//==============================================================================
juce::String VyrStateDocument::toText (const juce::XmlElement& document)
{
    const auto text = documentText (document, {});
    return juce::String::fromUTF8 (static_cast<const char*> (text.getData()), (int) text.getSize());
}

std::unique_ptr<juce::XmlElement> VyrStateDocument::parse (const juce::String& text)
{
    return BoundedXmlParser::parse (text);
}

std::unique_ptr<juce::XmlElement> VyrStateDocument::parseFile (const juce::File& file)
{
    // Only a regular file, read without blocking: a FIFO or a link to a device under the presets
    // folder must neither hang the caller nor fill the memory.
    const auto bytes = DocumentText::readRegularFile (file, (size_t) maxDocumentBytes);

    if (! bytes.has_value())
        return {};

    return parse (DocumentText::decode (static_cast<const juce::uint8*> (bytes->getData()), bytes->getSize()));
}

std::unique_ptr<juce::XmlElement> VyrStateDocument::parseBinary (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;

    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto storedLength = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (storedLength == 0 || storedLength > (juce::uint32) maxDocumentBytes)
        return {};

    // A block cut short keeps what it has, as the framework's reader does; the text then rarely parses.
    const auto length = std::min ((size_t) storedLength, (size_t) (sizeInBytes - headerSize));
    const auto text = DocumentText::decodeUtf8 (bytes + headerSize, length);
    return text.has_value() ? parse (*text) : nullptr;
}
