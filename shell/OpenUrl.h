#pragma once
// Opening web addresses in the desktop's browser. Addresses from the server or the settings
// are opened only when they are http or https; anything else (file:, javascript:, a local
// path, a command) is refused and logged, so a changed server answer cannot make the
// program open a file or start a program.

#include <string>

#include "win/windows.h"

// True for "http://" or "https://" (any letter case) followed by a host.
bool IsWebAddress(const std::wstring& address);

// The address, or the default when the address is empty, opened with the shell's "open"
// (the desktop's browser, started with an argument vector). False when refused or when
// nothing opened.
bool OpenUrlOrDefault(HWND parent, const std::wstring& address, const std::wstring& defaultAddress);

// The server's product-site address, else the built-in one from the settings.
bool OpenProductSite(HWND parent);
