/*
 * Runs the message dialog and checks how it builds its text lines, sizes its body, chooses its end
 * code and reacts to the scale. TipDialog posts itself a message during WM_INITDIALOG, so a test's
 * action runs in the modal loop on the finished layout and copies what it finds into locals. Sizes
 * are compared together with their unit, because measured values are written as px while the
 * fixture makes dp the default.
 */
#include "uiext/SDlgTipChina.h"

#include <functional>

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "soui/SLayoutSize.h"
#include "uiext/TextFit.h"

namespace {

using namespace SOUI;

#define UM_ACT (WM_USER + 701)

// Runs an action once the dialog's loop is up; may start at another scale.
class TipDialog : public SDlgTipChina {
 public:
  using SDlgTipChina::SDlgTipChina;
  TipDialog() = default;
  explicit TipDialog(const wchar_t* layout) : SDlgTipChina(layout) {}
  // The default ends the dialog at once, so a test that sets no action does not block in DoModal.
  std::function<void(TipDialog&)> action = [](TipDialog& d) { d.EndDialog(1); };
  int startScale = 100;

  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID = 0) override {
    // The scale is set before the message goes on to the base class, so the dialog's own
    // initialisation already works at that scale.
    if (uMsg == WM_INITDIALOG) {
      if (startScale != 100) GetRoot()->SSendMessage(UM_SETSCALE, startScale);
      PostMessage(UM_ACT);
    }
    if (uMsg == UM_ACT) {
      action(*this);
      return TRUE;
    }
    return SDlgTipChina::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  }
  SWindow* Child(const wchar_t* name) { return FindChildByName(name); }
  // Null when the layout has no body, so a missing body does not crash the lookup.
  SWindow* Line(int index) { return GetBody() ? GetBody()->GetChild(index) : nullptr; }
};

class MessageDialogTest : public uiexttest::AppFixture {
 protected:
  void SetUp() override {
    uiexttest::AppFixture::SetUp();
    // The default unit is static and one test below changes it to px, so it is set again before
    // each test.
    SLayoutSize::setDefUnit(SLayoutSize::dp);
  }
};

// A full-width character is about as wide as the font size, so 70 of them pass the 800 px limit
// from size 12 up: 70 x 12 = 840.
SStringW LongText(int chars) { return SStringW(L'长', chars); }

TEST_F(MessageDialogTest, BodySizeFollowsTheLines) {
  struct Seen {
    SLayoutSize width, height;
    int lines = 0;
    CRect body;
    int lineHeight = 0;
  };
  // The negative numbers are markers, not sizes: they select which check is made further down.
  const struct {
    const char* what;
    std::vector<SStringW> lines;
    int visible;
    float width;   // layout width of the body: -1 not fixed, else px
    int height;    // -1 content, -3: three line heights
    int lineCount;
  } cases[] = {
      {"short lines", {L"第一行", L"second line"}, -1, -1, -1, 2},
      {"one line wider than the limit", {L"short", LongText(70)}, -1, 800, -1, 2},
      {"ten lines, three visible", std::vector<SStringW>(10, SStringW(L"一行")), 3, -1, -3, 10},
      {"empty entries make no line", {L"", L"only", L""}, -1, -1, -1, 1},
  };
  for (const auto& c : cases) {
    Seen seen;
    TipDialog dialog;
    for (const SStringW& line : c.lines) dialog.AddText(line);
    // -1 leaves the height to the content, while 3 fixes the body at three line heights however
    // many lines there are.
    dialog.SetVisibleLines(c.visible).SetOkText(L"确认");
    dialog.action = [&](TipDialog& d) {
      SWindow* body = d.GetBody();
      seen.width = body->GetLayoutWidth();
      seen.height = body->GetLayoutHeight();
      seen.lines = static_cast<int>(body->GetChildrenCount());
      seen.body = body->GetWindowRect();
      SWindow* first = d.Line(0);
      // Rebuilds the height of one line from its text and its vertical padding. A text 16 high
      // with padding 2 and 2 would make 20, so three visible lines would need 60.
      seen.lineHeight = MeasureWindowText(first, first->GetWindowText()).cy + first->GetPadding().top +
                        first->GetPadding().bottom;
      d.EndDialog(1);
    };
    ASSERT_EQ(dialog.DoModal(nullptr), 1) << c.what;
    EXPECT_EQ(seen.lines, c.lineCount) << c.what;
    if (c.width < 0) {
      // Content width, or the dialog's width once a narrow dialog was widened.
      EXPECT_FALSE(seen.width.isSpecifiedSize()) << c.what;
    } else {
      EXPECT_EQ(seen.width.fSize, c.width) << c.what;
      EXPECT_EQ(seen.width.unit, SLayoutSize::px) << c.what << ": measured pixels are written as px";
      EXPECT_EQ(seen.body.Width(), 800) << c.what << ": the long line wraps within the limit";
    }
    if (c.height == -1) EXPECT_TRUE(seen.height.isWrapContent()) << c.what;
    if (c.height == -3) {
      EXPECT_EQ(seen.height.fSize, 3.0f * seen.lineHeight) << c.what;
      EXPECT_EQ(seen.height.unit, SLayoutSize::px) << c.what;
    }
  }
}

TEST_F(MessageDialogTest, NoLinesKeepABlankLine) {
  TipDialog dialog;
  SStringW text;
  dialog.action = [&](TipDialog& d) {
    ASSERT_EQ(d.GetBody()->GetChildrenCount(), 1u);
    text = d.Line(0)->GetWindowText();
    d.EndDialog(1);
  };
  dialog.DoModal(nullptr);
  // With no text added, the body still gets one line, made of 28 spaces.
  EXPECT_EQ(text, SStringW(L' ', 28));
}

TEST_F(MessageDialogTest, EndCodesOfItsButtonsAndTheRegistry) {
  // WM_CLOSE counts as a cancel and gives 2, while the close button has its own code, 8. A recall
  // by the registry gives 100 without any button.
  const struct {
    const char* what;
    std::function<void(TipDialog&)> action;
    INT_PTR code;
  } cases[] = {
      {"ok", [](TipDialog& d) { d.Child(L"btn_ok")->FireCommand(); }, 1},
      {"cancel", [](TipDialog& d) { d.Child(L"btn_no")->FireCommand(); }, 2},
      {"close button", [](TipDialog& d) { d.Child(L"btn_close")->FireCommand(); }, 8},
      {"registry", [](TipDialog&) { CMgrModalDlg::Instance().CloseAll(); }, 100},
      {"WM_CLOSE", [](TipDialog& d) { d.SendMessage(WM_CLOSE); }, 2},
  };
  for (const auto& c : cases) {
    TipDialog dialog;
    dialog.AddText(L"text").SetOkText(L"确认").SetCancelText(L"取消");
    dialog.action = c.action;
    EXPECT_EQ(dialog.DoModal(nullptr), c.code) << c.what;
  }
}

TEST_F(MessageDialogTest, CallbacksDecideWhetherTheButtonsEndIt) {
  int asked = 0;
  TipDialog dialog;
  dialog.AddText(L"sure?").SetOkText(L"OK").SetCancelText(L"No");
  // The first click makes asked 1, and 1 > 1 is false, so the dialog stays open; the second makes
  // it 2 and is accepted. The cancel callback refuses every time.
  dialog.SetOkCallback([&] { return ++asked > 1; }).SetCancelCallback([&] { return false; });
  bool openAfterFirst = false;
  dialog.action = [&](TipDialog& d) {
    d.Child(L"btn_ok")->FireCommand();   // refused
    d.Child(L"btn_no")->FireCommand();   // refused
    // Checked between the refusals and the accepted click, while the dialog must still be modal
    // with a live window.
    openAfterFirst = d.IsModal() && ::IsWindow(d.GetHwnd());
    d.Child(L"btn_ok")->FireCommand();   // accepted
  };
  EXPECT_EQ(dialog.DoModal(nullptr), 1);
  EXPECT_TRUE(openAfterFirst);
  EXPECT_EQ(asked, 2);
}

TEST_F(MessageDialogTest, EmptyButtonTextsHideTheButtons) {
  TipDialog dialog(L"", L"", L"");
  bool okShown = true, noShown = true;
  dialog.action = [&](TipDialog& d) {
    okShown = d.Child(L"btn_ok")->IsVisible();
    noShown = d.Child(L"btn_no")->IsVisible();
    // With both text buttons hidden, the close button still has to end the dialog.
    d.Child(L"btn_close")->FireCommand();
  };
  EXPECT_EQ(dialog.DoModal(nullptr), 8);
  EXPECT_FALSE(okShown);
  EXPECT_FALSE(noShown);
}

TEST_F(MessageDialogTest, AtScaleOneFiftyANarrowDialogIsWidened) {
  SLayoutSize::setDefUnit(SLayoutSize::px);  // the scale is set by hand, not by the monitor
  TipDialog dialog;
  dialog.startScale = 150;
  dialog.AddText(L"窄");
  int width = 0, required = 0;
  dialog.action = [&](TipDialog& d) {
    width = d.GetWindowRect().Width();
    const CRect padding = d.GetRoot()->GetPadding();
    // The root's padding comes on top of the 480 pixels: 10 on the left and 10 on the right would
    // require 500.
    required = 480 + padding.left + padding.right;
    d.EndDialog(1);
  };
  dialog.DoModal(nullptr);
  EXPECT_EQ(width, required);
}

TEST_F(MessageDialogTest, RelayoutReplacesTheLinesItMade) {
  TipDialog dialog;
  dialog.AddText(L"one").AddText(L"two");
  unsigned before = 0, after = 0;
  dialog.action = [&](TipDialog& d) {
    before = d.GetBody()->GetChildrenCount();
    d.AddText(L"three");
    d.Relayout();
    // Three and not five: the two earlier lines have to be removed before the three current ones
    // are made.
    after = d.GetBody()->GetChildrenCount();
    d.EndDialog(1);
  };
  dialog.DoModal(nullptr);
  EXPECT_EQ(before, 2u);
  EXPECT_EQ(after, 3u);
}

TEST_F(MessageDialogTest, CentredLinesAndTitle) {
  TipDialog dialog(L"标题", L"居中", L"", L"", L"好", L"");
  dialog.SetCenter();
  UINT align = 0;
  SStringW title;
  dialog.action = [&](TipDialog& d) {
    // DT_LEFT is 0 and has no bit of its own, so both other bits are masked and only DT_CENTER may
    // remain.
    align = d.Line(0)->GetTextAlign() & (DT_CENTER | DT_RIGHT);
    title = d.Child(L"title_name")->GetWindowText();
    d.EndDialog(1);
  };
  dialog.DoModal(nullptr);
  EXPECT_EQ(align, static_cast<UINT>(DT_CENTER));
  EXPECT_EQ(title, SStringW(L"标题"));
}

TEST_F(MessageDialogTest, ALayoutWithoutItsChildrenGivesADialogWithoutThoseParts) {
  // This layout has no body, so the added text makes no line and the count stays 0; the dialog
  // must still open and end normally.
  TipDialog dialog(L"LAYOUT:TEST_DLG");
  dialog.AddText(L"no body to put it in").SetOkText(L"OK");
  dialog.action = [](TipDialog& d) { d.EndDialog(2); };
  EXPECT_EQ(dialog.DoModal(nullptr), 2);
  EXPECT_EQ(dialog.GetLineCount(), 0);
}

}  // namespace
