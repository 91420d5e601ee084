#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <vector>

namespace editor_test
{
/** What a host hears from the processor: every parameter value it is told about and every
    begin/end of a change gesture, in the order they arrive. */
class RecordingHost final : public juce::AudioProcessorListener
{
public:
    enum class Kind { begin, value, end };

    struct Event
    {
        Kind kind;
        juce::String parameterId;
        float value; ///< normalised; 0 for gestures

        bool operator== (const Event& other) const
        {
            return kind == other.kind && parameterId == other.parameterId && juce::approximatelyEqual (value, other.value);
        }
    };

    explicit RecordingHost (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~RecordingHost() override { processor.removeListener (this); }

    void clear() { events.clear(); }

    /** The events of one parameter, in order. */
    [[nodiscard]] std::vector<Event> eventsOf (const juce::String& parameterId) const
    {
        std::vector<Event> result;

        for (const auto& e : events)
            if (e.parameterId == parameterId)
                result.push_back (e);

        return result;
    }

    /** The values the host was told for one parameter, in order. */
    [[nodiscard]] std::vector<float> valuesOf (const juce::String& parameterId) const
    {
        std::vector<float> result;

        for (const auto& e : eventsOf (parameterId))
            if (e.kind == Kind::value)
                result.push_back (e.value);

        return result;
    }

    /** True when the parameter changed at least once and every change arrived inside a begin/end
        pair, with every begin closed by an end. */
    [[nodiscard]] bool everyChangeInsideGesture (const juce::String& parameterId) const
    {
        int open = 0;
        bool changed = false;

        for (const auto& e : eventsOf (parameterId))
        {
            if (e.kind == Kind::begin)
                ++open;
            else if (e.kind == Kind::end)
                --open;
            else if (open <= 0)
                return false;
            else
                changed = true;

            if (open < 0)
                return false;
        }

        return changed && open == 0;
    }

    std::vector<Event> events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ Kind::value, idOf (index), value });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::begin, idOf (index), 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::end, idOf (index), 0.0f });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::String idOf (int index) const
    {
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (processor.getParameters()[index]))
            return withId->getParameterID();

        return juce::String (index);
    }

    juce::AudioProcessor& processor;
};

inline std::ostream& operator<< (std::ostream& os, const RecordingHost::Event& e)
{
    const char* kinds[] = { "begin", "value", "end" };
    return os << kinds[(int) e.kind] << ' ' << e.parameterId << ' ' << e.value;
}
} // namespace editor_test
