#pragma once
// The factories of the online services' own elements ("wkeWebkit", the web view). The shell
// registers them at start-up right after the UI extension library's table; the web view's
// library is bound before the call.

#include "soui/SObjectFactory.h"

// Registers each factory without replacing one already there; returns how many it added.
int RegisterServicesControls(SOUI::SObjectFactoryMgr* mgr);
