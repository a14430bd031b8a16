#pragma once
// The end of a batch that converted files without a failure: "导出成功" and one button that
// leads to the output folder. Ends with 1 (the button), 8 (the close button or Esc) or 2 (a
// window close).

#include "uiext/SDlgBase.h"

class SDlgSuccess : public SOUI::SDlgBase {
 public:
  SDlgSuccess() : SDlgBase(L"LAYOUT:XML_SUCCESS") {}

 protected:
  BOOL _HandleEvent(SOUI::EventArgs* evt) override;
};
