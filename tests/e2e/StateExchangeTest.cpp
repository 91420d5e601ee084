#include "BuiltModules.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int numPluginParameters = 390;
constexpr int numGlobalParameters = 22;
constexpr int numParametersPerBand = 23;

/** The plug-in's own block (copyXmlToBinary: "VC2!", length, text, zero) inside what a host
    format stores: VST3 hosts keep it base64-encoded in the component state, VST2 hosts in an
    FXB bank chunk, CLAP hosts as it is. */
juce::MemoryBlock pluginBlockOf (const BuiltModule& module, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock data (hostState);

    if (juce::String (module.format) == "VST3")
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};

        data.reset();
        data.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    }

    const auto* bytes = static_cast<const char*> (data.getData());

    for (size_t i = 0; i + 8 < data.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
        {
            const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + i + 4);
            return juce::MemoryBlock (bytes + i, std::min (data.getSize() - i, length + 9));
        }
    }

    return {};
}

/** A host state of the module's format that carries the given plug-in block. */
juce::MemoryBlock hostStateFor (const BuiltModule& module, vyrhost::PluginSession& session, const juce::MemoryBlock& block)
{
    const juce::String format (module.format);

    if (format == "VST3")
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (state, result);
        return result;
    }

    if (format == "VST2")
    {
        // The session's own bank, with its chunk replaced: FXB sizes are big-endian, the chunk
        // size at byte 156 and the chunk from byte 160.
        auto bank = session.getState();
        bank.setSize (160);
        bank.append (block.getData(), block.getSize());
        auto* header = static_cast<char*> (bank.getData());
        const auto put = [header] (size_t offset, juce::uint32 value)
        {
            const auto bigEndian = juce::ByteOrder::swapIfLittleEndian (value);
            std::memcpy (header + offset, &bigEndian, 4);
        };
        put (4, (juce::uint32) bank.getSize() - 8);
        put (156, (juce::uint32) block.getSize());
        return bank;
    }

    return block;
}

bool isMidiMetaParameter (int index) { return index >= 10 && index <= 13; }

/** Band reserves travel in no document: they are left at their defaults. */
bool isBandReserve (int index) { return index >= numGlobalParameters && (index - numGlobalParameters) % numParametersPerBand >= 15; }
bool isBandOn (int index) { return index >= numGlobalParameters && (index - numGlobalParameters) % numParametersPerBand == 6; }

/** Every saved parameter away from its default; every band on, since a band that is off is saved
    without its values. */
void makeNonDefault (vyrhost::PluginSession& session)
{
    const auto& parameters = session.getInstance().getParameters();
    ASSERT_GE (parameters.size(), numPluginParameters);

    for (int i = 0; i < numPluginParameters; ++i)
    {
        if (isMidiMetaParameter (i) || isBandReserve (i))
            continue;

        const auto value = isBandOn (i) ? 1.0f : std::fmod (0.37f + 0.61f * (float) i, 1.0f);
        parameters[i]->setValueNotifyingHost (value);
    }
}

void settle (vyrhost::PluginSession& session)
{
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    session.process (silence, nullptr, 48000.0, { 256 });
}

class StateExchangeTest : public testing::TestWithParam<std::tuple<BuiltModule, BuiltModule>>
{
};

TEST_P (StateExchangeTest, StateSavedInOneFormatRestoresIdenticalParametersInAnother)
{
    const auto& [from, to] = GetParam();
    auto source = loadModule (from);
    auto target = loadModule (to);
    ASSERT_TRUE (source != nullptr && target != nullptr);

    makeNonDefault (*source);
    settle (*source);
    const auto block = pluginBlockOf (from, source->getState());
    ASSERT_GT (block.getSize(), 9u);

    target->setState (hostStateFor (to, *target, block));
    settle (*target);

    // The host caches the values it set, before the plug-in quantised them; what the plug-in saved
    // is what an instance of the source's own format restores.
    auto reference = loadModule (from);
    ASSERT_TRUE (reference != nullptr);
    reference->setState (source->getState());
    settle (*reference);

    const auto& expected = reference->getInstance().getParameters();
    const auto& actual = target->getInstance().getParameters();
    int differing = 0;

    for (int i = 0; i < numPluginParameters; ++i)
    {
        if (isMidiMetaParameter (i))
            continue;

        EXPECT_NEAR (actual[i]->getValue(), expected[i]->getValue(), 1.0e-6)
            << i << " " << vyrhost::getParameterId (*expected[i]);
        differing += std::abs (expected[i]->getValue() - expected[i]->getDefaultValue()) > 1.0e-3f ? 1 : 0;
    }

    // The source really was away from its defaults, so equality means something.
    EXPECT_GT (differing, 150);

}

std::vector<std::tuple<BuiltModule, BuiltModule>> formatPairs()
{
    std::vector<std::tuple<BuiltModule, BuiltModule>> pairs;

    for (const auto& from : builtModules())
        for (const auto& to : builtModules())
            pairs.emplace_back (from, to);

    return pairs;
}

INSTANTIATE_TEST_SUITE_P (Formats, StateExchangeTest, testing::ValuesIn (formatPairs()),
                          [] (const auto& info) { return std::string (std::get<0> (info.param).format) + "_to_" + std::get<1> (info.param).format; });
} // namespace
