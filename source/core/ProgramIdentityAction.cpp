/*
 * An undoable action that writes a program name, path and preset metadata into the core. Perform
 * applies the after identity, undo applies the before one, and both always report success.
 */
#include "ProgramIdentityAction.h"

#include "VyrCore.h"

ProgramIdentityAction::ProgramIdentityAction (VyrCore& c, Identity b, Identity a)
    : core (c), before (std::move (b)), after (std::move (a))
{
}

ProgramIdentityAction::Identity ProgramIdentityAction::currentOf (VyrCore& c)
{
    return { c.programName.load(), c.programFullPath.load(), c.params->presetData.load() };
}

bool ProgramIdentityAction::perform()
{
    apply (after);
    return true;
}

bool ProgramIdentityAction::undo()
{
    apply (before);
    return true;
}

void ProgramIdentityAction::apply (const Identity& identity)
{
    core.programName.store (identity.name);
    core.programFullPath.store (identity.path);
    core.params->presetData.store (identity.metadata);
}
