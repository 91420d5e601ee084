#pragma once

#include "AtomicValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <unordered_map>

/** Which host parameter each MIDI controller drives, and the MIDI-learn state.

    Slots and the learn target hold a parameter's position in the processor's parameter list, one
    atomic int each. Any thread may replace them while the audio thread reads them: there is no text
    that could tear or be freed under a reader, and nothing allocates. IDs are translated only at the
    edges (state document, parameter listener) through a table fixed at construction.
*/
class VyrMidiMap
{
public:
    static constexpr int numControllers = 128;
    /** Slot or learn-target value meaning "no parameter". */
    static constexpr int noParameter = -1;

    /** parameters: the processor's parameters in host order (all of them ranged); they must outlive
        the map and are never added to or removed afterwards. */
    explicit VyrMidiMap (const juce::Array<juce::AudioProcessorParameter*>& parameters);
    virtual ~VyrMidiMap() = default;

    //==============================================================================
    /** True for a MIDI controller number (0..127): the only numbers that may index the map. */
    [[nodiscard]] static constexpr bool isController (int number) noexcept { return number >= 0 && number < numControllers; }

    /** ID of the parameter the controller drives; empty when it is unmapped or the number is no
        controller. For the state writer. */
    [[nodiscard]] juce::String getParameterId (int controller) const;

    /** Maps the controller to the parameter with this ID; an empty ID unmaps it. Returns false and
        changes nothing when the number is no controller. An ID that no parameter has (written by
        another version) is kept for getParameterId, so saving gives it back, but drives nothing;
        then the result is false. For the state reader. Not for the audio thread. */
    bool setParameterId (int controller, const juce::String& parameterId);

    /** Unmaps every controller. Any thread. */
    void clear() noexcept;

    //==============================================================================
    /** The parameter changed last, other than "midilearn"; an unknown ID leaves no target.
        The engine's listener, any thread (the audio thread while rendering offline). */
    void setLearnTarget (const juce::String& parameterId) noexcept;
    /** ID of the learn target; empty when there is none. */
    [[nodiscard]] juce::String getLearnTarget() const;

    //==============================================================================
    /** Position of the parameter the controller drives, or noParameter. Audio thread safe. */
    [[nodiscard]] int getParameterIndex (int controller) const noexcept;
    /** While learn is on and there is a target, maps the controller (0..127) to it. Audio thread. */
    void learn (int controller) noexcept;

    /** Position of the parameter with this ID, or noParameter. No allocation. */
    [[nodiscard]] int indexOf (const juce::String& parameterId) const noexcept;
    /** The parameter at a position, or nullptr when the position is out of range. */
    [[nodiscard]] juce::RangedAudioParameter* getParameter (int index) const noexcept;
    [[nodiscard]] int getNumParameters() const noexcept { return parameters.size(); }

    //==============================================================================
    /** "midilearn" is on; set by the engine's listener. */
    std::atomic<bool> learnEnabled { false };
    /** "midilock" is on: the state reader then keeps the map. Set by the engine's listener. */
    std::atomic<bool> lockEnabled { false };
    /** "midiclear" is at or past its switch point. The engine's listener clears the map when the
        switch rises past it; the state reader sets this before it restores the switch, so that a
        restore never clears. */
    std::atomic<bool> clearSwitchOn { false };

private:
    struct IdHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
    };

    /** Host order; fixed at construction, read from any thread. */
    juce::Array<juce::RangedAudioParameter*> parameters;
    std::unordered_map<juce::String, int, IdHash> indexById;

    std::array<std::atomic<int>, numControllers> parameterIndices;
    /** The ID of a slot that holds foreignParameter; written only by setParameterId. */
    std::array<AtomicValue<juce::String>, numControllers> foreignIds;
    /** Slot value: a parameter this version doesn't have, named in foreignIds. */
    static constexpr int foreignParameter = -2;
    std::atomic<int> learnTarget { noParameter };

    JUCE_DECLARE_NON_COPYABLE (VyrMidiMap)
};
