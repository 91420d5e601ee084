#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>

/** The processor's undo history as any thread may reach it: the history is touched on the message
    thread only, where the parameter tree records its changes into it too (the framework's
    undo manager is not thread-safe).

    A state restored on another thread (a host's thread, or the processor's creation) records
    nothing. It hands a step over to the message thread instead, which lets the tree record what
    that restore changed and then drops the history: its steps lead back to a state the host has
    replaced, and undoing one would mix the two.
*/
class UndoOnMessageThread final
{
public:
    /** Both must outlive this object. */
    UndoOnMessageThread (juce::UndoManager& undoManager, juce::AudioProcessorValueTreeState& treeState);
    ~UndoOnMessageThread();

    //==============================================================================
    /** Whether the calling thread may use the history: it is the message thread. */
    [[nodiscard]] static bool isRecordingThread();

    /** On the message thread, begins a new transaction; elsewhere does nothing. */
    void beginNewTransaction();

    /** On the message thread, performs action as a step of the open transaction; elsewhere deletes
        it unperformed (the caller has applied what it does). */
    void perform (std::unique_ptr<juce::UndoableAction> action);

    /** Ends a state restore: on the message thread the next edit opens a new transaction; elsewhere
        the history is dropped on the message thread once the tree has recorded the restore. */
    void endRestore();

private:
    /** What a handed-over step reaches: null once this object is gone. */
    struct Link
    {
        std::mutex lock;
        UndoOnMessageThread* owner = nullptr;
    };

    void dropHistory();

    juce::UndoManager& undoManager;
    juce::AudioProcessorValueTreeState& treeState;
    const std::shared_ptr<Link> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoOnMessageThread)
};
