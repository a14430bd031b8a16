#pragma once
// The window messages the shell's windows and pages exchange.

#include "win/windows.h"

#define UM_SHOW_MASK 1035
#define UM_HIDE_MASK 1036
#define UM_REFRESH_TASKS 1133
#define UM_STARTUP_SEQUENCE 1154
#define UM_FILES_ADDED 1228

// WM_COMMAND ids of the caption menu's entries (resources/menu/menu.xml). The main window
// opens the settings; the caption bar answers the others.
enum MenuCommand : WORD {
  kMenuHelp = 1,
  kMenuServicePage = 2,
  kMenuFeedback = 3,
  kMenuCheckUpdate = 4,
  kMenuAbout = 6,
  IDC_OPEN_SETTINGS = 7,
};
// The main window's refresh timer (400 ms), answered by the conversion page.
#define TIMER_MAIN_REFRESH 99
