#pragma once
// The two pages of the main window's tab control (0 home, 1 conversion): creates them,
// switches between them, and keeps exactly the shown page's part among the main window's
// message receivers.

#include <map>
#include <memory>

#include "shell/IImgPart.h"

namespace SOUI {
class STabCtrl;
}
class SMsgMain;

// The pages' indexes in the main window's tab control.
enum PageIndex : int { kPageHome = 0, kPageConvert = 1 };

class PartManager {
 public:
  PartManager(SMsgMain* main, ImgParam* param);
  ~PartManager();
  PartManager(const PartManager&) = delete;
  PartManager& operator=(const PartManager&) = delete;

  // Takes the current page's part out of the receivers, then, when a page has that index,
  // makes it current: settings, receiver, handler (WM_INITDIALOG), visible tab.
  void SelectPart(int index);

  IImgPart* CurrentPage() const;
  int CurrentIndex() const { return m_current; }
  IImgPart* Page(int index) const;

  // The live page manager (the one most recently built), or null.
  static PartManager* Current();

 private:
  SOUI::STabCtrl* m_tabs { nullptr };
  SMsgMain* m_main { nullptr };
  int m_current { 0 };
  std::map<int, std::unique_ptr<IImgPart>> m_pages;
  ImgParam* m_param { nullptr };
};
