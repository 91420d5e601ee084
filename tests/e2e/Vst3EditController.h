#pragma once

#include "Vst3Component.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

/** An edit controller of a hosted VST3 instance, made by the module's factory and connected to
    the instance's component as a host does, so that a test asks it what a host asks (the
    framework's hosting layer keeps its own controller to itself). */
class Vst3EditController
{
public:
    /** bundle: the instance's module; component: the instance's component. */
    Vst3EditController (const juce::File& bundle, const Vst3Component& component)
    {
        const auto binaries = bundle.getChildFile ("Contents/x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");

        if (binaries.size() != 1 || ! library.open (binaries[0].getFullPathName()))
            return;

        using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*)();
        auto* getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
        Steinberg::TUID controllerClass {};

        if (getFactory == nullptr || component.get().getControllerClassId (controllerClass) != Steinberg::kResultOk)
            return;

        void* created = nullptr;
        auto* factory = getFactory();
        if (factory->createInstance (controllerClass, Steinberg::Vst::IEditController::iid, &created) != Steinberg::kResultOk)
            return;

        controller = static_cast<Steinberg::Vst::IEditController*> (created);
        controller->initialize (nullptr);
        controllerPoint = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (controller);
        componentPoint = Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> (&component.get());

        if (controllerPoint && componentPoint)
            controllerPoint->connect (componentPoint);

        factory->release();
    }

    ~Vst3EditController()
    {
        if (controller == nullptr)
            return;

        if (controllerPoint && componentPoint)
            controllerPoint->disconnect (componentPoint);

        controllerPoint = {};
        controller->terminate();
        controller->release();
    }

    /** False when the module gave no controller or it could not be connected. */
    [[nodiscard]] bool isValid() const noexcept { return controller != nullptr && controllerPoint && componentPoint; }

    [[nodiscard]] Steinberg::Vst::IEditController& get() const noexcept { return *controller; }

    /** The controller's MIDI mapping, or null when it has none. */
    [[nodiscard]] Steinberg::FUnknownPtr<Steinberg::Vst::IMidiMapping> midiMapping() const
    {
        return Steinberg::FUnknownPtr<Steinberg::Vst::IMidiMapping> (controller);
    }

    JUCE_DECLARE_NON_COPYABLE (Vst3EditController)

private:
    juce::DynamicLibrary library; ///< holds the module, which the host has open already
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::FUnknownPtr<Steinberg::Vst::IConnectionPoint> controllerPoint, componentPoint;
};
