#pragma once
// Named fault injection shared by every platform layer. A test arms a name
// ("CreateDevice", "FSOUND_Init", ...) and the layer's call of that name then
// fails, once per armed count, as the real interface could.
#include <string>

// Arms `name` to fail the next `times` calls (a negative count: every call).
void sysInjectFault(const std::string& name, int times = 1);
// Asked by a layer at the top of a call: true when that call must fail now.
bool sysShouldFail(const std::string& name);
// The same for a literal name; nothing is made of it while no fault is armed.
bool sysShouldFail(const char* name);
// Disarms every fault.
void sysClearFaults();
