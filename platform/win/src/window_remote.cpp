// Windows of this user's other processes (placeholder until the registry lands).
#include "window_internal.h"

namespace winimpl {
void PublishWindow(const Window&) {}
void UnpublishWindow(HWND) {}
std::vector<std::pair<RemoteRef, std::pair<std::wstring, std::wstring>>> ListRemoteWindows() { return {}; }
bool RemoteCall(const RemoteRef&, const std::string&, std::string*) { return false; }
bool RemoteAlive(const RemoteRef&) { return false; }
}  // namespace winimpl
