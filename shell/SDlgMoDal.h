#pragma once
// The busy mask: a translucent veil with the loading animation, laid over the main window
// while a running batch is being stopped. It handles no event of its own.

#include "uiext/SDlgBaseWnd.h"

class SDlgMoDal : public SOUI::SDlgBaseWnd {
 public:
  SDlgMoDal();
};
