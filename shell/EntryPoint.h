#pragma once
// The program's entry: start-up, the single-instance decision, the message loop and the
// ordered shutdown. The exit code is the main window's message loop result (0 for a second
// instance and when the named mutex cannot be made).

#include "foundation/app/AppUtil.h"  // kProductDisplayName: the main window's title, which a second start looks for
#include "win/windows.h"

int wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCmd);

// The host window class of every toolkit window ("MainCls" + the internal name).
inline constexpr const wchar_t* kMainWindowClass = L"MainClsQorvapixCvt";
inline constexpr const wchar_t* kSingleInstanceMutex = L"MUTEX_QorvapixCvt";
