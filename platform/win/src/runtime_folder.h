#pragma once
// A private folder of this user under the runtime folder, for the layer's cross-process
// objects (window registry sockets, named-mutex lock files). Private to the win library.

#include <string>

namespace winlayer {

// $XDG_RUNTIME_DIR/<name>, else <$XDG_CACHE_HOME or ~/.cache>/qpx-<host>/<name>; each level of
// ours made with mode 700 when missing. Empty when a folder is not this user's own or others
// may enter it, so that nobody else can plant or read what the layer keeps there.
std::string PrivateRuntimeFolder(const std::string& name);

}  // namespace winlayer
