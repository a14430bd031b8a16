/*
 * Checks a page part that loads its children from a layout resource and passes messages to a
 * handler, and a caption control that can be dragged inside its parent. SetUp creates a real
 * dialog from a test layout holding both controls. Messages go to a part directly, or to the
 * dialog, which offers them to its registered parts in turn until one consumes them. The handler
 * records each call as text, so one comparison covers kind, order and parameters.
 */
#include "uiext/SCtrlPart.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "uiext/SDlgBaseWnd.h"

namespace {

using namespace SOUI;

// Notes the calls it gets. The consume flag is read at the time of the call, so a test can change
// the outcome between two messages.
class RecordingHandler : public ISCtrlPartHandler {
 public:
  using ISCtrlPartHandler::ISCtrlPartHandler;
  std::vector<std::string> calls;
  bool consume = false;

  void OnInitDialog() override { calls.push_back("init"); }
  void OnCommand(WORD code, WORD id, LPARAM) override {
    // The text holds the code first and then the id: MAKEWPARAM(7, 2) has id 7 in the low word and
    // code 2 in the high word, giving "command:2:7".
    calls.push_back("command:" + std::to_string(code) + ":" + std::to_string(id));
    // Reports the message as handled or not; when it is not, the message goes on to the next
    // receiver.
    SetMsgHandled(consume);
  }
  LRESULT OnUserMessage(UINT msg, WPARAM, LPARAM) override {
    if (msg == WM_USER + 42) {
      calls.push_back("user");
      SetMsgHandled(consume);
      // A value that nothing else here returns, so the test can see that the handler's result
      // reaches the sender.
      return 77;
    }
    return 0;
  }
  void OnCopyData(WPARAM, LPARAM) override { calls.push_back("copydata"); }
};

class PartTest : public uiexttest::AppFixture {
 protected:
  void SetUp() override {
    uiexttest::AppFixture::SetUp();
    // Both classes must be registered before the dialog is created, because its layout is built
    // from class names.
    App()->TplRegisterFactory<SCtrlPart>();
    App()->TplRegisterFactory<SCaptionEx>();
    m_host = std::make_unique<SDlgBaseWnd>(L"LAYOUT:TEST_PARTS");
    ASSERT_TRUE(m_host->Create(nullptr, 100, 100, 0, 0));
    m_part = m_host->FindChildByName2<SCtrlPart>(L"part_a");
    ASSERT_TRUE(m_part);
  }
  void TearDown() override {
    // The dialog and its controls go first, while the application they use still exists.
    m_host.reset();
    uiexttest::AppFixture::TearDown();
  }
  std::vector<std::wstring> ChildNames() const {
    std::vector<std::wstring> names;
    // Walks the siblings from the first child on, so the names come in child order and the
    // comparisons check order as well.
    for (SWindow* c = m_part->GetWindow(GSW_FIRSTCHILD); c; c = c->GetWindow(GSW_NEXTSIBLING)) names.push_back(c->GetName());
    return names;
  }

  std::unique_ptr<SDlgBaseWnd> m_host;
  SCtrlPart* m_part = nullptr;
};

TEST_F(PartTest, SourceFormsLoadTheirLayout) {
  EXPECT_EQ(ChildNames(), (std::vector<std::wstring>{L"a_first", L"a_second"})) << "from the layout's src";
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    std::vector<std::wstring> children;
  } cases[] = {
      {L"src", L"LAYOUTGLOBAL:PAGE_B", {L"b_only"}},
      {L"SRC", L"LAYOUT:PAGE_A", {L"a_first", L"a_second"}},  // every child of the last load goes
      {L"src", L"PAGE_B", {}},                                 // a bare name is a LAYOUT: none
      {L"src", L"PAGE_A", {L"a_first", L"a_second"}},
      {L"src", L"LAYOUT:NO_INCLUDE", {}},                      // no include root: no children
      {L"src", L"", {}},                                       // empty: nothing changes (see below)
  };
  // The cases run on the same part, so each load also has to remove the children of the one
  // before.
  for (const auto& c : cases) {
    if (*c.value == 0) {
      const auto before = ChildNames();
      m_part->SetAttribute(SStringW(c.name), SStringW(c.value), FALSE);
      EXPECT_EQ(ChildNames(), before);
      continue;
    }
    m_part->SetAttribute(SStringW(c.name), SStringW(c.value), FALSE);
    EXPECT_EQ(ChildNames(), c.children) << S_CW2A(c.value).c_str();
    // The source text is kept as given, even where nothing was loaded, as for the bare PAGE_B.
    EXPECT_EQ(m_part->GetSrc(), SStringW(c.value));
  }
  EXPECT_EQ(m_part->LoadSrc(L""), 0);
  // LoadSrc wants the resource type in front of the name; the bare form works only through the
  // attribute.
  EXPECT_EQ(m_part->LoadSrc(L"PAGE_A"), E_NOTIMPL);
}

TEST_F(PartTest, ChildrenTheProgramAddedSurviveAReload) {
  SWindow* own = m_part->CreateChildren(L"<window name=\"own\"/>");
  ASSERT_TRUE(own);
  m_part->LoadSrc(L"LAYOUTGLOBAL:PAGE_B");
  // Only the children of the earlier load were removed: own stays and comes first, and the new
  // page is appended after it.
  EXPECT_EQ(ChildNames(), (std::vector<std::wstring>{L"own", L"b_only"}));
}

TEST_F(PartTest, HandlerGetsTheMessagesAndDecidesWhetherTheyAreConsumed) {
  RecordingHandler handler(m_host.get(), m_part);
  m_part->SetHandler(&handler);
  ASSERT_EQ(handler.calls, std::vector<std::string>{"init"}) << "OnInitDialog runs before SetHandler returns";
  EXPECT_EQ(handler.GetPart(), m_part);
  EXPECT_EQ(handler.FindChildByName(L"a_second"), m_part->FindChildByName(L"a_second"));

  BOOL handled = TRUE;
  m_part->SSendMessage(WM_COMMAND, MAKEWPARAM(7, 2), 0, &handled);
  EXPECT_FALSE(handled) << "left unhandled, the message goes on";
  handler.consume = true;
  // handled is the output of each send, so it tells about this message only.
  LRESULT result = m_part->SSendMessage(WM_USER + 42, 0, 0, &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(result, 77);
  m_part->SSendMessage(WM_TIMER, 5, 0, &handled);
  EXPECT_FALSE(handled) << "timers are not the handler's by default";
  m_part->SSendMessage(WM_COPYDATA, 0, 0, &handled);
  // The timer message left no entry, and the command appears once, from before consume was set.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"init", "command:2:7", "user", "copydata"}));
}

TEST_F(PartTest, AWindowStopsOfferingAtThePartThatConsumes) {
  RecordingHandler first(m_host.get(), m_part);
  m_part->SetHandler(&first);
  SAutoRefPtr<SCtrlPart> second;
  // This part is in no window tree, so the messages can reach it only through the receiver list.
  second.Attach(new SCtrlPart);
  RecordingHandler other(m_host.get(), second);
  second->SetHandler(&other);
  // The order of adding is the order of offering, so m_part comes before second.
  m_host->AddReceiver(m_part);
  m_host->AddReceiver(second);
  m_host->SendMessage(WM_COMMAND, MAKEWPARAM(3, 0), 0);
  // The two calls are the init from SetHandler and the command with id 3.
  EXPECT_EQ(other.calls.size(), 2u) << "passed on by the first part";
  first.consume = true;
  m_host->SendMessage(WM_COMMAND, MAKEWPARAM(4, 0), 0);
  EXPECT_EQ(other.calls.size(), 2u) << "the first part consumed it";
  // The window drops its receivers before second and the two handlers go out of scope.
  m_host->ClearReceivers();
}

TEST_F(PartTest, DragModeZeroMovesTheControlInsideItsParent) {
  auto* mover = m_host->FindChildByName2<SCaptionEx>(L"mover");
  ASSERT_TRUE(mover);
  mover->SetDragMode(SCaptionEx::kDragSelf);
  const CRect start = mover->GetWindowRect();
  const CRect hostStart = m_host->GetWindowRect();
  EXPECT_EQ(mover->OnNcHitTest(start.CenterPoint()), HTCLIENT) << "the window manager must not take the drag";
  CPoint p = start.CenterPoint();
  mover->SSendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_TRUE(mover->IsDragging());
  mover->SSendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 10, p.y + 5));
  // The control moves by the distance from the press point: 10 right and 5 down, with its size
  // unchanged.
  EXPECT_EQ(mover->GetWindowRect(), CRect(start.left + 10, start.top + 5, start.right + 10, start.bottom + 5));
  mover->SSendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x + 10, p.y + 5));
  EXPECT_FALSE(mover->IsDragging());
  mover->SSendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x + 40, p.y + 40));
  EXPECT_EQ(mover->GetWindowRect().TopLeft(), CPoint(start.left + 10, start.top + 5)) << "no drag after the release";
  // The dialog itself stayed in place, which tells this mode from dragging the whole window.
  EXPECT_EQ(m_host->GetWindowRect(), hostStart);

  // Losing the capture ends the drag too.
  mover->SSendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x + 10, p.y + 5));
  // Another control takes the capture while the button is still down, so no release reaches the
  // mover. The next move must end the drag without shifting it.
  m_host->FindChildByName(L"box")->SetCapture();
  mover->SSendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 30, p.y + 30));
  EXPECT_FALSE(mover->IsDragging());
  EXPECT_EQ(mover->GetWindowRect().TopLeft(), CPoint(start.left + 10, start.top + 5));
}

TEST_F(PartTest, OtherDragModesConsumeTheMouseWithoutEffect) {
  auto* mover = m_host->FindChildByName2<SCaptionEx>(L"mover");
  const CRect start = mover->GetWindowRect();
  EXPECT_EQ(mover->OnNcHitTest(start.CenterPoint()), HTCAPTION) << "mode 1: the toolkit caption";
  // Mode 2 is neither of the two modes with an effect: the mouse messages are marked as handled,
  // the control stays where it is, and the hit test gives HTCLIENT, so the window manager does not
  // drag either.
  mover->SetDragMode(2);
  BOOL handled = FALSE;
  mover->SSendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.left + 1, start.top + 1), &handled);
  EXPECT_TRUE(handled);
  mover->SSendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.left + 20, start.top + 20), &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(mover->GetWindowRect(), start);
  EXPECT_EQ(mover->OnNcHitTest(start.CenterPoint()), HTCLIENT);
}

}  // namespace
