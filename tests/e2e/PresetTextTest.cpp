// Preset texts in any script, of any length, with line breaks and "&", in the description, author
// and tags: a host state carrying them is restored, and what the module then saves, in the host
// state or as a preset file, is restored in full by a new instance. A text longer than its field
// holds comes back cut to the field's length; the rest of the state is never lost.

#include "BuiltModules.h"
#include "HostStateBlocks.h"
#include "PresetTexts.h"

#include <filesystem>

namespace
{
/** What each field keeps of a text: the description 8,192 characters, the author 1,024 and each
    tag 64. The tags of these texts hold no spaces: each is one tag. */
constexpr int descriptionLength = 8192, authorLength = 1024, tagLength = 64;

using namespace preset_texts;

std::vector<Text> texts()
{
    return {
        { "Cyrillic, 4,097 characters", repeatedTo (cyrillic, 4097) },
        { "Japanese, 5,000 characters", repeatedTo (japanese, 5000) },
        { "Japanese, longer than a description holds", repeatedTo (japanese, 9000) },
        { "emoji outside the basic plane", repeatedTo (emoji, 3000) },
        { "5,000 lines", repeatedTo ("l\n", 5000 * 2 - 1) },
        { "4,100 ampersands", juce::String::repeatedString ("&", 4100) },
        { "markup and quotes", repeatedTo ("<b>\"'&amp;'\"</b>", 3000) },
    };
}

struct Field
{
    const char* attribute;
    int length;
};

constexpr Field fields[] = { { "description", descriptionLength }, { "author", authorLength }, { "tags", tagLength } };

/** "volume" 0.25 is -12 dB; a fresh instance has 0.5, 0 dB. */
constexpr float savedVolume = 0.25f;

float volumeOf (vyrhost::PluginSession& session)
{
    return session.getInstance().getParameters()[1]->getValue();
}

class PresetTextTest : public testing::TestWithParam<BuiltModule>
{
protected:
    // Not left for other tests: a fresh instance of theirs would load it.
    void TearDown() override { defaultPreset.deleteFile(); }

    /** The presets folder a fresh instance uses: none beside the module, none set by the user. */
    const juce::File defaultPreset = juce::File ("~/.mavo/VYR-EQ/presets/default.vyreq");
};

TEST_P (PresetTextTest, EveryTextInEveryFieldSurvivesHostStateAndPresetFile)
{
    const auto& module = GetParam();
    auto source = loadModule (module);
    auto target = loadModule (module);
    ASSERT_TRUE (source != nullptr && target != nullptr);

    // A state of the module's own with the volume away from its default, as a host gives it back.
    ASSERT_TRUE (source->setParameter (vyrhost::getParameterId (*source->getInstance().getParameters()[1]), savedVolume));
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    source->process (silence, nullptr, 48000.0, { 64 });
    const auto own = pluginDocument (module, *source);
    ASSERT_NE (own, nullptr);

    for (const auto& field : fields)
    {
        for (const auto& [name, text] : texts())
        {
            SCOPED_TRACE (juce::String (field.attribute) + ": " + name);
            const auto expected = text.substring (0, field.length);

            juce::XmlElement document (*own);
            document.setAttribute (field.attribute, text);
            juce::MemoryBlock given;
            juce::AudioProcessor::copyXmlToBinary (document, given);
            source->setState (hostStateFor (module, *source, given));
            const auto saved = pluginDocument (module, *source);
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getStringAttribute (field.attribute), expected) << "as the module took it";

            // The module's own host state, in a second instance.
            target->setState (source->getState());
            EXPECT_FLOAT_EQ (volumeOf (*target), savedVolume) << "the host state was not restored";
            const auto restored = pluginDocument (module, *target);
            ASSERT_NE (restored, nullptr);
            EXPECT_EQ (restored->getStringAttribute (field.attribute), expected);

            // The module's own document as a preset file, loaded by a new instance as its default.
            const auto block = pluginBlockOf (module, source->getState());
            ASSERT_GT (block.getSize(), 9u);
            ASSERT_TRUE (defaultPreset.getParentDirectory().createDirectory());
            ASSERT_TRUE (defaultPreset.replaceWithData (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9));
            const auto fromPreset = loadModule (module);
            ASSERT_NE (fromPreset, nullptr);
            EXPECT_FLOAT_EQ (volumeOf (*fromPreset), savedVolume) << "the preset file was not read";
            const auto loaded = pluginDocument (module, *fromPreset);
            ASSERT_NE (loaded, nullptr);
            EXPECT_EQ (loaded->getStringAttribute (field.attribute), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PresetTextTest, testing::ValuesIn (builtModules()), moduleName);
} // namespace
