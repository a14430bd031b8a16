#pragma once
// The plain stock controls of this part of the toolkit: "window" is SWindow itself; "text"
// shows its text (the other stock controls come with the controls library).

#include "soui/SWnd.h"

namespace SOUI {

class SStatic : public SWindow {
  SOUI_CLASS_NAME(SStatic, SWindow, L"text")
 public:
};

}  // namespace SOUI
