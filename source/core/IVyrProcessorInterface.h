#pragma once

#include "IVyrLoadPresetBrowser.h"

/** The preset operations plus undo and redo, as the toolbar and the preset strip see the processor. */
class IVyrProcessorInterface : public IVyrLoadPresetBrowser
{
public:
    virtual void undo() = 0;
    virtual void redo() = 0;

protected:
    ~IVyrProcessorInterface() = default;
};
