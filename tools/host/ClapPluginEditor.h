#pragma once

#include "ClapAbi.h"
#include "ClapHostContext.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace vyrhost
{
/** A CLAP plug-in's own GUI embedded in this host's window through X11: the plug-in's window is
    given an XEmbed host window as its parent once this component is on screen. Message thread only. */
class ClapPluginEditor final : public juce::AudioProcessorEditor
{
public:
    ClapPluginEditor (juce::AudioProcessor& owner, const clap_plugin_t& plugin, const clap_plugin_gui_t& gui,
                      ClapHostContext& context);
    ~ClapPluginEditor() override;

    /** False when the plug-in refused to create its GUI. */
    [[nodiscard]] bool isConnected() const noexcept { return created; }

    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void attachWhenShowing();

    const clap_plugin_t& plugin;
    const clap_plugin_gui_t& gui;
    ClapHostContext& context;
    // No key window of the embedding's own: the host's window keeps the X focus, as in a GTK or Qt
    // host, and receives every key the plug-in's window does not ask for.
    juce::XEmbedComponent embedded { false, false };
    bool created = false, attached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPluginEditor)
};
}
