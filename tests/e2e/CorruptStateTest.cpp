// Damaged host states as a DAW hands them over after a project file was damaged on disk: the
// modules refuse them, keep their settings and keep playing. Run under AddressSanitizer in CI, so
// that a read outside the block fails the test too.

#include "BuiltModules.h"
#include "ClapPluginInstance.h"
#include "HostStateBlocks.h"
#include "HostileDocuments.h"
#include "StateBlocks.h"
#include "TestSignals.h"
#include "Vst3Component.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
/** The output fades in over 0.1 s after the first block; a volume ramp to its end takes 0.4 s. */
constexpr int settledSamples = 24064;
const juce::String trailerMarker ("JUCEPrivateData");

/** Host index of "volume": the same in every format. */
juce::AudioProcessorParameter& volumeOf (vyrhost::PluginSession& session)
{
    return *session.getInstance().getParameters()[1];
}

/** "volume" 0.25 is -12 dB, 1.0 is +12 dB: exact gains 0.25 and 4. */
constexpr float quietVolume = 0.25f, loudVolume = 1.0f;
constexpr float quietGain = 0.25f, loudGain = 4.0f;

/** The document text of a plug-in block. */
juce::String documentOf (const juce::MemoryBlock& block)
{
    return block.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9) : juce::String();
}

//==============================================================================
/** A VST3 component state split at the end of the plug-in's block: the block, then the trailer the
    framework's client appends (zero, private data, length, marker). */
struct Vst3State
{
    explicit Vst3State (const juce::MemoryBlock& state)
    {
        const auto* bytes = static_cast<const char*> (state.getData());
        const auto blockSize = 9 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        block = juce::MemoryBlock (bytes, blockSize);
        trailer = juce::MemoryBlock (bytes + blockSize, state.getSize() - blockSize);
    }

    [[nodiscard]] juce::uint64 storedLength() const
    {
        return juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (trailer.getData()) + trailer.getSize() - (size_t) trailerMarker.length() - 8);
    }

    /** The block and trailer with the trailer's length field replaced. */
    [[nodiscard]] juce::MemoryBlock withLength (juce::uint64 length) const
    {
        auto result = block;
        result.append (trailer.getData(), trailer.getSize());
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (result.getData()) + result.getSize() - (size_t) trailerMarker.length() - 8, &littleEndian, 8);
        return result;
    }

    juce::MemoryBlock block, trailer;
};

struct TrailerCase
{
    const char* name;
    std::function<juce::MemoryBlock (const Vst3State&)> make;
    bool accepted; ///< read without the trailer: the block's own document is whole
};

std::vector<TrailerCase> trailerCases()
{
    const auto marker = juce::MemoryBlock (trailerMarker.toRawUTF8(), (size_t) trailerMarker.length());

    return {
        { "length too large", [] (const Vst3State& s) { return s.withLength (s.storedLength() + 4096); }, false },
        { "length larger than the whole block", [] (const Vst3State& s) { return s.withLength (s.block.getSize() + s.trailer.getSize()); }, false },
        { "length too small", [] (const Vst3State& s) { return s.withLength (s.storedLength() - 5); }, false },
        { "length zero", [] (const Vst3State& s) { return s.withLength (0); }, false },
        { "length wrapped past zero", [] (const Vst3State& s) { return s.withLength (~(juce::uint64) 0 - 20); }, false },
        { "length of the top bit", [] (const Vst3State& s) { return s.withLength ((juce::uint64) 1 << 63); }, false },
        { "marker without data", [marker] (const Vst3State& s) { auto b = s.block; b.append (marker.getData(), marker.getSize()); return b; }, false },
        { "marker only", [marker] (const Vst3State&) { return marker; }, false },
        { "marker after a cut-off block", [marker] (const Vst3State& s) { auto b = juce::MemoryBlock (s.block.getData(), s.block.getSize() / 2); b.append (s.trailer.getData(), s.trailer.getSize()); return b; }, false },
        // Without the marker at its end the block carries no trailer, as from older framework versions.
        { "trailer cut in half", [] (const Vst3State& s) { auto b = s.block; b.append (s.trailer.getData(), s.trailer.getSize() / 2); return b; }, true },
    };
}

/** Sets the volume as host automation does; a VST3 host hands it over with the next block. */
void setVolume (vyrhost::PluginSession& session, float value)
{
    EXPECT_TRUE (session.setParameter (vyrhost::getParameterId (volumeOf (session)), value));
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    session.process (silence, nullptr, rate, { 64 });
}

/** An instance whose settings differ from the saved block's: volume -12 dB. */
std::unique_ptr<vyrhost::PluginSession> loadQuietInstance (const BuiltModule& module)
{
    auto session = loadModule (module);

    if (session != nullptr)
        setVolume (*session, quietVolume);

    return session;
}

/** Plays noise through a prepared instance block by block, as a host's audio callback. */
class Player
{
public:
    explicit Player (juce::AudioPluginInstance& p) : instance (p)
    {
        instance.setPlayConfigDetails (2, 2, rate, blockSize);
        instance.prepareToPlay (rate, blockSize);
    }

    ~Player() { instance.releaseResources(); }

    /** Plays the number of samples and returns the largest deviation of the output from
        gain x input over them. */
    float play (int numSamples, float gain)
    {
        float worst = 0.0f;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, *input, ch, position, blockSize);

            juce::MidiBuffer midi;
            instance.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    worst = std::max (worst, std::abs (buffer.getSample (ch, i) - gain * input->getSample (ch, position + i)));

            position = (position + blockSize) % (input->getNumSamples() - blockSize);
        }

        return worst;
    }

private:
    juce::AudioPluginInstance& instance;
    std::optional<juce::AudioBuffer<float>> input = vyrhost::makeTestSignal ("noise:-18", 2, 48000, rate);
    int position = 0;
};

//==============================================================================
class Vst3TrailerTest : public testing::Test
{
protected:
    const BuiltModule vst3 { "VST3", VYREQ_VST3_PATH };

    /** A saved state whose settings differ from the target's: volume +12 dB. */
    Vst3State savedLoudState()
    {
        auto source = loadModule (vst3);
        EXPECT_NE (source, nullptr);
        setVolume (*source, loudVolume);
        return Vst3State (Vst3Component (source->getInstance()).getState());
    }
};

TEST_F (Vst3TrailerTest, DamagedTrailersAreRefusedByAFreshInstance)
{
    const auto saved = savedLoudState();
    ASSERT_GT (saved.trailer.getSize(), (size_t) trailerMarker.length() + 16);
    ASSERT_EQ (saved.storedLength(), saved.trailer.getSize() - (size_t) trailerMarker.length() - 16);
    ASSERT_TRUE (documentOf (saved.block).contains ("volume=\"1.0\""));

    for (const auto& c : trailerCases())
    {
        SCOPED_TRACE (c.name);
        auto target = loadQuietInstance (vst3);
        ASSERT_NE (target, nullptr);
        const Vst3Component component (target->getInstance());
        ASSERT_TRUE (component.isValid());
        const auto before = component.getState();
        ASSERT_TRUE (documentOf (Vst3State (before).block).contains ("volume=\"0.25\""));

        EXPECT_EQ (component.setState (c.make (saved)), c.accepted ? Steinberg::kResultTrue : Steinberg::kResultFalse);

        const Vst3State after (component.getState());
        EXPECT_TRUE (after.block == (c.accepted ? saved.block : Vst3State (before).block));
        EXPECT_TRUE (after.trailer == saved.trailer); // the bypass stays off
    }

    // The undamaged state still loads.
    auto target = loadQuietInstance (vst3);
    ASSERT_NE (target, nullptr);
    auto whole = saved.block;
    whole.append (saved.trailer.getData(), saved.trailer.getSize());
    EXPECT_EQ (Vst3Component (target->getInstance()).setState (whole), Steinberg::kResultTrue);
    EXPECT_TRUE (Vst3State (Vst3Component (target->getInstance()).getState()).block == saved.block);
}

TEST_F (Vst3TrailerTest, DamagedTrailersLeaveAPlayingInstancePlayingUnchanged)
{
    const auto saved = savedLoudState();

    for (const auto& c : trailerCases())
    {
        SCOPED_TRACE (c.name);
        auto target = loadQuietInstance (vst3);
        ASSERT_NE (target, nullptr);
        const Vst3Component component (target->getInstance());
        ASSERT_TRUE (component.isValid());
        Player player (target->getInstance());
        player.play (settledSamples, quietGain);
        const auto before = Vst3State (component.getState()).block;

        EXPECT_EQ (component.setState (c.make (saved)), c.accepted ? Steinberg::kResultTrue : Steinberg::kResultFalse);

        if (c.accepted)
        {
            // The saved +12 dB, after the fade that follows a load and the volume's ramp from -12 dB.
            player.play (settledSamples, loudGain);
            EXPECT_EQ (player.play (8 * blockSize, loudGain), 0.0f);
            EXPECT_TRUE (Vst3State (component.getState()).block == saved.block);
        }
        else
        {
            // Not a sample differs: no fade, no reset, the same -12 dB.
            EXPECT_EQ (player.play (8 * blockSize, quietGain), 0.0f);
            EXPECT_TRUE (Vst3State (component.getState()).block == before);
        }
    }
}

//==============================================================================
/** Damaged documents inside well-formed blocks: the framework's own XML parser hangs on the first,
    overflows its stack on the second and takes time in proportion to the square of the names in
    the last; then the hostile table every reader refuses. None must change anything. */
std::vector<std::pair<std::string, juce::String>> hostileDocuments()
{
    const auto deep = juce::String ("<vyr version=\"3\">") + juce::String::repeatedString ("<a>", 200000);

    juce::MemoryOutputStream names;
    names << "<vyr version=\"3\"";

    for (int i = 0; i < 200000; ++i)
        names << " n" << i << "=\"1\"";

    names << "><program volume=\"1\"/></vyr>";

    std::vector<std::pair<std::string, juce::String>> documents {
        { "processing instruction inside the root", "<vyr version=\"3\"><program volume=\"1\"> <?x y?>text</program></vyr>" },
        { "deep nesting", deep },
        { "document type", "<!DOCTYPE vyr [<!ENTITY e \"&e;\">]><vyr version=\"3\"><program volume=\"&e;\"/></vyr>" },
        { "foreign root", "<programs><vyr version=\"3\"><program volume=\"1\"/></vyr></programs>" },
        { "truncated text", "<vyr curprogram=\"0\" version=\"3\"><program volume=\"1\"/><parametriceq><eq" },
        { "truncated inside the root tag", "<vyr curprogram=\"0\" version=\"3\" " },
        { "many distinct names", names.toString() },
    };

    for (const auto& document : hostileDocumentTable ("vyr"))
        if (document.refused)
            documents.emplace_back (document.name, juce::String::fromUTF8 (document.text().c_str()));

    return documents;
}

/** Hands the instance a host state of its format that carries the block; whether it took it, where
    the format answers (VST2 has no answer to a chunk). */
std::optional<bool> giveHostState (const BuiltModule& module, vyrhost::PluginSession& target, juce::MemoryBlock block)
{
    const juce::String format (module.format);

    if (format == "VST3")
    {
        // With the trailer the module itself wrote, so that only the document is damaged.
        const Vst3Component component (target.getInstance());
        EXPECT_TRUE (component.isValid());
        const Vst3State own (component.getState());
        block.append (own.trailer.getData(), own.trailer.getSize());
        return component.setState (block) == Steinberg::kResultTrue;
    }

    if (format == "CLAP")
    {
        auto* clap = dynamic_cast<vyrhost::ClapPluginInstance*> (&target.getInstance());
        EXPECT_NE (clap, nullptr);
        return clap != nullptr && clap->loadState (block.getData(), block.getSize());
    }

    target.setState (hostStateFor (module, target, block));
    return {};
}

class HostileDocumentTest : public testing::TestWithParam<BuiltModule>
{
protected:
    /** A document that overflowed the stack of the reader that scanned it before parsing it. */
    const juce::String stackOverflow { juce::String::fromUTF8 (hostileDocumentTable ("vyr").front().text().c_str()) };
};

TEST_P (HostileDocumentTest, RefusedWithNothingChanged)
{
    const auto& module = GetParam();

    for (const auto& [name, text] : hostileDocuments())
    {
        SCOPED_TRACE (name);
        auto target = loadQuietInstance (module);
        ASSERT_NE (target, nullptr);
        const auto before = pluginBlockOf (module, target->getState());
        ASSERT_GT (before.getSize(), 9u);

        EXPECT_NE (giveHostState (module, *target, documentBlock (text)), std::optional<bool> (true));
        EXPECT_TRUE (pluginBlockOf (module, target->getState()) == before);
        EXPECT_FLOAT_EQ (volumeOf (*target).getValue(), quietVolume);
    }
}

TEST_P (HostileDocumentTest, AStateThatOverflowedTheStackLeavesAPlayingInstancePlaying)
{
    const auto& module = GetParam();
    auto target = loadQuietInstance (module);
    ASSERT_NE (target, nullptr);
    Player player (target->getInstance());
    player.play (settledSamples, quietGain);
    const auto before = pluginBlockOf (module, target->getState());

    EXPECT_NE (giveHostState (module, *target, documentBlock (stackOverflow)), std::optional<bool> (true));

    // Not a sample differs: no fade, no reset, the same -12 dB.
    EXPECT_EQ (player.play (8 * blockSize, quietGain), 0.0f);
    EXPECT_TRUE (pluginBlockOf (module, target->getState()) == before);
}

TEST_P (HostileDocumentTest, ANewInstanceComesUpAndPlaysBesideHostileDefaultPresetAndSettings)
{
    // Where a fresh instance looks for them: none beside the module, none set by the user.
    const juce::File settingsFolder ("~/.mavo");
    const auto userPresets = settingsFolder.getChildFile ("VYR-EQ/presets/Hostile");
    const auto settingsText = hostileDocumentTable ("PROPERTIES").front().text();
    ASSERT_TRUE (userPresets.createDirectory().wasOk());
    ASSERT_TRUE (userPresets.getChildFile ("default.vyreq").replaceWithText (stackOverflow));
    ASSERT_TRUE (settingsFolder.getChildFile ("VYR-EQ.xml").replaceWithData (settingsText.data(), settingsText.size()));
    ASSERT_TRUE (settingsFolder.getChildFile ("VYR-EQ.xml.pending-0123456789ab").replaceWithData (settingsText.data(), settingsText.size()));
    const juce::ScopeGuard removeThem { [&]
    {
        userPresets.deleteRecursively();

        for (const auto& file : settingsFolder.findChildFiles (juce::File::findFiles, false, "VYR-EQ.xml*"))
            file.deleteFile();
    } };

    auto session = loadModule (GetParam());
    ASSERT_NE (session, nullptr);
    // The default 0 dB, after the fade-in of the first blocks.
    EXPECT_FLOAT_EQ (volumeOf (*session).getValue(), 0.5f);
    Player player (session->getInstance());
    player.play (settledSamples, 1.0f);
    EXPECT_LT (player.play (8 * blockSize, 1.0f), 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostileDocumentTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
