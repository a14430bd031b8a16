/*
 * Drives a real host window with window messages and checks what reaches the windowless controls
 * inside it. A test builds the host from a named layout, sends input in client coordinates, and
 * reads the outcome from the control tree, from subscribed events or from the Qt widget behind the
 * window handle. Small recording classes take the place of the tooltip, the accelerator target and
 * the drop target, so calls can be counted and compared. The fixture owns the host and destroys it
 * before its base class tears down.
 */
#include "soui/SHostWnd.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include "SouiTestEnv.h"

namespace {

using namespace SOUI;

// Mouse messages carry x in the low word and y in the high word.
LPARAM Pt(int x, int y) { return MAKELPARAM(x, y); }

// Records the tip calls. Its filter returns FALSE, so a message it has counted still goes on to
// the rest of the loop.
class FakeTip : public IToolTip {
 public:
  BOOL PreTranslateMessage(MSG*) override {
    ++filtered;
    return FALSE;
  }
  void UpdateTip(const TIPID& id, CRect rect, const wchar_t* tip, int scale) override {
    // The high half of the id is what the tests compare with the control's SWND.
    updates.push_back({id.dwHi, SStringW(tip)});
    lastRect = rect;
  }
  void ClearTip() override { ++clears; }
  void RelayEvent(const MSG*) override {}

  std::vector<std::pair<SWND, SStringW>> updates;
  CRect lastRect;
  int clears = 0;
  int filtered = 0;
};

// Hands out FakeTip objects and logs both ends of their life. The field "tip" is the latest living
// one and turns null on destruction, whereas "destroyed" keeps bare addresses that are good for
// comparison but must not be followed.
class FakeTipFactory : public TObjRefImpl<IToolTipFactory> {
 public:
  IToolTip* CreateToolTip(HWND host) override {
    hosts.push_back(host);
    tip = new FakeTip;
    return tip;
  }
  void DestroyToolTip(IToolTip* t) override {
    destroyed.push_back(t);
    // Deleting through the type that CreateToolTip made runs the right destructor whatever the
    // interface declares.
    delete static_cast<FakeTip*>(t);
    tip = nullptr;
  }
  std::vector<HWND> hosts;
  std::vector<IToolTip*> destroyed;
  FakeTip* tip = nullptr;
};

class HostTest : public souitest::AppFixture {
 protected:
  SWindow* Child(const wchar_t* name) { return m_host->FindChildByName(name); }
  void Create(const wchar_t* layout = L"LAYOUT:HOST_INPUT") {
    m_host = std::make_unique<SHostWnd>(layout);
    ASSERT_TRUE(m_host->Create());
  }
  void TearDown() override {
    // The host goes first, so it cannot outlive anything the base fixture takes down.
    m_host.reset();
    souitest::AppFixture::TearDown();
  }
  // Null until a test creates it. Being a fixture member, it is also destroyed when an ASSERT
  // leaves the test early.
  std::unique_ptr<SHostWnd> m_host;
};

TEST_F(HostTest, BuildsItsTreeFromTheLayoutAndFillsTheWindow) {
  Create();
  EXPECT_EQ(m_host->GetClientRect(), CRect(0, 0, 200, 100));
  EXPECT_EQ(m_host->GetRoot()->GetWindowRect(), CRect(0, 0, 200, 100));
  EXPECT_EQ(Child(L"right")->GetWindowRect(), CRect(100, 0, 200, 100));
  // Rectangles are in host coordinates, not relative to the parent: "inner" starts at x 110
  // although its parent "right" starts at 100.
  EXPECT_EQ(Child(L"inner")->GetWindowRect(), CRect(110, 10, 150, 50));
  wchar_t title[32] = {};
  GetWindowTextW(m_host->GetHwnd(), title, 32);
  EXPECT_STREQ(title, L"input");
}

TEST_F(HostTest, PaintsItsTreeIntoTheWindow) {
  Create();
  Child(L"inner")->SetAttribute(L"colorBkgnd", L"#FF0000", FALSE);
  HWND hwnd = m_host->GetHwnd();
  ShowWindow(hwnd, SW_SHOWNA);
  // grab() renders the widget into a pixmap, so the check does not depend on what else covers the
  // screen. Point (120, 20) lies within "inner", which spans 110 to 150 across and 10 to 50 down.
  const QImage shot = WinGetWidget(hwnd)->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(200, 100));
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 255));  // the root's background
  EXPECT_EQ(shot.pixelColor(120, 20), QColor(255, 0, 0));   // "inner"
}

TEST_F(HostTest, HoverFollowsThePointerAndFiresEnterAndLeave) {
  Create();
  HWND hwnd = m_host->GetHwnd();
  std::vector<std::string> events;
  StdFunctionSlot onLeave([&](EventArgs* e) { events.push_back("leave:" + S_CW2A(e->nameFrom).ToStdString()); return TRUE; }, &events);
  StdFunctionSlot onHover([&](EventArgs* e) { events.push_back("hover:" + S_CW2A(e->nameFrom).ToStdString()); return TRUE; }, &onHover);
  for (const wchar_t* name : {L"left", L"right"}) {
    Child(name)->SubscribeEvent(EVT_MOUSE_LEAVE, onLeave);
    Child(name)->SubscribeEvent(EVT_MOUSE_HOVER, onHover);
  }
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(50, 50));
  EXPECT_EQ(m_host->GetHover(), Child(L"left")->GetSwnd());
  EXPECT_TRUE(Child(L"left")->GetState() & WndState_Hover);
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(60, 50));  // same control: nothing new
  // Point (160, 80) is on "right" but outside its child "inner", which ends at x 150 and y 50.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(160, 80));
  EXPECT_FALSE(Child(L"left")->GetState() & WndState_Hover);
  EXPECT_EQ(m_host->GetHover(), Child(L"right")->GetSwnd());
  // This message carries no position, so the host has to drop the hover without a hit test.
  SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(m_host->GetHover(), 0u);
  // The old control's leave comes before the new one's hover, and the second move inside "left"
  // adds no entry.
  EXPECT_EQ(events, (std::vector<std::string>{"hover:left", "leave:left", "hover:right", "leave:right"}));
}

TEST_F(HostTest, ALeftPressCapturesUntilTheRelease) {
  Create();
  HWND hwnd = m_host->GetHwnd();
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(150, 80));
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(150, 80));
  EXPECT_EQ(m_host->OnGetSwndCapture(), Child(L"right")->GetSwnd());
  EXPECT_TRUE(Child(L"right")->GetState() & WndState_PushDown);
  // While captured, the pointer over another control does not hover it.
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, Pt(50, 50));
  EXPECT_FALSE(Child(L"left")->GetState() & WndState_Hover);
  int commands = 0;
  // Subscribed between the press and its release, so a command fired by that release would be
  // counted.
  StdFunctionSlot onCmd([&](EventArgs*) { ++commands; return TRUE; }, &commands);
  Child(L"right")->SubscribeEvent(EVT_CMD, onCmd);
  // Released outside: no command; the capture ends.
  SendMessageW(hwnd, WM_LBUTTONUP, 0, Pt(50, 50));
  EXPECT_EQ(m_host->OnGetSwndCapture(), 0u);
  EXPECT_EQ(commands, 0);
  // Press and release both fall on "right". The release may be a pixel away from the press and
  // still count as a click.
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(180, 80));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, Pt(181, 81));
  EXPECT_EQ(commands, 1);
}

TEST_F(HostTest, ClickFocusesAndTabWalksFocusableControlsInTreeOrder) {
  Create();
  HWND hwnd = m_host->GetHwnd();
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(150, 80));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, Pt(150, 80));
  EXPECT_TRUE(Child(L"right")->IsFocused());
  // The click left the focus on "right". Its child "inner" comes next in the tree, then the walk
  // wraps to "left" and returns to "right".
  std::vector<SStringW> order;
  for (int i = 0; i < 3; ++i) {
    SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);
    // GetFocus yields an SWND, which the window manager turns back into the control.
    order.push_back(SWindowMgr::GetWindow(m_host->GetFocus())->GetName());
  }
  // The hidden one is skipped; the walk wraps round.
  EXPECT_EQ(order, (std::vector<SStringW>{L"inner", L"left", L"right"}));
  Child(L"right")->SetVisible(FALSE);
  EXPECT_EQ(m_host->GetFocus(), 0u);  // a hidden control loses the focus
}

// A control that counts its windowless timer.
class TimerCounter : public SWindow {
  SOUI_CLASS_NAME(TimerCounter, SWindow, L"timercounter")
 public:
  int ticks = 0;
  char lastId = 0;
  // Not owned. It must be set before the timer starts, since OnTimer uses it unchecked on the
  // second tick.
  SMessageLoop* loop = nullptr;

 protected:
  void OnTimer(char id) {
    lastId = id;
    // The timer is killed before the loop is told to quit, so the count stays at exactly 2.
    if (++ticks == 2) {
      KillTimer(id);
      loop->Quit(0);
    }
  }
  SOUI_MSG_MAP_BEGIN()
    MSG_WM_TIMER_EX(OnTimer)
  SOUI_MSG_MAP_END()
};

TEST_F(HostTest, WindowlessTimersArriveAsTheirOwnMessage) {
  Create();
  auto* counter = new TimerCounter;
  // The tree owns the counter from here on; the raw pointer stays good while the host lives.
  m_host->GetRoot()->InsertChild(counter);
  SAutoRefPtr<SMessageLoop> loop;
  loop.Attach(new SMessageLoop);
  counter->loop = loop;
  ASSERT_TRUE(counter->SetTimer(5, 10));
  // Blocks until the second tick calls Quit. With a period of 10 ms that takes about 20 ms.
  loop->Run();
  EXPECT_EQ(counter->ticks, 2);
  EXPECT_EQ(counter->lastId, 5);
}

TEST_F(HostTest, TooltipContractWithTheApplicationFactory) {
  SAutoRefPtr<FakeTipFactory> factory;
  factory.Attach(new FakeTipFactory);
  // Must be set before the host is created, because the host asks for its tip during creation.
  App()->SetToolTipFactory(factory);
  Create();
  HWND hwnd = m_host->GetHwnd();
  ASSERT_EQ(factory->hosts, std::vector<HWND>{hwnd});
  FakeTip* tip = factory->tip;
  ASSERT_TRUE(tip);
  EXPECT_EQ(m_host->GetToolTip(), tip);
  // WM_USER has no meaning here; it merely has to pass through the loop's filters.
  MSG msg{hwnd, WM_USER, 0, 0, 0, {0, 0}};
  App()->GetMsgLoop()->PreTranslateMessage(&msg);
  EXPECT_EQ(tip->filtered, 1);  // a filter of the application's loop

  // The tip follows the control under the pointer; the same one again changes nothing.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(50, 50));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(55, 50));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(180, 80));
  // Three moves give two updates, as x 50 and x 55 are both on "left".
  ASSERT_EQ(tip->updates.size(), 2u);
  EXPECT_EQ(tip->updates[0], std::make_pair(Child(L"left")->GetSwnd(), SStringW(L"left tip")));
  EXPECT_EQ(tip->updates[1], std::make_pair(Child(L"right")->GetSwnd(), SStringW(L"right tip")));
  EXPECT_EQ(tip->lastRect, CRect(100, 0, 200, 100));
  // A new text for the hovered control is a new tip.
  Child(L"right")->SetToolTipText(L"changed");
  ASSERT_EQ(tip->updates.size(), 3u);
  EXPECT_EQ(tip->updates[2].second, SStringW(L"changed"));
  // No tip under the pointer: cleared once.
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(120, 20));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(121, 20));
  EXPECT_EQ(tip->clears, 1);
  // A message-transparent control (a help icon) takes no input but shows its own tip.
  Child(L"ghost")->SetToolTipText(L"ghost tip");
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(5, 5));
  ASSERT_EQ(tip->updates.size(), 4u);
  EXPECT_EQ(tip->updates[3], std::make_pair(Child(L"ghost")->GetSwnd(), SStringW(L"ghost tip")));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, Pt(50, 50));
  ASSERT_EQ(tip->updates.size(), 5u);
  // Leaving "ghost" for a spot it does not cover brings back the tip of "left", so the tip search
  // has to run again even if the control that takes the input is the same.
  EXPECT_EQ(tip->updates[4].second, SStringW(L"left tip"));

  m_host->DestroyWindow();
  // The tip is deleted by now; its old address serves for the comparison alone.
  EXPECT_EQ(factory->destroyed, std::vector<IToolTip*>{tip});
  EXPECT_EQ(m_host->GetToolTip(), nullptr);
  // With the window gone, the loop must no longer hold the tip as a filter, or this message would
  // call into a deleted object.
  MSG after{nullptr, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(App()->GetMsgLoop()->PreTranslateMessage(&after));
}

class KeyTarget : public IAcceleratorTarget {
 public:
  // Returning TRUE marks the key as handled, which keeps it from the focused control.
  BOOL OnAcceleratorPressed(const IAccelerator& acc) override {
    pressed.push_back(acc.GetKey());
    return TRUE;
  }
  std::vector<WORD> pressed;
};

// Logs the key presses that get through to it as the focused control, to tell them from those an
// accelerator took.
class KeyCounter : public SWindow {
  SOUI_CLASS_NAME(KeyCounter, SWindow, L"keycounter")
 public:
  std::vector<UINT> keys;

 protected:
  void OnKeyDown(UINT vk, UINT, UINT) { keys.push_back(vk); }
  SOUI_MSG_MAP_BEGIN()
    MSG_WM_KEYDOWN(OnKeyDown)
  SOUI_MSG_MAP_END()
};

TEST_F(HostTest, AcceleratorsComeBeforeTheFocusedControl) {
  Create();
  auto* control = new KeyCounter;
  control->SetFocusable(TRUE);
  m_host->GetRoot()->InsertChild(control);
  control->SetFocus();
  KeyTarget target;
  m_host->GetAcceleratorMgr()->RegisterAccelerator(SAccelerator(SAccelerator::TranslateAccelKey(L"f5")), &target);
  HWND hwnd = m_host->GetHwnd();
  // VK_F1 + 4 is VK_F5, the key registered as "f5" above. 'A' matches no accelerator and goes to
  // the control.
  SendMessageW(hwnd, WM_KEYDOWN, VK_F1 + 4, 0);
  SendMessageW(hwnd, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(target.pressed, std::vector<WORD>{VK_F1 + 4});
  EXPECT_EQ(control->keys, std::vector<UINT>{'A'});
  // The target lives on the test's stack while the host lasts until TearDown, so it has to be
  // unregistered before the test returns.
  m_host->GetAcceleratorMgr()->UnregisterAccelerators(&target);
  SendMessageW(hwnd, WM_KEYDOWN, VK_F1 + 4, 0);
  // With no accelerator left, the same key now reaches the control: 'A' and F5 make two.
  EXPECT_EQ(control->keys.size(), 2u);
}

TEST_F(HostTest, AutoSizedHostTakesItsContentSize) {
  Create(L"layout:auto_size");
  // 5 + 120 + 5 wide; 5 + 30 + 4 + 20 + 5 high.
  EXPECT_EQ(m_host->GetClientRect(), CRect(0, 0, 130, 64));
}

TEST_F(HostTest, MissingLayoutCreatesNoWindow) {
  // Built by hand, since the Create helper asserts that a window comes into being.
  m_host = std::make_unique<SHostWnd>(L"LAYOUT:NOTHING");
  EXPECT_EQ(m_host->Create(), nullptr);
}

// A control that drags its host, as a caption does.
class CaptionLike : public SWindow {
  // Answers HTCAPTION for any point, so a hit test that returns this value shows that the host
  // asked the control.
  SOUI_CLASS_NAME(CaptionLike, SWindow, L"captionlike")
 public:
  LRESULT OnNcHitTest(CPoint) override { return HTCAPTION; }
};

TEST_F(HostTest, NonClientHitTestsGiveResizeBandsAndAskTheControl) {
  Create(L"LAYOUT:RESIZABLE");
  auto* caption = new CaptionLike;
  m_host->GetRoot()->InsertChild(caption);
  // Runs the layout for the new child now, so that it does not overwrite the Move that follows.
  m_host->UpdateLayout();
  caption->Move(20, 20, 50, 20);  // holds until the next layout pass
  HWND hwnd = m_host->GetHwnd();
  // WM_NCHITTEST carries screen coordinates, so the client point is converted first.
  auto hit = [&](int x, int y) {
    POINT pt{x, y};
    ClientToScreen(hwnd, &pt);
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  };
  EXPECT_EQ(hit(1, 1), HTTOPLEFT);
  EXPECT_EQ(hit(198, 50), HTRIGHT);
  EXPECT_EQ(hit(100, 98), HTBOTTOM);
  // The caption covers x 20 to 70 and y 20 to 40: (30, 30) is on it, while (100, 60) is on neither
  // it nor a band.
  EXPECT_EQ(hit(30, 30), HTCAPTION);
  EXPECT_EQ(hit(100, 60), HTCLIENT);
  MINMAXINFO info{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 150);
  EXPECT_EQ(info.ptMinTrackSize.y, 80);
  // "margin" sets the bands' widths, edge by edge.
  EXPECT_EQ(hit(8, 50), HTCLIENT);
  pugi::xml_document wide;
  // The order is left, top, right, bottom. A left band of 10 takes in x 8 but not x 12, and a top
  // band of 2 ends before y 3.
  wide.append_child("SOUI").append_attribute("margin") = "10,2,10,6";
  // Read into the live host; the next hit test already uses the new widths, without rebuilding the
  // window.
  m_host->GetHostAttr().Init(wide.child("SOUI"));
  EXPECT_EQ(hit(8, 50), HTLEFT);
  EXPECT_EQ(hit(12, 50), HTCLIENT);
  EXPECT_EQ(hit(100, 3), HTCLIENT);
  EXPECT_EQ(hit(100, 95), HTBOTTOM);
  EXPECT_EQ(hit(191, 50), HTRIGHT);
}

// An edit with "enableIme" 0 turns its host's input method off while it has the focus.
TEST_F(HostTest, EditWithoutInputMethodSwitchesItOffWhileFocused) {
  Create();
  SWindow* plain = m_host->GetRoot()->CreateChildren(L"<edit pos=\"0,0,40,20\"/>");
  SWindow* number = m_host->GetRoot()->CreateChildren(L"<edit pos=\"0,30,40,50\" number=\"1\" enableIme=\"0\"/>");
  ASSERT_TRUE(plain && number);
  // Both edits are windowless and share this one widget, so the input method flag belongs to the
  // whole host and has to change with each move of the focus.
  QWidget* widget = WinGetWidget(m_host->GetHwnd());
  ASSERT_TRUE(widget);
  plain->SetFocus();
  EXPECT_TRUE(widget->testAttribute(Qt::WA_InputMethodEnabled));
  number->SetFocus();
  EXPECT_FALSE(widget->testAttribute(Qt::WA_InputMethodEnabled));
  // Going back shows that the switch is undone for the next edit rather than left off.
  plain->SetFocus();
  EXPECT_TRUE(widget->testAttribute(Qt::WA_InputMethodEnabled));
}

// A button's "accel" presses it from anywhere in its host, unless it is hidden or disabled;
// a destroyed button leaves no key behind.
TEST_F(HostTest, ButtonAcceleratorFiresItsCommandWhileItCanBePressed) {
  Create();
  SWindow* button = m_host->GetRoot()->CreateChildren(L"<imgbtn name=\"close\" pos=\"0,0,10,10\" accel=\"esc\"/>");
  ASSERT_TRUE(button);
  int commands = 0;
  StdFunctionSlot onCommand([&](EventArgs*) { ++commands; return TRUE; }, &commands);
  button->SubscribeEvent(EVT_CMD, onCommand);
  HWND hwnd = m_host->GetHwnd();
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(commands, 1);
  // Hidden and disabled are tried one at a time, so either state alone has to block the key. The
  // count stays at 1 through both.
  button->SetVisible(FALSE);
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  button->SetVisible(TRUE);
  button->EnableWindow(FALSE);
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(commands, 1);
  // Enabled again before it is destroyed, so the silence that follows can only come from the
  // button being gone.
  button->EnableWindow(TRUE);
  m_host->GetRoot()->DestroyChild(button);
  SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(commands, 1);
}

TEST_F(HostTest, TheCaretRectangleIsAnsweredToTheInputMethod) {
  Create();
  SWindow* inner = Child(L"inner");
  ASSERT_TRUE(inner->CreateCaret(2, 16));
  // The position is in host client coordinates, as the widget's answer below shows: caret size 2 x
  // 16 at (30, 12) becomes QRect(30, 12, 2, 16).
  ASSERT_TRUE(inner->SetCaretPos(30, 12));
  POINT pt{};
  EXPECT_TRUE(GetCaretPos(&pt));
  EXPECT_EQ(CPoint(pt), CPoint(30, 12));
  QWidget* widget = WinGetWidget(m_host->GetHwnd());
  ASSERT_TRUE(widget);
  EXPECT_EQ(widget->inputMethodQuery(Qt::ImCursorRectangle).toRect(), QRect(30, 12, 2, 16));
  inner->DestroyCaret();
  EXPECT_FALSE(GetCaretPos(&pt));
}

// Counts what a control's drop target is told.
class CountingDropTarget : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Counts without deleting, because the target lives on the test's stack.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    ++enters;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    ++leaves;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    ++drops;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  // Starts at 1 for the test's own hold, so a registration shows as 2 and a proper revoke as 1.
  ULONG refs = 1;
  int enters = 0, leaves = 0, drops = 0;
};

TEST_F(HostTest, DropsGoToTheTargetOfTheControlUnderThePointerOrItsAncestor) {
  Create();
  CountingDropTarget onRight;
  ASSERT_TRUE(m_host->RegisterDragDrop(Child(L"right")->GetSwnd(), &onRight));
  EXPECT_EQ(onRight.refs, 2u);
  // The host registered its dispatcher with the window: drive it as the layer would.
  HWND hwnd = m_host->GetHwnd();
  // Drop calls take screen coordinates, as OLE passes them.
  auto screen = [&](int x, int y) {
    POINT pt{x, y};
    ClientToScreen(hwnd, &pt);
    return POINTL{pt.x, pt.y};
  };
  IDropTarget* dispatcher = m_host->GetDropDispatcher();
  ASSERT_TRUE(dispatcher);
  DWORD effect = 0;
  dispatcher->DragEnter(nullptr, 0, screen(20, 20), &effect);  // over "left": no target
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // "inner" has no target, so the search climbs to "right". The dispatcher is in the middle of a
  // drag, yet this target is new to it and must get a DragEnter before anything else.
  dispatcher->DragOver(0, screen(120, 20), &effect);  // over "inner", a child of "right"
  EXPECT_EQ(onRight.enters, 1);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  dispatcher->Drop(nullptr, 0, screen(130, 30), &effect);
  EXPECT_EQ(onRight.drops, 1);
  // Gives back the host's reference while the target still exists; the host itself is destroyed
  // later, in TearDown.
  EXPECT_TRUE(m_host->RevokeDragDrop(Child(L"right")->GetSwnd()));
  EXPECT_EQ(onRight.refs, 1u);
}

// A parsed key holds the virtual key in the low word and the modifier flags in the high word. Case
// does not matter, and a text with modifiers but no key gives 0.
TEST(SAcceleratorTest, ParsesKeyTexts) {
  EXPECT_EQ(SAccelerator::TranslateAccelKey(L"ctrl+a"), static_cast<DWORD>(MAKELONG('A', kAccCtrl)));
  EXPECT_EQ(SAccelerator::TranslateAccelKey(L"Ctrl+Shift+F12"), static_cast<DWORD>(MAKELONG(VK_F12, kAccCtrl | kAccShift)));
  EXPECT_EQ(SAccelerator::TranslateAccelKey(L"alt+esc"), static_cast<DWORD>(MAKELONG(VK_ESCAPE, kAccAlt)));
  EXPECT_EQ(SAccelerator::TranslateAccelKey(L"ctrl+"), 0u);
  // Formatting goes the other way and capitalises each part, whatever the case of the input.
  EXPECT_EQ(SAccelerator(SAccelerator::TranslateAccelKey(L"ctrl+alt+x")).FormatHotkey(), SStringW(L"Ctrl+Alt+X"));
}

}  // namespace
