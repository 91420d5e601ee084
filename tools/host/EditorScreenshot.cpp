#include "EditorScreenshot.h"

#include "BackgroundProcessing.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

// Xlib defines macros (None, Bool, Status, ...) that collide with JUCE's names: include it last.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace vyrhost
{
namespace
{
juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

/** Reads one channel out of an X pixel through its mask, scaled to 8 bits. */
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    auto shift = 0;
    while (((mask >> shift) & 1ul) == 0)
        ++shift;

    const auto maximum = mask >> shift;
    return static_cast<juce::uint8> (((pixel & mask) >> shift) * 255ul / maximum);
}

/** The window's current contents as the X server composes them, child windows of the same depth included. */
juce::Image readWindowPixels (::Window window, juce::String& error)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        error = "cannot open the X display";
        return {};
    }

    XSync (display, False);
    XWindowAttributes attributes {};
    juce::Image image;

    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
    {
        error = "the editor window has no size";
    }
    else if (auto* pixels = XGetImage (display, window, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height, AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);

        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel (pixels, x, y);
                image.setPixelAt (x, y, juce::Colour (channel (pixel, pixels->red_mask),
                                                      channel (pixel, pixels->green_mask),
                                                      channel (pixel, pixels->blue_mask)));
            }

        XDestroyImage (pixels);
    }
    else
    {
        error = "XGetImage failed";
    }

    XCloseDisplay (display);
    return image;
}

/** A left click at a point of the top-level window, sent to the deepest X window under it (the
    plug-in's own embedded window), as the pointer would deliver it. */
void clickAt (::Window topLevel, juce::Point<int> point)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    auto target = topLevel;
    int x = point.x, y = point.y;

    // Descend to the deepest window under the point, carrying the point into its coordinates.
    for (;;)
    {
        ::Window child = 0, ignored = 0;
        int childX = 0, childY = 0;

        if (! XTranslateCoordinates (display, target, target, x, y, &childX, &childY, &child) || child == 0
            || ! XTranslateCoordinates (display, target, child, x, y, &childX, &childY, &ignored))
            break;

        target = child;
        x = childX;
        y = childY;
    }

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = target;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        event.xbutton.time = CurrentTime;
        XSendEvent (display, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush (display);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    XCloseDisplay (display);
}

/** Runs the message loop for ms while the window is on screen. The framework hands its X events to
    the window only when the X connection's socket has data, but a request that waits for a reply
    (the LV2 editor's embedding makes many while it sets up) moves the events already sent into
    Xlib's queue: with nothing more arriving they stayed there, and the LV2 editor's frame stayed
    black at 1 x 1 pixels around the plug-in's window in about half of the openings. Touching a
    property of the window from a connection of our own sends the host's connection an event, which
    has the framework read its whole queue; the property carries nothing else. */
void runLoopWhileShown (juce::Component& window, int ms)
{
    auto* messages = juce::MessageManager::getInstance();
    auto* peer = window.getPeer();
    auto* display = peer != nullptr ? XOpenDisplay (nullptr) : nullptr;

    if (display == nullptr)
    {
        messages->runDispatchLoopUntil (ms);
        return;
    }

    const auto windowId = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto wakeUp = XInternAtom (display, "VYREQ_HOST_WAKE_UP", False);
    constexpr int sliceMs = 20;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);

    for (auto now = juce::Time::getMillisecondCounter(); now < end; now = juce::Time::getMillisecondCounter())
    {
        unsigned char nothing = 0;
        XChangeProperty (display, windowId, wakeUp, XA_INTEGER, 8, PropModeReplace, &nothing, 0);
        XFlush (display);
        messages->runDispatchLoopUntil ((int) juce::jmin ((juce::uint32) sliceMs, end - now));
    }

    XCloseDisplay (display);
}

/** Keeps a top-level window the size of the editor it holds, as a DAW's editor window follows every
    size the plug-in asks for (its own zoom, say) while it is open. */
class WindowFollowingEditor final : private juce::ComponentListener
{
public:
    WindowFollowingEditor (juce::Component& w, juce::Component& e) : window (w), editor (e)
    {
        window.setSize (editor.getWidth(), editor.getHeight());
        editor.addComponentListener (this);
    }

    ~WindowFollowingEditor() override { editor.removeComponentListener (this); }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            window.setSize (editor.getWidth(), editor.getHeight());
    }

    juce::Component& window;
    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE (WindowFollowingEditor)
};

/** Opens the editor in a top-level window of its own, lets it settle for settleMs of message handling
    (following every size the plug-in asks for), calls whileShown with the window, then closes the
    editor. False with the reason when the plug-in has no editor. */
bool withEditorShown (PluginSession& session, int settleMs, juce::String& error,
                      const std::function<void (juce::Component& window)>& whileShown)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (session.getInstance().createEditorIfNeeded());

    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return false;
    }

    juce::Component window;
    window.setOpaque (true);
    window.addAndMakeVisible (*editor);
    std::optional<WindowFollowingEditor> following (std::in_place, window, *editor);
    window.addToDesktop (0);
    window.setVisible (true);

    // Plug-ins may ask for another size once they are on screen; let them paint at it.
    runLoopWhileShown (window, settleMs + juce::jmax (200, settleMs / 2));

    whileShown (window);

    following.reset();
    window.removeChildComponent (editor.get());
    editor.reset();
    return true;
}

/** The colour covering most pixels, and the share of pixels it covers (0 .. 1). */
std::pair<juce::Colour, double> dominantColour (const juce::Image& image)
{
    std::map<juce::uint32, int> counts;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    if (counts.empty())
        return { {}, 0.0 };

    const auto best = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    return { juce::Colour (best->first), (double) best->second / (double) (image.getWidth() * image.getHeight()) };
}

/** The editor as shown in its own top-level window after settleMs of message handling and the clicks. */
juce::Image captureEditorWindow (PluginSession& session, int settleMs, const juce::Array<juce::Point<int>>& clicks, juce::String& error)
{
    juce::Image image;

    withEditorShown (session, settleMs, error, [&] (juce::Component& window)
    {
        if (auto* peer = window.getPeer(); peer != nullptr && ! clicks.isEmpty())
        {
            for (const auto point : clicks)
                clickAt ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), point);

            runLoopWhileShown (window, juce::jmax (200, settleMs / 2));
        }

        auto* peer = window.getPeer();

        if (peer == nullptr)
        {
            error = "the editor window has no X11 window";
            return;
        }

        // A plug-in that paints from its own message loop may not have painted yet on a busy
        // machine: a window of one colour is read again until its first paint shows, for a while.
        const auto handle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        image = readWindowPixels (handle, error);

        for (int retry = 0; retry < 40 && image.isValid() && dominantColour (image).second > 0.99; ++retry)
        {
            runLoopWhileShown (window, 250);
            image = readWindowPixels (handle, error);
        }
    });

    return image;
}

} // namespace

//==============================================================================
void installJuceXErrorHandlers()
{
    juce::JUCEApplicationBase::createInstance = noApplication;
}

bool showEditor (PluginSession& session, int settleMs, const std::function<void()>& whileShown, juce::String& error,
                 bool whileProcessing)
{
    std::unique_ptr<BackgroundProcessing> audio;

    if (whileProcessing)
        audio = std::make_unique<BackgroundProcessing> (session.getInstance());

    return withEditorShown (session, settleMs, error, [&] (juce::Component&)
    {
        if (whileShown != nullptr)
            whileShown();
    });
}

bool showEditorInWindow (PluginSession& session, int settleMs, juce::String& error,
                         const std::function<void (juce::Component& window)>& whileShown)
{
    return withEditorShown (session, settleMs, error, whileShown);
}

bool saveEditorScreenshot (PluginSession& session, const juce::File& png, int settleMs, bool whileProcessing,
                           const juce::Array<juce::Point<int>>& clicks)
{
    juce::String error;
    juce::Image image;
    {
        std::unique_ptr<BackgroundProcessing> audio;

        if (whileProcessing)
            audio = std::make_unique<BackgroundProcessing> (session.getInstance());

        image = captureEditorWindow (session, settleMs, clicks, error);
    }

    if (! image.isValid())
    {
        std::cerr << "cannot capture the editor: " << error << std::endl;
        return false;
    }

    png.deleteFile();
    juce::FileOutputStream stream (png);
    juce::PNGImageFormat format;

    if (! stream.openedOk() || ! format.writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << png.getFullPathName() << std::endl;
        return false;
    }

    const auto [colour, share] = dominantColour (image);
    std::cout << "screenshot " << image.getWidth() << " x " << image.getHeight()
              << ", dominant colour " << colour.toDisplayString (false).toLowerCase()
              << " (" << juce::roundToInt (share * 100.0) << " %)" << std::endl;
    return true;
}
}
