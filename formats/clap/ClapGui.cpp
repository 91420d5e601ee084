/*
 * Embeds the processor's editor in a host-provided X11 window and converts sizes between the
 * host's physical pixels and the editor's logical pixels. create() builds the editor once and
 * listens to it, setParent() attaches it to the host window, and destroy() detaches it and tells
 * the processor before deleting it. Every size the host sends or reads goes through scale(). While
 * setSize() runs, resizingFromHost is set, so the host's own resize is not sent back to it as a
 * resize request.
 */
#include "ClapGui.h"

#include <cmath>
#include <cstring>

namespace vyrclap
{
ClapGui::ClapGui (juce::AudioProcessor& p, const clap_host_t& h)
    : processor (p), host (h)
{
    // A host without get_extension leaves hostGui null, and componentMovedOrResized then never
    // asks the host for a resize.
    if (host.get_extension != nullptr)
        hostGui = static_cast<const clap_host_gui_t*> (host.get_extension (&host, CLAP_EXT_GUI));
}

ClapGui::~ClapGui()
{
    destroy();
}

bool ClapGui::isApiSupported (const char* api, bool isFloating) noexcept
{
    // Only embedded X11 windows are accepted; a null api or any floating request returns false.
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating;
}

bool ClapGui::create()
{
    // A second create() keeps the existing editor, so the listener is added only once.
    if (editor != nullptr)
        return true;

    // The editor is owned by this unique_ptr from here on, so only destroy() deletes it.
    editor.reset (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    editor->addComponentListener (this);
    return true;
}

void ClapGui::destroy()
{
    // With no editor this does nothing, so calling destroy() twice is harmless, as when the
    // destructor follows an explicit destroy().
    if (editor == nullptr)
        return;

    // Unhooked before teardown, so no further resize reaches componentMovedOrResized.
    editor->removeComponentListener (this);
    editor->removeFromDesktop();

    // As in JUCE's own clients: the processor forgets its editor before the editor goes.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

bool ClapGui::setParent (const clap_window_t& window)
{
    // Refuses calls made before create(), and any window that is not a nonzero X11 handle.
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, CLAP_WINDOW_API_X11) != 0
        || window.x11 == 0)
        return false;

    // The X11 window id is passed as the native parent handle, with no style flags.
    editor->addToDesktop (0, reinterpret_cast<void*> (window.x11));
    return true;
}

bool ClapGui::show()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (true);
    return true;
}

bool ClapGui::hide()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (false);
    return true;
}

bool ClapGui::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    // The host gets physical pixels: a 400x300 editor at scale 1.5 reports 600x450.
    width = (uint32_t) std::lround (editor->getWidth() * scale());
    height = (uint32_t) std::lround (editor->getHeight() * scale());
    return true;
}

bool ClapGui::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool ClapGui::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    if (editor == nullptr)
        return false;

    // Starts from zeroed hints, so every field not set below reads as false or 0.
    hints = {};
    hints.can_resize_horizontally = editor->isResizable();
    hints.can_resize_vertically = editor->isResizable();

    if (const auto* constrainer = editor->getConstrainer())
    {
        if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
        {
            hints.preserve_aspect_ratio = true;
            // The ratio goes out as a fraction over 1000: a ratio of 1.5 becomes 1500:1000. Finer
            // ratios are rounded to three decimals.
            hints.aspect_ratio_width = (uint32_t) std::lround (ratio * 1000.0);
            hints.aspect_ratio_height = 1000;
        }
    }

    return true;
}

bool ClapGui::adjustSize (uint32_t& width, uint32_t& height) const
{
    // Fixed-size editors refuse any adjustment, so the host keeps the size reported by getSize().
    if (editor == nullptr || ! editor->isResizable())
        return false;

    const auto s = scale();
    // Converts the host's proposal to logical pixels: 900x600 at scale 1.5 becomes 600x400.
    auto bounds = juce::Rectangle<int> (0, 0, (int) std::lround (width / s), (int) std::lround (height / s));

    if (auto* constrainer = editor->getConstrainer())
    {
        const auto current = editor->getBounds().withPosition (0, 0);
        // Clamps the proposal to the constrainer's limits inside a 65536-pixel square, as if the
        // bottom-right corner were dragged. The top-left stays fixed, and any aspect-ratio
        // correction moves only the bottom and right edges.
        constrainer->checkBounds (bounds, current, { 0, 0, 1 << 16, 1 << 16 }, false, false, true, true);
    }

    // Converts back to physical pixels; rounding in both directions can leave the result a pixel
    // away from the proposal.
    width = (uint32_t) std::lround (bounds.getWidth() * s);
    height = (uint32_t) std::lround (bounds.getHeight() * s);
    return true;
}

bool ClapGui::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;

    const auto s = scale();
    // While the host's size is being applied, componentMovedOrResized sees the flag and does not
    // request that same size back. The setter restores false when this returns.
    const juce::ScopedValueSetter<bool> fromHost (resizingFromHost, true);
    editor->setSize ((int) std::lround (width / s), (int) std::lround (height / s));
    return true;
}

void ClapGui::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The editor resized itself (its own corner or a scale change): ask the host for the room.
    if (! wasResized || resizingFromHost || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    // Asks for the editor's new size in physical pixels, scaled the same way as in getSize().
    hostGui->request_resize (&host,
                             (uint32_t) std::lround (component.getWidth() * scale()),
                             (uint32_t) std::lround (component.getHeight() * scale()));
}

double ClapGui::scale() const
{
    if (editor == nullptr)
        return 1.0;

    // The factor comes from where the editor sits on screen. A zero or negative factor falls back
    // to 1, so the divisions in adjustSize() and setSize() stay defined.
    const auto s = (double) juce::Component::getApproximateScaleFactorForComponent (editor.get());
    return s > 0.0 ? s : 1.0;
}
}
