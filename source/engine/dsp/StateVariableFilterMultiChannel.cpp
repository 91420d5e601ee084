/*
 * Emits the two-channel section once; the header declares it extern for every other file.
 */
#include "StateVariableFilterMultiChannel.h"

template class StateVariableFilterMultiChannel<2>;
