#pragma once
// The toolkit's basic types in one include.

#include "win/windows.h"

#include "soui/ObjRef.h"
#include "soui/SAutoRefPtr.h"
#include "soui/SColor.h"
#include "soui/SRect.h"
#include "soui/SString.h"
