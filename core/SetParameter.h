// Writing a parameter as a host does: the plain value through the parameter's
// range, with the host told. Tests and benchmarks set their patches up so.
#pragma once

class VelkProcessor;

namespace Velk
{
// Sets the parameter of a row to a plain value; a row without a parameter is left.
void setPlainValue(VelkProcessor& p, int row, float plain);

// The same for the row of a role.
void setRole(VelkProcessor& p, int role, float plain);
} // namespace Velk
