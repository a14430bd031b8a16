#pragma once
// The window-procedure hooks: subclassing objects (CqHookWndProc) and callable hooks
// (WndProcHook).

#include "uiext/CqHookWndProc.h"
#include "uiext/WndProcHook.h"
