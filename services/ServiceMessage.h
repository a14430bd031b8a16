#pragma once
// The messages of the online services (update offer, crash-report reply) go through the
// program's message dialog. Tests put a recorder in its place.

#include <functional>
#include <string>
#include <vector>

#include "win/windows.h"

// Told when the customer-service page could not be opened (no browser, no address).
inline constexpr const wchar_t* kServicePageFailedText = L"无法打开在线客服页面，请检查网络与浏览器后重试。";

struct ServiceMessage {
  std::wstring title;
  std::wstring okText;
  std::wstring cancelText;  // empty: no cancel button
  std::vector<std::wstring> lines;
};

// The dialog's end code: 1 OK, 2 cancel, 8 close button, 100 closed by the registry.
using ServiceMessageShow = std::function<int(const ServiceMessage& message, HWND owner)>;

int ShowServiceMessage(const ServiceMessage& message, HWND owner);
// Null restores the message dialog.
void SetServiceMessageShow(ServiceMessageShow show);
