#pragma once

#include "foundation/Str.h"

#include <vector>

// The program's command line as the class library offers it: ParamStr(0) is the
// program, ParamStr(1) to ParamStr(ParamCount()) its arguments, byte for byte
// as the program received them.
void setProgramArguments(std::vector<KELMO::Str> arguments);
// The arguments of main, before anything has taken any of them away.
void setProgramArguments(int argc, char* argv[]);
int ParamCount();
// "" outside the arguments.
KELMO::Str ParamStr(int index);
