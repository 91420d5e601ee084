#pragma once

#include "VyrLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VyrCore;
class VyrProperties;
class VyrSubComponent;

/** The plug-in's editor window. It lays the main panel out at a logical size and draws it through
    the user's zoom ("scale"), opens at the size stored in the settings ("scaleWidth",
    "scaleHeight") and stores its size on every resize.

    Each editor has its own VyrLookAndFeel, which carries its instance's theme colours. The fonts
    resolve through the desktop's default look-and-feel, one VyrLookAndFeel shared by all open
    editors of the module; the last editor to close restores the framework's default.
    Message thread only.
*/
class VyrComponent : public juce::AudioProcessorEditor
{
public:
    /** Logical size of the main panel when the editor opens, in panel pixels. */
    static constexpr int logicalWidth = 1600;
    static constexpr int logicalHeight = 844;
    /** The smallest zoom: the editor's smallest texts (8 px cap height at the default zoom 0.59)
        keep a readable 7 px. A smaller stored zoom counts as this one. */
    static constexpr float minimumZoom = 0.52f;

    /** properties: the processor's user settings; they must outlive the editor. */
    VyrComponent (VyrCore& processor, VyrProperties& properties);
    ~VyrComponent() override;

    //==============================================================================
    /** Fills the editor with the panel's background; the panel may leave a pixel uncovered at the edges. */
    void paint (juce::Graphics&) override;
    /** Stores the size factors, applies the zoom to the panel and renews the minimum width. */
    void resized() override;
    /** None: a click on a control or on the background gives no component the keyboard focus
        (the framework would hand it to the first value field it finds), and Tab walks nowhere.
        Only a value field the user opens takes the keys, which it grabs itself. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    //==============================================================================
    /** A stored scale factor limited to 0.1 .. 6; missing or unreadable values give the default. */
    [[nodiscard]] float readScale (const juce::String& key) const;
    /** The stored zoom, limited to minimumZoom .. 6. */
    [[nodiscard]] float readZoom() const;
    /** The editor keeps the panel's proportions and is never smaller than the panel at the zoom. */
    void limitSize (float zoom);
    void storeScale (const juce::String& key, float scale);
    void installLookAndFeel();
    void releaseLookAndFeel();

    VyrProperties* properties; ///< not owned: the processor's settings
    /** The desktop default while any editor is open: it maps the typefaces of all text drawn. */
    juce::SharedResourcePointer<VyrLookAndFeel> desktopLookAndFeel;
    // This editor's theme: another instance's scheme change must not repaint this one. Declared
    // before every component that uses it, so that it is released after them.
    VyrLookAndFeel lookAndFeel;
    std::unique_ptr<VyrSubComponent> subComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VyrComponent)
};
