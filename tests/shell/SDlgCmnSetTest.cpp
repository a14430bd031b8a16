/*
 * Opens the settings dialog modally over an ImgParam and checks what it shows and what it writes
 * back. SettingsDialog posts itself a message during initialisation; when that arrives it notes
 * the thread combo's state and runs the test's action, which must end the dialog for DoModal to
 * return. The hardware thread count is passed to the constructor, so the expected ranges do not
 * depend on the machine. OK stores both fields, and the other ways out leave them alone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ShellTestEnv.h"
#include "conversion/ImgParam.h"
#include "shell/SDlgCmnSet.h"
#include "uiext/SComboBoxEx.h"

namespace {

using shelltest::ShellAppFixture;

#define UM_ACT (WM_USER + 702)

// Runs an action once the dialog's loop is up.
class SettingsDialog : public SDlgCmnSet {
 public:
  using SDlgCmnSet::SDlgCmnSet;
  std::function<void(SettingsDialog&)> action;
  // Both start at values no case expects, so a combo that was not found fails the comparison.
  int choices = -1;
  int shown = -2;

  // The combo is read before the action runs, because the action may change the selection or end
  // the dialog.
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override {
    if (uMsg == UM_ACT) {
      if (auto* combo = FindChildByName2<SOUI::SComboBoxEx>(L"cbx_s_thread")) {
        choices = combo->GetCount();
        shown = combo->GetCurSel();
      }
      action(*this);
      return TRUE;
    }
    BOOL done = SDlgCmnSet::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    // Posted after the base class has handled WM_INITDIALOG, so the action finds the controls
    // filled in.
    if (uMsg == WM_INITDIALOG) PostMessage(UM_ACT);
    return done;
  }
  void Click(const wchar_t* name) { FindChildByName(name)->FireCommand(); }
  void Key(UINT vk) { SendMessage(WM_KEYDOWN, vk, 0); }
};

class SDlgCmnSetTest : public ShellAppFixture {};

// Entry n stands for n + 1 threads. With 8 hardware threads there are 4 entries; a stored 9 shows
// the last, index 3, and OK writes 4. One hardware thread would halve to 0, but one entry remains.
TEST_F(SDlgCmnSetTest, ChoicesAreOneToHalfTheThreadsAndTheStoredCountIsShownNearest) {
  const struct {
    unsigned hardware;
    int stored;
    int choices;
    int shown;
    int storedOnOk;
  } cases[] = {
      {8, 3, 4, 2, 3},    // the third entry
      {8, 9, 4, 3, 4},    // above the range: the last entry, never 0
      {8, 0, 4, 0, 1},    // below: the first
      {1, 1, 1, 0, 1},    // one thread: still one choice
      {2, 5, 1, 0, 1},
      {16, 8, 8, 7, 8},
  };
  for (const auto& c : cases) {
    ImgParam settings;
    settings.threadCount = c.stored;
    SettingsDialog dialog(&settings, c.hardware);
    dialog.action = [](SettingsDialog& d) { d.Click(L"btn_ok"); };
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK) << c.hardware << "/" << c.stored;
    EXPECT_EQ(dialog.choices, c.choices) << c.hardware << "/" << c.stored;
    EXPECT_EQ(dialog.shown, c.shown) << c.hardware << "/" << c.stored;
    EXPECT_EQ(settings.threadCount, c.storedOnOk) << c.hardware << "/" << c.stored;
  }
}

TEST_F(SDlgCmnSetTest, OkStoresTheChosenCountAndTheSubfolderFlag) {
  ImgParam settings;
  settings.threadCount = 1;
  settings.productSubfolder = true;
  SettingsDialog dialog(&settings, 8);
  dialog.action = [](SettingsDialog& d) {
    // Index 3 is the fourth entry, so OK must store 4. The Return key is used here in place of a
    // click on the button.
    d.FindChildByName2<SOUI::SComboBoxEx>(L"cbx_s_thread")->SetCurSel(3);
    SOUI::SWindow* check = d.FindChildByName(L"check_create_dir");
    EXPECT_TRUE(check->IsChecked());
    check->SetCheck(FALSE);
    d.Key(VK_RETURN);
  };
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  EXPECT_EQ(settings.threadCount, 4);
  EXPECT_FALSE(settings.productSubfolder);
}

// Both controls are first moved away from the stored values, 3 threads to the first entry and the
// flag from false to checked, so a stray write would show. The close button and Escape return 8,
// the other three IDCANCEL.
TEST_F(SDlgCmnSetTest, CancelCloseEscapeAndSystemCloseKeepBothFields) {
  const struct {
    const char* what;
    std::function<void(SettingsDialog&)> action;
    INT_PTR code;
  } cases[] = {
      {"cancel", [](SettingsDialog& d) { d.Click(L"btn_no"); }, IDCANCEL},
      {"N key", [](SettingsDialog& d) { d.Key('N'); }, IDCANCEL},
      {"close button", [](SettingsDialog& d) { d.Click(L"btn_close"); }, 8},
      {"escape", [](SettingsDialog& d) { d.Key(VK_ESCAPE); }, 8},
      {"system close", [](SettingsDialog& d) { d.SendMessage(WM_CLOSE); }, IDCANCEL},
  };
  for (const auto& c : cases) {
    ImgParam settings;
    settings.threadCount = 3;
    settings.productSubfolder = false;
    SettingsDialog dialog(&settings, 8);
    dialog.action = [&c](SettingsDialog& d) {
      d.FindChildByName2<SOUI::SComboBoxEx>(L"cbx_s_thread")->SetCurSel(0);
      d.FindChildByName(L"check_create_dir")->SetCheck(TRUE);
      c.action(d);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), c.code) << c.what;
    EXPECT_EQ(settings.threadCount, 3) << c.what;
    EXPECT_FALSE(settings.productSubfolder) << c.what;
  }
}

}  // namespace
