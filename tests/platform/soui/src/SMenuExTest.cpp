/*
 * Runs a popup menu through its modal loop and checks the returned id, the window size, the
 * disabled row, Escape and the command sent to an owner. TrackPopupMenu blocks, so Run() queues
 * the test's action beforehand and the menu's own loop executes it. The actions find the open menu
 * through GetRunningMenu(), which is null again once the call returns.
 */
#include "soui/SMenuEx.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <memory>

#include "SouiTestEnv.h"
#include "soui/SApplication.h"

namespace {

using namespace SOUI;

// Ids differ from positions: row 0 has id 7 and row 2, with id 4, is disabled. Four rows of 30
// make the expected height of 120.
constexpr const char* kMenu = R"(<menu colorBkgnd="#FFFFFF" itemHeight="30" width="100">
    <item id="7">通用设置</item><item id="1">软件教程</item><item id="4" disable="1">检查更新</item><item id="3">问题反馈</item>
  </menu>)";

// A host that records the commands it is sent.
class CommandHost : public SHostWnd {
 public:
  CommandHost() : SHostWnd(L"LAYOUT:HOST_INPUT") {}
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, DWORD id = 0) override {
    // Recorded before the base class sees the message, which still gets its normal handling.
    if (uMsg == WM_COMMAND) commands.push_back(static_cast<int>(wParam));
    return SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, id);
  }
  std::vector<int> commands;
};

class SMenuExTest : public souitest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kMenu));
    ASSERT_TRUE(m_menu.LoadMenu(doc.first_child()));
  }
  // Runs the menu, doing `action` once it is open.
  UINT Run(UINT flags, HWND owner, std::function<void()> action) {
    // Must be queued before the blocking call below; a zero timer fires once events are pumped,
    // which is when the menu is up.
    QTimer::singleShot(0, [action] { action(); });
    return m_menu.TrackPopupMenu(flags, 100, 100, owner, 100);
  }
  // Clicks the row of that item index.
  static void ClickRow(int index) {
    SMenuEx* running = SMenuEx::GetRunningMenu();
    ASSERT_TRUE(running);
    SWindow* row = running->GetMenuWnd()->GetRoot()->GetChild(index);
    ASSERT_TRUE(row);
    // The press and the release share one point inside the row, so together they form a click on
    // it.
    CPoint c = row->GetWindowRect().CenterPoint();
    row->SSendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    row->SSendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
  }
  SMenuEx m_menu;
};

TEST_F(SMenuExTest, ChoosingAnItemReturnsItsIdAndSizesTheMenuToItsRows) {
  EXPECT_EQ(m_menu.GetItemCount(), 4);
  CSize size;
  // Capturing locals by reference works because Run() returns after the action has finished.
  const UINT chosen = Run(TPM_RETURNCMD, nullptr, [&] {
    CRect rc;
    GetWindowRect(SMenuEx::GetRunningMenu()->GetMenuWnd()->GetHwnd(), &rc);
    size = rc.Size();
    ClickRow(3);
  });
  EXPECT_EQ(chosen, 3u);
  EXPECT_EQ(size, CSize(100, 120));
  EXPECT_EQ(SMenuEx::GetRunningMenu(), nullptr);
}

TEST_F(SMenuExTest, DisabledItemsAndEscapeChooseNothing) {
  EXPECT_EQ(Run(TPM_RETURNCMD, nullptr, [] {
              ClickRow(2);  // disabled: the menu stays open
              MSG esc{SMenuEx::GetRunningMenu()->GetMenuWnd()->GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
              // The key goes through the running loop's filters, not straight to the menu window.
              SMessageLoop::GetRunningLoop()->PreTranslateMessage(&esc);
            }),
            0u);
}

TEST_F(SMenuExTest, WithoutReturnCmdTheOwnerGetsTheCommand) {
  CommandHost owner;
  ASSERT_TRUE(owner.Create());
  // The chosen id is returned even without TPM_RETURNCMD; the flag decides whether the owner is
  // told as well.
  EXPECT_EQ(Run(0, owner.GetHwnd(), [] { ClickRow(0); }), 7u);
  // A command still queued for the owner needs the event loop to turn before it can be recorded.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(owner.commands, std::vector<int>{7});
}

}  // namespace
