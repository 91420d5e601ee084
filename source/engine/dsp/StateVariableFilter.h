#pragma once

#include "StateVariableFilterMultiChannel.h"

/** The two-channel trapezoidal section used by the level detectors of the dynamic bands. */
class StateVariableFilter : public StateVariableFilterMultiChannel<2>
{
};
