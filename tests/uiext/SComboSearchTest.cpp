/*
 * Checks a combo box whose drop-down holds a search edit above a list that shrinks to the matching
 * items. Characters sent to the edit filter the list, the list reports its hit count, and a choice
 * is reported with its position among all items, not among the visible ones. SetUp collects the
 * choices in chosen and the hit counts in found. The tests fill the combo before opening it, then
 * type, and compare the visible texts and the window's height.
 */
#include "uiext/SComboSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soui/SApplication.h"
#include "support/CtrlFixture.h"

namespace {

using namespace SOUI;

class SComboSearchTest : public uiexttest::CtrlFixture {
 protected:
  void SetUp() override {
    CtrlFixture::SetUp();
    m_combo = HostCtrl<SComboSearch>(L"cs");
    ASSERT_TRUE(m_combo);
    ASSERT_TRUE(m_combo->GetSearchList());
    ASSERT_TRUE(m_combo->GetSearchEdit());
    m_combo->SubscribeEvent(EventCBSeSelChange::EventID, StdFunctionSlot([this](EventArgs* e) {
      chosen.push_back(static_cast<EventCBSeSelChange*>(e)->nIndex);
      return TRUE;
    }, this));
    // The list's own result event: the combo keeps it while its drop-down is open.
    m_combo->GetSearchList()->SubscribeEvent(EventCBSerachResult::EventID, StdFunctionSlot([this](EventArgs* e) {
      found.push_back(static_cast<EventCBSerachResult*>(e)->nCount);
      return TRUE;
    }, this));
  }
  void Fill(std::initializer_list<const wchar_t*> items) {
    m_combo->ResetContent();
    for (const wchar_t* t : items) m_combo->InsertItem(-1, t);
  }
  CRect Open() { return OpenDropDown(m_combo); }
  void Close() { CloseDropDown(m_combo); }
  // The characters go one by one straight to the edit, as if typed, so the filter sees each longer
  // prefix in turn. No focus is needed.
  void Type(const wchar_t* text) {
    for (const wchar_t* p = text; *p; ++p) m_combo->GetSearchEdit()->SSendMessage(WM_CHAR, *p, 1);
  }
  // Reads the list itself, so during a search the result holds the matches only, in their original
  // order.
  std::vector<std::wstring> Visible() const {
    std::vector<std::wstring> out;
    SListSearch* list = m_combo->GetSearchList();
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetText(i).c_str());
    return out;
  }

  SComboSearch* m_combo = nullptr;
  std::vector<int> chosen, found;
};

TEST_F(SComboSearchTest, DropHeightCountsTheEditAndTheListMargins) {
  struct Case {
    int items;
    const wchar_t* cap;
    int expected;
  };
  // 26-pixel items, a 28-pixel edit, margins 2 and 1, cap 170.
  const Case cases[] = {{5, L"170", 161}, {6, L"170", 170}, {9, L"170", 170}, {1, L"170", 57},
                        {0, L"170", 170}, {2, L"-1", 83},   {0, L"-1", 31}};
  const wchar_t* names[] = {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I"};
  // The height is items × 26 + 28 + 3, cut at the cap: 5 items give 130 + 31 = 161, while 6 would
  // need 187 and get 170. An empty list opens at the full cap, or at 31, edit plus margins, when
  // -1 lifts the limit.
  for (const Case& c : cases) {
    m_combo->ResetContent();
    for (int i = 0; i < c.items; ++i) m_combo->InsertItem(-1, names[i]);
    m_combo->SetAttribute(L"dropHeight", c.cap);
    EXPECT_EQ(Open().Height(), c.expected) << c.items << " items";
    Close();
  }
}

TEST_F(SComboSearchTest, TypingFiltersAndAutoHeightMatchesTheOpeningHeight) {
  m_combo->SetAttribute(L"AutoDropHeight", L"1");
  Fill({L"PNG", L"JPG", L"JPEG", L"BMP", L"TIFF", L"WEBP", L"GIF"});
  // Seven items would need 182 + 31 = 213, so the cap applies; filtering must then shrink an open
  // window.
  EXPECT_EQ(Open().Height(), 170);
  Type(L"p");
  // Matching ignores case and position: a lower-case p finds BMP and WEBP as well as PNG.
  EXPECT_EQ(Visible(), (std::vector<std::wstring>{L"PNG", L"JPG", L"JPEG", L"BMP", L"WEBP"}));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back(), 5);
  // Five items: the height the drop-down would have opened with for five items.
  EXPECT_EQ(ScreenRect(m_combo->GetDropDownWnd()->GetHwnd()).Height(), 161);
  // The edit now holds "pe", which only JPEG contains, so the height falls to 26 + 31 = 57.
  Type(L"e");
  EXPECT_EQ(Visible(), (std::vector<std::wstring>{L"JPEG"}));
  EXPECT_EQ(ScreenRect(m_combo->GetDropDownWnd()->GetHwnd()).Height(), 57);
  EXPECT_TRUE(m_combo->GetSearchEdit()->HasResults());
  Type(L"x");
  EXPECT_TRUE(Visible().empty());
  EXPECT_EQ(found.back(), 0);
  EXPECT_FALSE(m_combo->GetSearchEdit()->HasResults());
  // Nothing found and an empty-result skin: the full height shows it.
  EXPECT_EQ(ScreenRect(m_combo->GetDropDownWnd()->GetHwnd()).Height(), 170);
  Close();
}

TEST_F(SComboSearchTest, ChoosingAFilteredItemReportsItsFullPosition) {
  Fill({L"BMP", L"PNG", L"JPG", L"JPEG", L"GIF"});
  Open();
  Type(L"g");  // PNG, JPG, JPEG, GIF
  SListSearch* list = m_combo->GetSearchList();
  // Index 2 counts within the four matches and is JPEG. In the full list BMP comes first, so the
  // reported position must be 3.
  CRect item = list->GetItemRect(2);
  const int x = item.left + 5, y = item.top + 5;
  Mouse(list, WM_MOUSEMOVE, x, y);
  Mouse(list, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(list, WM_LBUTTONUP, x, y);
  EXPECT_EQ(chosen, std::vector<int>{3});
  // The drop-down closes through a queued message, so the queue must run before its state is read.
  Pump();
  EXPECT_FALSE(m_combo->IsDropDownOpen());
  // Closing empties the search and shows the whole list with JPEG chosen.
  EXPECT_EQ(m_combo->GetSearchEdit()->GetWindowText(), SStringW());
  EXPECT_EQ(list->GetCount(), 5);
  EXPECT_EQ(m_combo->GetCurSel(), 3);
  EXPECT_EQ(m_combo->GetLBText(3), SStringW(L"JPEG"));
}

TEST_F(SComboSearchTest, KeysReachTheDropDownOnceWhereverTheyWereSent) {
  Fill({L"PNG", L"JPG"});
  Open();
  SDropDownWnd* dd = m_combo->GetDropDownWnd();
  // Keys that arrive at the drop-down window go on to its focused control, so the edit needs the
  // focus first.
  m_combo->GetSearchEdit()->SetFocus();
  SMessageLoop* loop = App()->GetMsgLoop();
  // Addressed to the drop-down: delivered as it is, not forwarded a second time.
  MSG own{dd->GetHwnd(), WM_CHAR, L'j', 1, 0, {}};
  // PreTranslateMessage only runs the filters and delivers nothing, hence the separate send below.
  // If the filter forwarded this message too, the edit would hold "jj".
  EXPECT_FALSE(loop->PreTranslateMessage(&own));
  ::SendMessageW(dd->GetHwnd(), WM_CHAR, L'j', 1);
  EXPECT_EQ(m_combo->GetSearchEdit()->GetWindowText(), SStringW(L"j"));
  // Addressed to the main window: handed to the drop-down as well.
  MSG other{m_host->GetHwnd(), WM_CHAR, L'p', 1, 0, {}};
  // The result is FALSE although the character was handed over, so the main window still gets its
  // own message.
  EXPECT_FALSE(loop->PreTranslateMessage(&other));
  EXPECT_EQ(m_combo->GetSearchEdit()->GetWindowText(), SStringW(L"jp"));
  EXPECT_EQ(Visible(), std::vector<std::wstring>{L"JPG"});
  // Esc still closes.
  MSG esc{m_host->GetHwnd(), WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
  // Here TRUE means the key was consumed, unlike the characters above.
  EXPECT_TRUE(loop->PreTranslateMessage(&esc));
  EXPECT_FALSE(m_combo->IsDropDownOpen());
}

TEST_F(SComboSearchTest, ClassesAndScale) {
  EXPECT_TRUE(m_combo->IsClass(L"comboboxEx"));
  // IsClass also accepts base classes, so this shows what the search list derives from, not its
  // own class name.
  EXPECT_TRUE(m_combo->GetSearchList()->IsClass(L"listboxEx"));
  EXPECT_TRUE(m_combo->GetSearchEdit()->IsClass(L"edit2"));
  m_host->GetRoot()->SSendMessage(UM_SETSCALE, 150);
  EXPECT_EQ(m_combo->GetSearchList()->GetScale(), 150);
  EXPECT_EQ(m_combo->GetSearchEdit()->GetScale(), 150);
}

TEST_F(SComboSearchTest, WrongClassesLeaveAUsableCombo) {
  SWindow* root = Build(
      "<combosearch name=\"bad\" pos=\"0,0\" size=\"100,28\"><listStyle wndclass=\"listboxEx\"/>"
      "<editsearchstyle wndclass=\"edit2\"/><items><item text=\"a\"/></items></combosearch>");
  auto* bad = root->FindChildByName2<SComboSearch>(L"bad");
  ASSERT_TRUE(bad);
  // The base classes are not enough: a plain listboxEx and a plain edit2 are both refused, and the
  // getters return null.
  EXPECT_EQ(bad->GetSearchList(), nullptr);
  EXPECT_EQ(bad->GetSearchEdit(), nullptr);
  bad->DropDown();
  if (bad->IsDropDownOpen()) bad->GetDropDownWnd()->EndDropDown();
}

}  // namespace
