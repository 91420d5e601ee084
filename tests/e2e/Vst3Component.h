#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

/** The VST3 component behind a hosted instance, driven directly as a host calls it, so that
    setState's answer is seen (the framework's hosting layer drops it). */
class Vst3Component
{
public:
    explicit Vst3Component (juce::AudioPluginInstance& instance)
    {
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* found = nullptr;
        } visitor;

        instance.getExtensions (visitor);
        component = visitor.found;
    }

    /** False for an instance of another format. */
    [[nodiscard]] bool isValid() const noexcept { return component != nullptr; }

    /** The component itself, for the calls a host makes beyond state (valid instances only). */
    [[nodiscard]] Steinberg::Vst::IComponent& get() const noexcept { return *component; }

    /** The component state (empty when the component gives none). */
    [[nodiscard]] juce::MemoryBlock getState() const
    {
        Steinberg::MemoryStream stream;

        if (component->getState (&stream) != Steinberg::kResultOk)
            return {};

        return { stream.getData(), (size_t) stream.getSize() };
    }

    [[nodiscard]] Steinberg::tresult setState (const juce::MemoryBlock& state) const
    {
        Steinberg::MemoryStream stream (const_cast<void*> (state.getData()), (Steinberg::TSize) state.getSize());
        return component->setState (&stream);
    }

private:
    Steinberg::Vst::IComponent* component = nullptr;
};
