#pragma once
// The Windows API subset this program calls, in one include.
// Each area header documents its Linux behaviour; areas join as they are written.

#include "win/types.h"
#include "win/error.h"

#if __has_include("win/codepage.h")
#include "win/codepage.h"
#endif
#if __has_include("win/wformat.h")
#include "win/wformat.h"
#endif
#if __has_include("win/sync.h")
#include "win/sync.h"
#endif
#if __has_include("win/time.h")
#include "win/time.h"
#endif
#if __has_include("win/debug.h")
#include "win/debug.h"
#endif
#if __has_include("win/misc.h")
#include "win/misc.h"
#endif
#if __has_include("win/file.h")
#include "win/file.h"
#endif
#if __has_include("win/module.h")
#include "win/module.h"
#endif
#if __has_include("win/process.h")
#include "win/process.h"
#endif
#if __has_include("win/shell.h")
#include "win/shell.h"
#endif
#if __has_include("win/shellfolder.h")
#include "win/shellfolder.h"
#endif
#if __has_include("win/registry.h")
#include "win/registry.h"
#endif
#if __has_include("win/volume.h")
#include "win/volume.h"
#endif
#if __has_include("win/sysinfo.h")
#include "win/sysinfo.h"
#endif
#if __has_include("win/profile.h")
#include "win/profile.h"
#endif
#if __has_include("win/window.h")
#include "win/window.h"
#endif
#if __has_include("win/message.h")
#include "win/message.h"
#endif
#if __has_include("win/gdi.h")
#include "win/gdi.h"
#endif
#if __has_include("win/input.h")
#include "win/input.h"
#endif
#if __has_include("win/clipboard.h")
#include "win/clipboard.h"
#endif
#if __has_include("win/ole.h")
#include "win/ole.h"
#endif
#if __has_include("win/dialogs.h")
#include "win/dialogs.h"
#endif
#if __has_include("win/mutex.h")
#include "win/mutex.h"
#endif
#if __has_include("win/pipe.h")
#include "win/pipe.h"
#endif
#if __has_include("win/network.h")
#include "win/network.h"
#endif
