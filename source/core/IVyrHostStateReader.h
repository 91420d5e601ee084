#pragma once

/** A host state restore that tells whether it took the block. juce::AudioProcessor's
    setStateInformation returns nothing, so a format layer that can report a refused state to its
    host (a VST3 setState answer, a CLAP state.load result) asks this instead.
    Nothing is ever deleted through this interface, so it declares no destructor. */
class IVyrHostStateReader
{
public:
    /** Applies a host state block as setStateInformation does; false when the block was refused
        and nothing changed. */
    virtual bool readHostState (const void* data, int sizeInBytes) = 0;

protected:
    ~IVyrHostStateReader() = default;
};
