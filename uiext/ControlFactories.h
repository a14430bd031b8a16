#pragma once
// The factories of every custom element the program's layouts use: the library's controls,
// the web view, and the toolkit's animated GIF player and skin (which the toolkit leaves for
// the program to register). The shell calls RegisterControlFactories once, right after the
// toolkit's application object exists and before any resource or layout is loaded; the web
// view's library is bound before the call.

#include "soui/SObjectFactory.h"

namespace SOUI {

// Registers each factory without replacing one already there; returns how many it added.
int RegisterControlFactories(SObjectFactoryMgr* mgr);

}  // namespace SOUI
