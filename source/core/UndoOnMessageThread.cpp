#include "UndoOnMessageThread.h"

UndoOnMessageThread::UndoOnMessageThread (juce::UndoManager& um, juce::AudioProcessorValueTreeState& tree)
    : undoManager (um), treeState (tree), link (std::make_shared<Link>())
{
    link->owner = this;
}

UndoOnMessageThread::~UndoOnMessageThread()
{
    // Waits for a handed-over step that is running, and keeps a later one from reaching us.
    const std::lock_guard<std::mutex> guard (link->lock);
    link->owner = nullptr;
}

//==============================================================================
bool UndoOnMessageThread::isRecordingThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void UndoOnMessageThread::beginNewTransaction()
{
    if (isRecordingThread())
        undoManager.beginNewTransaction();
}

void UndoOnMessageThread::perform (std::unique_ptr<juce::UndoableAction> action)
{
    if (isRecordingThread())
        undoManager.perform (action.release());
}

void UndoOnMessageThread::endRestore()
{
    if (isRecordingThread())
    {
        undoManager.beginNewTransaction();
        return;
    }

    juce::MessageManager::callAsync ([weakLink = std::weak_ptr<Link> (link)] {
        if (const auto strong = weakLink.lock())
        {
            const std::lock_guard<std::mutex> guard (strong->lock);

            if (strong->owner != nullptr)
                strong->owner->dropHistory();
        }
    });
}

void UndoOnMessageThread::dropHistory()
{
    // The tree records parameter changes on its timer; copying its state records the restore's
    // pending ones now, so that none of them is left to be recorded into the fresh history.
    treeState.copyState();
    undoManager.clearUndoHistory();
}
