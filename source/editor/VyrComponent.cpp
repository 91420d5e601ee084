#include "VyrComponent.h"

#include "VyrSubComponent.h"
#include "core/VyrCore.h"
#include "core/VyrProperties.h"

namespace
{
// Single-precision reciprocals of the logical size: the stored factors are products in float.
constexpr float inverseLogicalWidth = 0.000625f;
constexpr float inverseLogicalHeight = 0.0011848342f;
constexpr float minimumScale = 0.1f;
constexpr float maximumScale = 6.0f;
constexpr int maximumSize = 5000;

/** Finds no component to focus. */
class NoFocusTraverser final : public juce::ComponentTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    juce::Component* getNextComponent (juce::Component*) override { return nullptr; }
    juce::Component* getPreviousComponent (juce::Component*) override { return nullptr; }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return {}; }
};
} // namespace

VyrComponent::VyrComponent (VyrCore& processor, VyrProperties& settings)
    : juce::AudioProcessorEditor (processor),
      properties (&settings)
{
    installLookAndFeel();
    // Keys go to the host unless the user is typing a value: the host's traverser must not find
    // the editor's fields either.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    subComponent = std::make_unique<VyrSubComponent> (processor, lookAndFeel, *this);
    subComponent->setBounds (subComponent->getX(), subComponent->getY(), logicalWidth, logicalHeight);
    addAndMakeVisible (*subComponent);

    auto scaleWidth = readScale (properties->scaleWidthKey);
    auto scaleHeight = readScale (properties->scaleHeightKey);

    // A stretched size (factors more than a pixel apart, which older versions could store) or one
    // too small for the smallest zoom opens at the zoom's own size.
    if (std::abs (scaleWidth - scaleHeight) * static_cast<float> (logicalHeight) > 1.0f
        || juce::jmin (scaleWidth, scaleHeight) < minimumZoom)
    {
        scaleWidth = scaleHeight = readZoom();
    }

    setSize (static_cast<int> (scaleWidth * static_cast<float> (logicalWidth)),
             static_cast<int> (scaleHeight * static_cast<float> (logicalHeight)));

    setResizable (true, true);
    limitSize (readZoom());
}

VyrComponent::~VyrComponent()
{
    subComponent.reset();
    releaseLookAndFeel();
}

//==============================================================================
void VyrComponent::paint (juce::Graphics& g)
{
    g.fillAll (subComponent->backgroundColour);
}

void VyrComponent::resized()
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    storeScale (properties->scaleWidthKey, juce::jlimit (minimumScale, maximumScale, width * inverseLogicalWidth));
    storeScale (properties->scaleHeightKey, juce::jlimit (minimumScale, maximumScale, height * inverseLogicalHeight));

    const auto zoom = readZoom();
    subComponent->setTransform (juce::AffineTransform::scale (zoom));
    subComponent->setBounds (subComponent->getX(), subComponent->getY(),
                             static_cast<int> (width * (1.0f / zoom)), static_cast<int> (height * (1.0f / zoom)));

    limitSize (zoom);
}

void VyrComponent::limitSize (float zoom)
{
    // The panel's full logical size stays reachable at the current zoom, and a resize by the host
    // or the corner keeps the width and height factors equal: the panel is never laid out
    // stretched.
    const auto minimumWidth = static_cast<int> (zoom * static_cast<float> (logicalWidth));
    const auto minimumHeight = static_cast<int> (zoom * static_cast<float> (logicalHeight));
    auto& constrainer = *getConstrainer();
    constrainer.setFixedAspectRatio (static_cast<double> (logicalWidth) / static_cast<double> (logicalHeight));
    constrainer.setSizeLimits (minimumWidth, minimumHeight, juce::jmax (minimumWidth, maximumSize), juce::jmax (minimumHeight, maximumSize));
}

std::unique_ptr<juce::ComponentTraverser> VyrComponent::createKeyboardFocusTraverser()
{
    return std::make_unique<NoFocusTraverser>();
}

//==============================================================================
float VyrComponent::readZoom() const
{
    return juce::jmax (minimumZoom, readScale (properties->scaleKey));
}

float VyrComponent::readScale (const juce::String& key) const
{
    // Parsed without the C locale functions, which would stop at the "." under a host's
    // decimal-comma locale; anything but one whole number counts as missing.
    const auto text = properties->getProperty (key, {}).trim();
    auto end = text.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (end);

    if (text.isEmpty() || ! end.isEmpty() || ! std::isfinite (value))
        return properties->defaultScale;

    return juce::jlimit (minimumScale, maximumScale, static_cast<float> (value));
}

void VyrComponent::storeScale (const juce::String& key, float scale)
{
    // Written as the framework writes a double property; the settings save at once when it changed.
    properties->setProperty (key, juce::var (static_cast<double> (scale)).toString());
}

//==============================================================================
void VyrComponent::installLookAndFeel()
{
    auto& desktop = juce::Desktop::getInstance();

    if (&desktop.getDefaultLookAndFeel() != &desktopLookAndFeel.get())
    {
        desktopLookAndFeel->setColour (juce::Label::textColourId, juce::Colour (0xccbbbbbb));

        // Fonts resolved before the switch are cached under the same names and styles; drop
        // them first, so that even the components repainting during the switch get their faces
        // from the embedded typeface mapping.
        juce::Typeface::clearTypefaceCache();
        desktop.setDefaultLookAndFeel (&desktopLookAndFeel.get());
    }

    // Explicit, so the editor's components find this editor's theme, not the desktop default's.
    lookAndFeel.setColour (juce::Label::textColourId, juce::Colour (0xccbbbbbb));
    setLookAndFeel (&lookAndFeel);
}

void VyrComponent::releaseLookAndFeel()
{
    setLookAndFeel (nullptr);

    // The shared instance dies with its last holder; the desktop must not keep pointing at it,
    // nor the typeface cache keep the faces it mapped.
    auto& desktop = juce::Desktop::getInstance();

    if (desktopLookAndFeel.getReferenceCount() == 1 && &desktop.getDefaultLookAndFeel() == &desktopLookAndFeel.get())
    {
        juce::Typeface::clearTypefaceCache();
        desktop.setDefaultLookAndFeel (nullptr);
    }
}
