#pragma once
// Debugger output. Linux has no debugger channel a running program writes to, so the text
// goes to standard error, where a developer running the program from a terminal sees it.

#include "win/types.h"

void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(LPCSTR text);
