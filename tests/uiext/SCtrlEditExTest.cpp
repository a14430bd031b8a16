/*
 * Checks an edit control that enters an editing state with the focus and leaves it on a press
 * outside or on its accelerator key. While editing, the control watches the message loop and has
 * its accelerator registered with the host; both end with the focus or with the control. SetUp
 * records each state change, 1 for start and 0 for end. Further tests cover the text colour and
 * the cue while disabled.
 */
#include "uiext/SCtrlEditEx.h"

#include <gtest/gtest.h>

#include <vector>

#include "soui/SApplication.h"
#include "support/CtrlFixture.h"

namespace {

using namespace SOUI;

class SCtrlEditExTest : public uiexttest::CtrlFixture {
 protected:
  void SetUp() override {
    CtrlFixture::SetUp();
    m_edit = HostCtrl<SCtrlEditEx>(L"ed");
    ASSERT_TRUE(m_edit);
    m_edit->SubscribeEvent(SEvtEditStateChanged::EventID, StdFunctionSlot([this](EventArgs* e) {
      states.push_back(static_cast<SEvtEditStateChanged*>(e)->bEditing);
      return TRUE;
    }, this));
  }
  // A left press at a point of the host, as the running loop's filters see it.
  void PressAt(int x, int y) {
    // The message only passes through the loop's filters and is not dispatched, so any effect
    // comes from the edit's own filter and not from normal mouse handling.
    MSG msg{m_host->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), 0, {}};
    App()->GetMsgLoop()->PreTranslateMessage(&msg);
  }
  // Asks the host's accelerator table directly; TRUE means a registered target took the key.
  BOOL PressAccel(DWORD acc) { return m_host->GetAccelerators().ProcessAccelerator(SAccelerator(acc)); }

  SCtrlEditEx* m_edit = nullptr;
  std::vector<int> states;
};

TEST_F(SCtrlEditExTest, FocusStartsAndOutsideClickEndsEditing) {
  m_edit->SetFocus();
  EXPECT_TRUE(m_edit->IsEditing());
  EXPECT_TRUE(m_edit->IsChecked());  // its skin shows the focused look
  PressAt(20, 70);                   // inside the edit: still editing
  EXPECT_TRUE(m_edit->IsEditing());
  PressAt(300, 250);                 // anywhere else in the window
  EXPECT_FALSE(m_edit->IsEditing());
  EXPECT_FALSE(m_edit->IsFocused());
  EXPECT_FALSE(m_edit->IsChecked());
  EXPECT_EQ(states, (std::vector<int>{1, 0}));
  // No longer watching: another press tells nothing.
  PressAt(300, 250);
  // The size is unchanged from the two entries above, so the second press outside did not report
  // another end.
  EXPECT_EQ(states.size(), 2u);
}

TEST_F(SCtrlEditExTest, AcceleratorEndsEditingOnlyWhileFocused) {
  const DWORD enter = SAccelerator::TranslateAccelKey(L"return");
  // A result of 0 stands for a key that could not be translated; with it the checks below would
  // compare nothing useful.
  ASSERT_NE(enter, 0u);
  m_edit->SetAttribute(L"accel", L"return", FALSE);
  EXPECT_EQ(m_edit->GetAccel(), enter);
  EXPECT_FALSE(PressAccel(enter));  // not registered while unfocused
  m_edit->SetFocus();
  EXPECT_TRUE(PressAccel(enter));
  EXPECT_FALSE(m_edit->IsEditing());
  // Ending by key is reported just like ending by mouse: one start, one end.
  EXPECT_EQ(states, (std::vector<int>{1, 0}));
  EXPECT_FALSE(PressAccel(enter));  // gone again with the focus
}

TEST_F(SCtrlEditExTest, ChangingTheAcceleratorWhileEditingMovesIt) {
  m_edit->SetFocus();
  m_edit->SetAttribute(L"accel", L"ctrl+e", FALSE);
  const DWORD ctrlE = SAccelerator::TranslateAccelKey(L"ctrl+e");
  // The key changes while ctrl+e is registered, so the old registration must be removed as the new
  // one is made. Otherwise ctrl+e would still end the editing.
  m_edit->SetAttribute(L"accel", L"f2", FALSE);
  EXPECT_FALSE(PressAccel(ctrlE));
  EXPECT_TRUE(PressAccel(SAccelerator::TranslateAccelKey(L"f2")));
  EXPECT_FALSE(m_edit->IsEditing());
  m_edit->SetAttribute(L"accel", L"no such key", FALSE);
  // An unknown key name clears the accelerator instead of keeping f2.
  EXPECT_EQ(m_edit->GetAccel(), 0u);
}

TEST_F(SCtrlEditExTest, DestroyedEditLeavesNeitherFilterNorAccelerator) {
  const DWORD enter = SAccelerator::TranslateAccelKey(L"return");
  m_edit->SetAttribute(L"accel", L"return", FALSE);
  m_edit->SetFocus();
  ASSERT_TRUE(m_edit->IsEditing());
  // Destroying the edit in the middle of editing skips the usual end by click or key, so its
  // destruction has to undo both registrations.
  m_edit->GetParent()->DestroyChild(m_edit);
  m_edit = nullptr;
  // Both would reach a freed edit if it had stayed registered.
  EXPECT_FALSE(PressAccel(enter));
  PressAt(300, 250);
}

TEST_F(SCtrlEditExTest, DisablingSwitchesToTheDisabledColourAndDimsTheCue) {
  m_edit->EnableWindow(FALSE);
  // Index 3 of the style's text colours is the disabled one and index 0 the normal one; the
  // default text colour switches between them.
  EXPECT_EQ(m_edit->GetDefaultTextColor(), m_edit->GetStyle().GetTextColor(3));
  EXPECT_EQ(m_edit->GetStyle().GetTextColor(3), RGBA(0xBB, 0xBB, 0xBB, 0xFF));
  m_edit->EnableWindow(TRUE);
  EXPECT_EQ(m_edit->GetDefaultTextColor(), m_edit->GetStyle().GetTextColor(0));
  // Without a disabled colour the normal one stays.
  auto* plain = HostCtrl<SCtrlEditEx>(L"ed2");
  // Opaque white counts as no disabled colour, so disabling leaves the normal one in place.
  plain->SetDisabledTextColor(RGBA(0xFF, 0xFF, 0xFF, 0xFF));
  plain->EnableWindow(FALSE);
  EXPECT_EQ(plain->GetDefaultTextColor(), plain->GetStyle().GetTextColor(0));
}

TEST_F(SCtrlEditExTest, DisabledCueIsPaintedAtSeventyPercentAlpha) {
  // Cue colour #80808080: alpha 0x80, dimmed to 0x59 while disabled, restored after.
  struct Probe : SCtrlEditEx {
    std::vector<COLORREF> colours;
    void DrawText(IRenderTarget* rt, const wchar_t* text, int len, LPRECT rect, UINT format) override {
      // Calls with DT_CALCRECT only measure the text, so they are skipped; what remains is one
      // colour for each paint.
      if (!(format & DT_CALCRECT)) colours.push_back(rt->GetTextColor());
    }
  };
  SWindow* root = Build("", 200, 100);
  auto* probe = Add<Probe>(root, "<edit2 pos=\"0,0\" size=\"100,26\" cueText=\"cue\" cueColor=\"#80808080\"/>");
  SAutoRefPtr<IRenderTarget> rt;
  App()->GetRenderFactory()->CreateRenderTarget(&rt, 200, 100);
  // The paint message carries the render target in wParam, so the control draws at once without a
  // window update.
  probe->SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt.get()));
  probe->EnableWindow(FALSE);
  probe->SSendMessage(WM_PAINT, reinterpret_cast<WPARAM>(rt.get()));
  ASSERT_EQ(probe->colours.size(), 2u);
  EXPECT_EQ(GetAValue(probe->colours[0]), 0x80);
  // 0x80 is 128, and 128 × 0.7 = 89.6 is cut to 89, which is 0x59.
  EXPECT_EQ(GetAValue(probe->colours[1]), static_cast<int>(0x80 * 0.7));
  EXPECT_EQ(probe->colours[1] & 0xFFFFFF, probe->colours[0] & 0xFFFFFF);
  // The dimming applies to the drawing only; the stored cue colour keeps its alpha, so enabling
  // needs no restore.
  EXPECT_EQ(probe->GetCueColor(), RGBA(0x80, 0x80, 0x80, 0x80));
}

TEST_F(SCtrlEditExTest, AttributesOfCueAndAlignment) {
  EXPECT_EQ(m_edit->SetAttribute(L"cueColor", L"", FALSE), E_INVALIDARG);
  EXPECT_TRUE(SUCCEEDED(m_edit->SetAttribute(L"cueText", L"type here", FALSE)));
  EXPECT_EQ(m_edit->GetCueText(), SStringW(L"type here"));
  EXPECT_TRUE(SUCCEEDED(m_edit->SetAttribute(L"align", L"center", FALSE)));
  // The mask is needed because the alignment value can hold other format flags too.
  EXPECT_EQ(m_edit->GetStyle().GetTextAlign() & DT_CENTER, static_cast<UINT>(DT_CENTER));
  EXPECT_TRUE(m_edit->IsClass(L"edit"));
  EXPECT_TRUE(m_edit->IsClass(L"richedit"));
}

}  // namespace
