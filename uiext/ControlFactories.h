#pragma once
// The factories of the library's own elements and of the toolkit's animated GIF player and
// skin (which the toolkit leaves for the program to register). The shell calls
// RegisterControlFactories once, right after the toolkit's application object exists and
// before any resource or layout is loaded; the online services register their web view
// after it (services/ServicesControls.h).

#include "soui/SObjectFactory.h"

namespace SOUI {

// Registers each factory without replacing one already there; returns how many it added.
int RegisterControlFactories(SObjectFactoryMgr* mgr);

}  // namespace SOUI
