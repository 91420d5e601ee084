// VST2 compatibility shim: JUCE's VST2 client and host code include the SDK's header names; we serve
// them from the free FST declarations. Everything lives in aeffectx.h so both names see one set of
// definitions, whichever is included first.
#pragma once
#include "aeffectx.h"
