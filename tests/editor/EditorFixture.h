#pragma once

#include "../PendingMessages.h"
#include "../ScopedTemporaryHome.h"
#include "Hand.h"
#include "RecordingHost.h"
#include "core/VyrCore.h"
#include "core/VyrEqStateHandler.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace editor_test
{
//==============================================================================
/** Finds components below a root, depth first. */
template <typename Type = juce::Component>
Type* findChild (juce::Component& root, const std::function<bool (Type&)>& matches)
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && matches (*typed))
            return typed;

        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }

    return nullptr;
}

/** The first component of the type whose name or component ID is `nameOrId` (any when empty). */
template <typename Type = juce::Component>
Type* findChild (juce::Component& root, const juce::String& nameOrId = {})
{
    return findChild<Type> (root, [&] (Type& c) {
        return nameOrId.isEmpty() || c.getName() == nameOrId || c.getComponentID() == nameOrId;
    });
}

/** A button by its text (VyrTextButton "BYP", "FFT"...). */
template <typename Type = juce::Button>
Type* findButton (juce::Component& root, const juce::String& text)
{
    return findChild<Type> (root, [&] (Type& b) { return b.getButtonText() == text; });
}

/** Like findChild, but a missing component fails the test at once. */
template <typename Type = juce::Component>
Type& childOf (juce::Component& root, const juce::String& nameOrId = {})
{
    if (auto* c = findChild<Type> (root, nameOrId))
        return *c;

    throw std::runtime_error (("no child " + nameOrId).toStdString());
}

using ::deliverPendingMessages;

/** The ID of a band's parameter: the band's prefix ("Eq00" for band 0), then the parameter's suffix. */
inline juce::String bandParameterId (int band, const juce::String& suffix)
{
    return VyrEqStateHandler::getBandPrefix (band) + suffix;
}

//==============================================================================
/** A real processor with its editor open headless, its settings in a temporary home, and a
    recording host listening to it. Tests reach the panel's children through findChild. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture() = default;

    ~EditorFixture() override { closeEditor(); }

    /** Opens the editor (closing any open one first); settings are read as a new editor would. */
    juce::AudioProcessorEditor& openEditor()
    {
        closeEditor();
        editor.reset (processor.createEditor());
        return *editor;
    }

    void closeEditor()
    {
        editor.reset();
        deliverPendingMessages();
    }

    /** The main panel: the editor's child named "VyrSubComponent". */
    juce::Component& panel() { return childOf (editorOrOpen(), "VyrSubComponent"); }

    /** Sets a parameter as a host does, between a begin and an end of a gesture. */
    void setAsHost (const juce::String& parameterId, float normalised)
    {
        auto* p = processor.params->treeState.getParameter (parameterId);
        p->beginChangeGesture();
        p->setValueNotifyingHost (normalised);
        p->endChangeGesture();
        deliverPendingMessages();
    }

    [[nodiscard]] float normalisedValueOf (const juce::String& parameterId)
    {
        return processor.params->treeState.getParameter (parameterId)->getValue();
    }

    /** The panel is laid out for this logical size, as the editor does on a resize. */
    void layOutPanelAt (int width, int height)
    {
        auto& p = panel();
        p.setBounds (p.getX(), p.getY(), width, height);
    }

    ScopedTemporaryHome home; // before the processor: its settings live here
    VyrCore processor;
    RecordingHost host { processor };
    std::unique_ptr<juce::AudioProcessorEditor> editor;

private:
    juce::AudioProcessorEditor& editorOrOpen() { return editor != nullptr ? *editor : openEditor(); }
};

/** The editor open, its panel laid out at the logical size 1600 x 844. */
class OpenPanelFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        openEditor();
        layOutPanelAt (1600, 844);
    }
};
} // namespace editor_test
