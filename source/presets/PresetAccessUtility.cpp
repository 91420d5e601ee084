/*
 * Runs the save flow. savePreset opens an asynchronous chooser on proposedFile, and the chooser's
 * callback passes its result to saveChosenFile. That method completes the extension and may ask
 * confirmReplace before write saves through the processor and remembers the folder. The callbacks
 * hold weak references, so an answer arriving after destruction is dropped. confirmReplace and
 * reportFailure are public and set to alert windows here.
 */
#include "PresetAccessUtility.h"

PresetAccessUtility::PresetAccessUtility (IVyrLoadPresetBrowser& browser, juce::Component* parent,
                                          VyrPropertiesBase& properties, const juce::String& presetsDirectory)
    : saveBrowser (&browser), chooserParent (parent), saveProperties (&properties), defaultFolder (presetsDirectory)
{
    // Button 1 is the first one added, "Replace"; any other result, including dismissal, answers
    // false.
    confirmReplace = [this] (const juce::File& file, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle ("Save preset.")
                                          .withMessage (file.getFileName() + " already exists. Do you want to replace it?")
                                          .withButton ("Replace")
                                          .withButton ("Cancel")
                                          .withAssociatedComponent (chooserParent),
                                      [answer = std::move (answer)] (int button) { answer (button == 1); });
    };

    // The alert has no callback; it only informs.
    reportFailure = [this] (const juce::String& message)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("Save preset.")
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (chooserParent),
                                      nullptr);
    };
}

PresetAccessUtility::~PresetAccessUtility() = default;

//==============================================================================
juce::File PresetAccessUtility::proposedFile() const
{
    juce::String folder;

    // Only a current file that still exists lends its folder; a program never saved, or whose file
    // is gone, falls back to the remembered folder.
    if (const auto current = saveBrowser->getProgramFullPath(); current.isNotEmpty() && juce::File (current).exists())
        folder = juce::File::addTrailingSeparator (juce::File (current).getParentDirectory().getFullPathName());

    // defaultFolder is getProperty's fallback, used while no folder is remembered.
    if (folder.isEmpty())
        folder = saveProperties->getProperty (savePathKey, defaultFolder);

    return juce::File (folder).getChildFile (saveBrowser->getProgramNameInternal() + "." + saveExtension);
}

void PresetAccessUtility::savePreset()
{
    // A window of its own on the desktop: inside the zoomed editor the framework's own
    // chooser would be drawn at the editor's zoom, its texts a few pixels high.
    fileChooser = std::make_unique<juce::FileChooser> ("Save preset.", proposedFile(), "*." + saveExtension, true, true);

    // warnAboutOverwriting lets the chooser ask about the name exactly as typed. It cannot know
    // the name with the extension added, which is why saveChosenFile asks on its own.
    constexpr auto flags = juce::FileBrowserComponent::saveMode
                         | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting;

    // If the utility is destroyed while the chooser is open, self is null and the result is
    // ignored.
    fileChooser->launchAsync (flags, [self = juce::WeakReference<PresetAccessUtility> (this)] (const juce::FileChooser& chooser)
    {
        if (self != nullptr)
            self->saveChosenFile (chooser.getResult());
    });
}

juce::File PresetAccessUtility::withPresetExtension (const juce::File& chosen)
{
    // getFileExtension includes the dot, hence the prefix. A name whose extension is the preset
    // extension in any case is kept; "Lead" gets a dot and the extension appended.
    if (chosen.getFileExtension().equalsIgnoreCase ("." + presetFileNameExtension))
        return chosen;

    return juce::File (chosen.getFullPathName() + "." + presetFileNameExtension);
}

void PresetAccessUtility::saveChosenFile (const juce::File& chosen)
{
    // A cancelled chooser yields an empty File.
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto target = withPresetExtension (chosen);

    // target == chosen means the user typed the extension, so the chooser has already warned. A
    // completed name that does not exist needs no question.
    if (target == chosen || ! target.exists())
    {
        write (target);
        return;
    }

    // The answer arrives later, so target is captured by value and the weak reference drops the
    // write if the utility is gone.
    confirmReplace (target, [self = juce::WeakReference<PresetAccessUtility> (this), target] (bool replace)
    {
        if (replace && self != nullptr)
            self->write (target);
    });
}

void PresetAccessUtility::write (const juce::File& target)
{
    if (const auto saved = saveBrowser->savePreset (target.getFullPathName()); saved.failed())
    {
        reportFailure (saved.getErrorMessage());
        return;
    }

    // The folder is remembered only after a successful save, so a failed target is not proposed
    // again.
    saveProperties->setProperty (savePathKey, target.getParentDirectory().getFullPathName());
}
