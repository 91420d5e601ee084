/*
 * Loads the VST3 module, wraps its component, and builds a second edit controller from the
 * module's factory connected to that component, as a host would. The tests then ask that
 * controller about the appended controller parameters: their place after the plug-in's own, their
 * ids, titles and flags, the MIDI mapping onto them, and how values are stored, clamped and
 * converted. SetUp must build the session, component and controller in that order, and TearDown
 * releases them in reverse.
 */
#include "BuiltModules.h"
#include "Vst3EditController.h"

#include <string>

// The VST3 module takes MIDI controllers as parameters, 130 on each of 16 channels (the 128
// controllers, aftertouch and pitch bend), appended to the plug-in's own. Hosts record them in
// projects and map controllers through them, so they must read as they always did: the values
// asserted here were taken from the module built by the framework's unchanged client.

namespace
{
using namespace Steinberg;

constexpr int32 pluginParameterCount = 392; ///< the plug-in's 391 and the framework's bypass
// 16 channels of 130 give 2080 controller parameters.
constexpr int32 controllersPerChannel = 130, channels = 16, controllerParameterCount = channels * controllersPerChannel;
// Controller parameter p has id firstControllerId + p, so the last one is firstControllerId +
// 2079.
constexpr Vst::ParamID firstControllerId = 0x6d636d00;

// Reads the UTF-16 text up to its terminating zero, so that titles and strings can be compared as
// std::string.
std::string text (const Vst::String128 s)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (s))).toStdString();
}

void setText (Vst::String128& s, const char* typed)
{
    // sizeof (s) is the destination's size in bytes, which bounds the copy so that it cannot
    // overrun the String128.
    juce::String (typed).copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (s), sizeof (s));
}

class Vst3MidiControllerParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = loadModule ({ "VST3", VYREQ_VST3_PATH });
        ASSERT_NE (session, nullptr);
        component = std::make_unique<Vst3Component> (session->getInstance());
        ASSERT_TRUE (component->isValid());
        // The controller needs the component for its controller class id and its connection point,
        // so it is made after the component.
        controller = std::make_unique<Vst3EditController> (juce::File (VYREQ_VST3_PATH), *component);
        ASSERT_TRUE (controller->isValid());
    }

    void TearDown() override
    {
        // The controller is released first so that it disconnects from the component while the
        // component is still alive.
        controller.reset();
        component.reset();
        session.reset();
    }

    std::unique_ptr<vyrhost::PluginSession> session;
    std::unique_ptr<Vst3Component> component;
    std::unique_ptr<Vst3EditController> controller;
};

TEST_F (Vst3MidiControllerParametersTest, ControllerParametersFollowThePluginsOwnWithTheirIdsTitlesAndFlags)
{
    auto& editController = controller->get();
    // 392 + 2080 = 2472 parameters.
    ASSERT_EQ (editController.getParameterCount(), pluginParameterCount + controllerParameterCount);

    for (int32 index = 0; index < pluginParameterCount; ++index)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (editController.getParameterInfo (index, info), kResultTrue) << index;
        EXPECT_FALSE (info.id >= firstControllerId && info.id < firstControllerId + controllerParameterCount) << index << " " << text (info.title);
        // rfind with position 0 gives 0 only when the title starts with "MIDI CC", so no plug-in
        // parameter may look like a controller.
        EXPECT_NE (text (info.title).rfind ("MIDI CC", 0), 0u) << index;
    }

    for (int32 p = 0; p < controllerParameterCount; ++p)
    {
        SCOPED_TRACE (testing::Message() << "controller parameter " << p);
        Vst::ParameterInfo info {};
        // Flags start with every bit set, so a getParameterInfo that leaves them untouched fails
        // the check that they are 0.
        info.flags = -1;
        ASSERT_EQ (editController.getParameterInfo (pluginParameterCount + p, info), kResultTrue);
        EXPECT_EQ (info.id, firstControllerId + (Vst::ParamID) p);
        // Index p gives channel p / 130 and controller p % 130; for example, p = 1047 gives "MIDI
        // CC 8|7".
        EXPECT_EQ (text (info.title), "MIDI CC " + std::to_string (p / controllersPerChannel) + "|" + std::to_string (p % controllersPerChannel));
        EXPECT_EQ (text (info.shortTitle), "");
        EXPECT_EQ (text (info.units), "");
        EXPECT_EQ (info.stepCount, 0);
        EXPECT_EQ (info.defaultNormalizedValue, 0.0);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
        EXPECT_EQ (info.flags, 0);
    }

    Vst::ParameterInfo beyond {};
    EXPECT_EQ (editController.getParameterInfo (pluginParameterCount + controllerParameterCount, beyond), kResultFalse);
    // Index 2472 is one past the end and -1 is before the start, so both are refused.
    EXPECT_EQ (editController.getParameterInfo (-1, beyond), kResultFalse);
}

TEST_F (Vst3MidiControllerParametersTest, MidiMappingAnswersEveryChannelAndControllerWithItsParameter)
{
    const auto mapping = controller->midiMapping();
    ASSERT_TRUE (mapping);

    for (int16 channel = 0; channel < channels; ++channel)
        for (Vst::CtrlNumber number = 0; number < controllersPerChannel; ++number)
        {
            Vst::ParamID id = Vst::kNoParamId;
            // Bus 0; for example, channel 2 and controller 5 must map to firstControllerId + 265.
            ASSERT_EQ (mapping->getMidiControllerAssignment (0, channel, number, id), kResultTrue) << channel << " " << number;
            EXPECT_EQ (id, firstControllerId + (Vst::ParamID) (channel * controllersPerChannel + number)) << channel << " " << number;
        }
}

TEST_F (Vst3MidiControllerParametersTest, ControllerParametersKeepWhatTheHostSetsAndConvertAsPlainNumbers)
{
    auto& editController = controller->get();

    struct Case
    {
        const char* what;
        Vst::ParamID id;
    };

    // Aftertouch on channel 9 is firstControllerId + 1040 + 128, and pitch bend on channel 16 is
    // firstControllerId + 15 * 130 + 129 = firstControllerId + 2079.
    const Case cases[] = { { "channel 1, controller 0", firstControllerId },
                           { "channel 1, controller 7", firstControllerId + 7 },
                           { "channel 9, aftertouch", firstControllerId + 8 * controllersPerChannel + Vst::kAfterTouch },
                           { "channel 16, pitch bend", firstControllerId + controllerParameterCount - 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (editController.getParamNormalized (c.id), 0.0);

        EXPECT_EQ (editController.setParamNormalized (c.id, 0.25), kResultTrue);
        EXPECT_EQ (editController.getParamNormalized (c.id), 0.25);
        // The last id has no parameter after it, so its neighbour is the one before.
        EXPECT_EQ (editController.getParamNormalized (c.id + 1 == firstControllerId + controllerParameterCount ? c.id - 1 : c.id + 1), 0.0)
            << "a neighbour keeps its value";
        // Values outside 0 to 1 are still accepted but clamped: 1.5 reads back as 1.0 and -0.5 as
        // 0.0.
        EXPECT_EQ (editController.setParamNormalized (c.id, 1.5), kResultTrue);
        EXPECT_EQ (editController.getParamNormalized (c.id), 1.0);
        EXPECT_EQ (editController.setParamNormalized (c.id, -0.5), kResultTrue);
        EXPECT_EQ (editController.getParamNormalized (c.id), 0.0);
        // 0.0078125 is 1/128, which is exact in a double, so the comparison can be exact.
        EXPECT_EQ (editController.setParamNormalized (c.id, 0.0078125), kResultTrue);
        EXPECT_EQ (editController.getParamNormalized (c.id), 0.0078125);

        struct Shown
        {
            double value;
            const char* text;
        };
        // Values are shown with four decimals, so 1/3 rounds to "0.3333".
        for (const auto& shown : { Shown { 0.0, "0.0000" }, Shown { 0.5, "0.5000" }, Shown { 1.0 / 3.0, "0.3333" }, Shown { 1.0, "1.0000" } })
        {
            Vst::String128 result {};
            EXPECT_EQ (editController.getParamStringByValue (c.id, shown.value, result), kResultTrue);
            EXPECT_EQ (text (result), shown.text);
        }

        Vst::String128 typed {};
        double value = -1.0;
        setText (typed, "0.25");
        EXPECT_EQ (editController.getParamValueByString (c.id, typed, value), kResultTrue);
        EXPECT_EQ (value, 0.25);
        setText (typed, "loud");
        value = -1.0;
        // Text that does not parse is refused, and the -1 sentinel shows that value is left
        // unwritten.
        EXPECT_EQ (editController.getParamValueByString (c.id, typed, value), kResultFalse);
        EXPECT_EQ (value, -1.0);

        // Plain and normalized values are the same number, so both conversions return their input.
        EXPECT_EQ (editController.normalizedParamToPlain (c.id, 0.3), 0.3);
        EXPECT_EQ (editController.plainParamToNormalized (c.id, 0.7), 0.7);
    }

    // Past the last controller there is no parameter.
    const auto unknown = firstControllerId + controllerParameterCount;
    Vst::String128 result {};
    // For an id past the range, setting and formatting fail and reading gives 0, yet conversion
    // still returns its input.
    EXPECT_EQ (editController.setParamNormalized (unknown, 0.5), kResultFalse);
    EXPECT_EQ (editController.getParamNormalized (unknown), 0.0);
    EXPECT_EQ (editController.getParamStringByValue (unknown, 0.5, result), kResultFalse);
    EXPECT_EQ (editController.normalizedParamToPlain (unknown, 0.3), 0.3);
}
} // namespace
