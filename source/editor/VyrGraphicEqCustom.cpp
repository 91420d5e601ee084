/*
 * Binds the curve editor to the engine's band settings and to a check of whether the state
 * document is being read.
 */
#include "VyrGraphicEqCustom.h"

#include "core/VyrCore.h"

VyrGraphicEqCustom::VyrGraphicEqCustom (VyrCore& processor)
    : VyrGraphicEq<EqFilterAdvanced> (processor.engine->eqSettings,
                                      [&processor] { return processor.stateDocument->isReading(); })
{
    setName ("Response Curve");
    setOpaque (false);
}
