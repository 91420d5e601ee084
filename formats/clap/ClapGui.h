#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vyrclap
{
/** The processor's editor embedded in a host window through X11, sized in physical pixels.

    Main thread only. The editor is created on create() and deleted on destroy() (or with this
    object), always before the processor. */
class ClapGui final : private juce::ComponentListener
{
public:
    ClapGui (juce::AudioProcessor& processor, const clap_host_t& host);
    ~ClapGui() override;

    //==============================================================================
    [[nodiscard]] static bool isApiSupported (const char* api, bool isFloating) noexcept;

    bool create();
    void destroy();
    bool setParent (const clap_window_t& window);
    bool show();
    bool hide();

    //==============================================================================
    bool getSize (uint32_t& width, uint32_t& height) const;
    [[nodiscard]] bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const;
    /** Turns the host's proposal into the nearest size the editor accepts. */
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    /** Physical pixels per logical pixel of the editor. */
    [[nodiscard]] double scale() const;

    juce::AudioProcessor& processor;
    const clap_host_t& host;
    const clap_host_gui_t* hostGui = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingFromHost = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapGui)
};
}
