#pragma once
// Opening web addresses in the desktop's browser. Addresses from the server or the settings
// are opened only when they are http or https; anything else (file:, javascript:, a local
// path, a command) is refused, so a changed server answer cannot make the program open a file
// or start a program. Whatever cannot be opened is told to the user.

#include <string>

#include "win/windows.h"

// The address, or the default when the address is empty, opened with the shell's "open" when
// IsHttpAddress (services/WebAddress.h) takes it
// (the desktop's browser, started with an argument vector). False when refused or when
// nothing opened.
bool OpenUrlOrDefault(HWND parent, const std::wstring& address, const std::wstring& defaultAddress);

// The server's product-site address, else the built-in one from the settings.
bool OpenProductSite(HWND parent);

// What could not be opened.
enum class OpenTarget { Address, Folder, ServicePage };
// Tells the user in the program's message dialog that an address, a folder or the service page
// could not be opened; the address or path is shown in a line that can be selected and copied.
void TellCannotOpen(HWND owner, OpenTarget kind, const std::wstring& target);
