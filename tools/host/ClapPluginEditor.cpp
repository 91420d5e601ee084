/*
 * Hosts a CLAP plug-in's embedded X11 GUI inside a JUCE editor. The GUI is created at construction
 * but only parented and shown once the editor is on screen with a native peer; visibility and
 * hierarchy changes retry until that succeeds. Size changes flow both ways: resized() pushes
 * JUCE's size to the plug-in, and the context's resize callback applies the plug-in's requests.
 */
#include "ClapPluginEditor.h"

namespace vyrhost
{
ClapPluginEditor::ClapPluginEditor (juce::AudioProcessor& owner, const clap_plugin_t& p, const clap_plugin_gui_t& g,
                                    ClapHostContext& c)
    : AudioProcessorEditor (owner), plugin (p), gui (g), context (c)
{
    // When creation fails every later GUI call is skipped and the editor stays an empty 400 by 300
    // area.
    created = gui.create (&plugin, CLAP_WINDOW_API_X11, false);

    uint32_t width = 400, height = 300;
    if (created)
        gui.get_size (&plugin, &width, &height);

    addAndMakeVisible (embedded);
    setResizable (created && gui.can_resize (&plugin), false);
    setSize ((int) width, (int) height);

    // Captures this, so the destructor clears it before the editor goes away.
    context.onGuiResizeRequested = [this] (uint32_t w, uint32_t h)
    {
        setSize ((int) w, (int) h);
        return true;
    };
}

ClapPluginEditor::~ClapPluginEditor()
{
    context.onGuiResizeRequested = nullptr;

    if (created)
    {
        if (attached)
            gui.hide (&plugin);

        gui.destroy (&plugin);
    }

    processor.editorBeingDeleted (this);
}

void ClapPluginEditor::resized()
{
    embedded.setBounds (getLocalBounds());

    // Sizes are pushed only after the GUI is parented and only when the plug-in allows resizing.
    if (attached && gui.can_resize (&plugin))
        gui.set_size (&plugin, (uint32_t) getWidth(), (uint32_t) getHeight());
}

void ClapPluginEditor::visibilityChanged()
{
    attachWhenShowing();
}

void ClapPluginEditor::parentHierarchyChanged()
{
    attachWhenShowing();
}

void ClapPluginEditor::attachWhenShowing()
{
    // Attaching happens at most once and needs a native peer to take the window id from.
    if (! created || attached || ! isShowing() || getPeer() == nullptr)
        return;

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = embedded.getHostWindowID();

    // A zero window id means no native window yet; a later visibility or hierarchy change tries
    // again.
    if (window.x11 != 0 && gui.set_parent (&plugin, &window))
    {
        attached = true;
        gui.show (&plugin);
    }
}
}
