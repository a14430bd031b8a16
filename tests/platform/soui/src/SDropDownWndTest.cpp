#include "soui/SDropDownWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SouiTestEnv.h"

namespace {

using namespace SOUI;

struct Owner : ISDropDownOwner {
  SWindow* GetDropDownOwner() override { return nullptr; }
  void OnCreateDropDown(SDropDownWnd*) override { ++created; }
  void OnDestroyDropDown(SDropDownWnd*) override { ++destroyed; }
  int created = 0, destroyed = 0;
};

// Goes on reading itself after the base class closed it, as the combo box's drop-down does
// with its keys. The log outlives the drop-down, which deletes itself when it is gone.
class ReadsOnAfterClosing : public SDropDownWnd {
 public:
  ReadsOnAfterClosing(Owner* owner, std::vector<std::string>* log) : SDropDownWnd(owner), m_log(log) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    m_inFilter = true;
    BOOL eaten = SDropDownWnd::PreTranslateMessage(msg);
    m_log->push_back(m_hWnd ? "open after the filter" : "closed after the filter");
    m_inFilter = false;
    return eaten;
  }
  void OnFinalMessage(HWND hwnd) override {
    m_log->push_back(m_inFilter ? "deleted inside the filter" : "deleted after the filter");
    SDropDownWnd::OnFinalMessage(hwnd);
  }

 private:
  std::vector<std::string>* m_log;
  bool m_inFilter = false;
};

class DropDownWndTest : public souitest::AppFixture {};

TEST_F(DropDownWndTest, ClosingFromTheLoopsFilterDeletesTheDropDownOnlyAfterTheFilterReturned) {
  struct Case {
    UINT message;
    WPARAM wParam;
    bool eaten;
  };
  const Case cases[] = {{WM_LBUTTONDOWN, MK_LBUTTON, false}, {WM_RBUTTONDOWN, MK_RBUTTON, false}, {WM_KEYDOWN, VK_ESCAPE, true}};
  for (const Case& c : cases) {
    Owner owner;
    std::vector<std::string> log;
    auto* dropDown = new ReadsOnAfterClosing(&owner, &log);
    CRect rc(10, 10, 110, 60);
    ASSERT_TRUE(dropDown->Create(&rc, nullptr));
    MSG msg{nullptr, c.message, c.wParam, MAKELPARAM(500, 500), 0, {}};  // away from the drop-down
    // No loop runs in the test: the drop-down filters the application's loop.
    EXPECT_EQ(SApplication::getSingleton().GetMsgLoop()->PreTranslateMessage(&msg) != FALSE, c.eaten) << c.message;
    EXPECT_EQ(log, (std::vector<std::string>{"closed after the filter", "deleted after the filter"})) << c.message;
    EXPECT_EQ(owner.created, 1);
    EXPECT_EQ(owner.destroyed, 1);
    // Gone from the loop: the next message reaches no filter of it.
    EXPECT_FALSE(SApplication::getSingleton().GetMsgLoop()->PreTranslateMessage(&msg));
  }
}

}  // namespace
