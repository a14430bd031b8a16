#pragma once
// Web addresses as the web views and their pages use them: origins, the configured service
// origins, and opening an address in the user's browser.

#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

struct ServicesSettings;

// "scheme://host:port" (lower case, the default port written out) of an http or https
// address; empty for anything else.
std::wstring WebOriginOf(const std::wstring& url);
// The one check of an address the program opens or lets a page open: http or https with a
// host, and no blank, tab, line break, other control character or DEL anywhere.
bool IsHttpAddress(const std::wstring& url);

// The origins of every service address in the settings, without repeats.
std::vector<std::wstring> ServiceOrigins(const ServicesSettings& settings);
bool IsServiceOrigin(const std::vector<std::wstring>& origins, const std::wstring& url);

// Opens an http or https address with the desktop's browser (xdg-open, an argument vector,
// never a shell); anything else is refused. True when the opener started.
bool OpenWebAddress(const std::wstring& url, HWND parent);
// Tests: where opened addresses go instead (empty restores the browser).
void SetWebAddressOpener(std::function<bool(const std::wstring&)> opener);
