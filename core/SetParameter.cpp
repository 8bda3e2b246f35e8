/*
 * Writes plain values to the processor's parameters the way a host does, either by row or by role.
 */
#include "core/SetParameter.h"

#include "core/PluginProcessor.h"

namespace Velk
{
void setPlainValue(VelkProcessor& p, int row, float plain)
{
    if (row < 0 || row >= numParams)
        return;
    if (auto* parameter = p.parameters.getParameter(paramDef(row).id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

void setRole(VelkProcessor& p, int role, float plain)
{
    // setPlainValue ignores any row outside 0..numParams.
    setPlainValue(p, ids()[role], plain);
}
} // namespace Velk
