/*
 * Exercises the base control without a native window: layout, lookup, attributes, message maps,
 * events, states, hit testing and translation. Build() makes a tree from XML, connects it to a
 * fake container and lays it out; the tests then query controls by name. The container stands in
 * for the host window and keeps capture, focus, repaint counts and the events that bubble up to
 * it, so a test can see what left the tree.
 */
#include "soui/SWnd.h"

#include <gtest/gtest.h>

#include "SouiTestEnv.h"
#include "soui/SComponents.h"
#include "soui/SStockCtrls.h"

namespace {

using namespace SOUI;

// A host without a native window: counts repaint requests and collects top-level events.
class FakeContainer : public ISwndContainer {
 public:
  // With no native window, everything the controls learn about their host comes from the answers
  // below.
  HWND GetHostHwnd() override { return nullptr; }
  BOOL OnFireEvent(EventArgs& evt) override {
    hostEvents.push_back(evt.GetID());
    // The event is recorded but reported as unhandled.
    return FALSE;
  }
  // Stores the new holder and hands back the previous one in a single step.
  SWND OnSetSwndCapture(SWND swnd) override { return std::exchange(capture, swnd); }
  BOOL OnReleaseSwndCapture() override {
    capture = 0;
    return TRUE;
  }
  SWND OnGetSwndCapture() override { return capture; }
  SWND GetFocus() override { return focus; }
  void OnSetSwndFocus(SWND swnd) override { focus = swnd; }
  SWND GetHover() override { return 0; }
  void OnRedraw(const CRect&) override { ++redraws; }
  void OnRelayout() override {}
  BOOL IsTranslucent() const override { return FALSE; }
  // Fixed at 100 percent, so one dp equals one pixel until a test sends another scale.
  int GetScale() const override { return 100; }
  SStringW GetTranslatorContext() const override { return L""; }
  IAcceleratorMgr* GetAcceleratorMgr() override { return nullptr; }
  SMessageLoop* GetMsgLoop() override { return nullptr; }
  BOOL SetSwndTimer(SWND, char, UINT) override { return FALSE; }
  BOOL KillSwndTimer(SWND, char) override { return FALSE; }

  std::vector<int> hostEvents;
  SWND capture = 0, focus = 0;
  int redraws = 0;
};

class SWndTest : public souitest::AppFixture {
 protected:
  // A root of the given size with the children of xml.
  SWindow* Build(const char* xml, int width = 200, int height = 100) {
    // A second Build() replaces the root, and the pointer releases the earlier tree.
    m_root.Attach(new SWindow);
    // Set before the children exist, so that they can reach their host while they are created.
    m_root->SetContainer(&m_container);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml));
    m_root->InitFromXml(doc.first_child());
    // The root needs its size first, since edges, centres and percentages are worked out from it.
    m_root->Move(0, 0, width, height);
    m_root->UpdateChildrenPosition();
    return m_root;
  }
  CRect RectOf(const wchar_t* name) {
    SWindow* w = m_root->FindChildByName(name);
    EXPECT_TRUE(w) << "no " << S_CW2A(SStringW(name)).c_str();
    // A missing control has been reported as a failure above; the empty rectangle lets the test go
    // on without a null access.
    return w ? w->GetWindowRect() : CRect();
  }
  void TearDown() override {
    // The controls must go before the application that the base fixture takes down.
    m_root = nullptr;
    souitest::AppFixture::TearDown();
  }

  // Declared before the root, so it is destroyed after it and the tree's container pointer stays
  // valid.
  FakeContainer m_container;
  SAutoRefPtr<SWindow> m_root;
};

TEST_F(SWndTest, AnchorPositionsFromEdgesSiblingsAndCentre) {
  Build(R"(<root padding="10,10,10,10">
      <window name="plain" pos="5,5,50,30"/>
      <window name="far" pos="-60,5,-10,30"/>
      <window name="after" pos="[4,5,[20,30"/>
      <window name="centre" pos="|-10,|-5,|10,|5"/>
      <window name="sized" pos="20,40" size="30,10"/>
      <window name="offset" pos="|0,|0" size="40,20" offset="-0.5,-0.5"/>
      <window name="percent" pos="%50,0,%100,%50"/>
      <window name="fill" pos="0,0,-0,-0"/>
    </root>)");
  // Children lay out inside the padding: (10,10)-(190,90).
  EXPECT_EQ(RectOf(L"plain"), CRect(15, 15, 60, 40));
  // Negative values count from the far edge of the padded area: 190 - 60 = 130 and 190 - 10 = 180.
  EXPECT_EQ(RectOf(L"far"), CRect(130, 15, 180, 40));
  // The right edge at 200 passes the padded area's 190: positions are not clipped to it.
  EXPECT_EQ(RectOf(L"after"), CRect(184, 15, 200, 40));  // after "far": its right + 4 and + 20
  // A bar counts from the centre, here (100,50), giving 90..110 and 45..55.
  EXPECT_EQ(RectOf(L"centre"), CRect(90, 45, 110, 55));
  EXPECT_EQ(RectOf(L"sized"), CRect(30, 50, 60, 60));
  // The offset is a share of the control's own size: half of 40 x 20 back from (100,50) is
  // (80,40), which centres it.
  EXPECT_EQ(RectOf(L"offset"), CRect(80, 40, 120, 60));
  // Percentages refer to the padded area, 180 x 80: 10 + 90 = 100 on the left and 10 + 40 = 50 at
  // the bottom.
  EXPECT_EQ(RectOf(L"percent"), CRect(100, 10, 190, 50));
  EXPECT_EQ(RectOf(L"fill"), CRect(10, 10, 190, 90));
}

TEST_F(SWndTest, LinearBoxesShareByWeightAlignByGravityAndKeepExtends) {
  Build(R"(<root layout="vbox" interval="5" gravity="center">
      <window name="top" size="50,20"/>
      <window name="grow" width="-2" weight="1" extend="3,2,3,2"/>
      <window name="right" size="40,10" layout_gravity="right"/>
      <window name="gone" size="40,10" visible="0"/>
      <window name="row" layout="hbox" width="-2" height="20">
        <window name="a" size="30,-2"/>
        <window name="b" weight="2" height="10" layout_gravity="bottom"/>
        <window name="c" weight="1" height="10"/>
      </window>
    </root>)");
  // The box's gravity centres children that state none: (200 - 50) / 2 = 75.
  EXPECT_EQ(RectOf(L"top"), CRect(75, 0, 125, 20));
  // 100 - 20 - 10 - 20 - 3 intervals of 5 - extends 4 = 31 for the weighted child.
  EXPECT_EQ(RectOf(L"grow"), CRect(3, 27, 197, 58));
  // Its own layout_gravity overrides the box's. The top is 58 + 2 of extend + 5 of interval = 65.
  EXPECT_EQ(RectOf(L"right"), CRect(160, 65, 200, 75));
  // The row follows at 75 + 5 = 80, so the hidden child used up neither height nor an interval.
  EXPECT_EQ(RectOf(L"row"), CRect(0, 80, 200, 100));
  EXPECT_EQ(RectOf(L"a"), CRect(0, 80, 30, 100));
  // 170 left: two thirds and the rest.
  EXPECT_EQ(RectOf(L"b"), CRect(30, 90, 143, 100));
  // 170 * 2 / 3 is cut to 113, so the last child takes the other 57 and no pixel is lost at the
  // edge. It states no gravity and sits at the top of the row, while "b" is at the bottom.
  EXPECT_EQ(RectOf(L"c"), CRect(143, 80, 200, 90));
}

TEST_F(SWndTest, WrapContentFollowsChildrenAndMaxWidth) {
  Build(R"(<root>
      <window name="box" pos="0,0" layout="vbox" padding="2,2,2,2" interval="3">
        <window size="40,10"/>
        <window size="60,10" extend="0,0,5,0"/>
      </window>
      <text name="label" pos="0,50" text="a long text that wraps" multiLines="1" wordBreak="1" maxWidth="60"/>
    </root>)");
  // The widest child with its extend sets the width, 60 + 5 + 4 of padding = 69; the height is 10
  // + 3 + 10 + 4 = 27.
  EXPECT_EQ(RectOf(L"box"), CRect(0, 0, 69, 27));
  CRect label = RectOf(L"label");
  // Text sizes depend on the font at hand, so these checks set bounds and no exact numbers.
  EXPECT_LE(label.Width(), 60);  // its widest line
  EXPECT_GT(label.Width(), 30);
  EXPECT_GT(label.Height(), 20);  // several lines
}

TEST_F(SWndTest, SizesInDpFollowTheScaleMessage) {
  // Numbers without a unit take this default, so it is set before the layout is read.
  SLayoutSize::setDefUnit(SLayoutSize::dp);
  Build(R"(<root><window name="w" pos="10,10" size="20,10"/><window name="px" pos="0,0" size="20px,10px"/></root>)", 400, 200);
  EXPECT_EQ(RectOf(L"w"), CRect(10, 10, 30, 20));
  m_root->SSendMessage(UM_SETSCALE, 150);
  // The new scale changes the sizes; the rectangles follow with the next layout pass.
  m_root->UpdateChildrenPosition();
  EXPECT_EQ(m_root->FindChildByName(L"w")->GetScale(), 150);
  // 10 becomes 15 and 20 x 10 becomes 30 x 15, which gives (15,15)-(45,30). Sizes written in px
  // keep their numbers.
  EXPECT_EQ(RectOf(L"w"), CRect(15, 15, 45, 30));
  EXPECT_EQ(RectOf(L"px"), CRect(0, 0, 20, 10));
}

TEST_F(SWndTest, TreeLookupByNameAndIdAtAnyDepth) {
  static const SNamedID kIds[] = {{L"deep", 65600}, {L"top", 65536}};
  // Registered before the tree is built, because the ids are given to the controls by name as they
  // are created.
  App()->InitXmlNamedID(kIds, 2, FALSE);
  Build(R"(<root><window name="top"><window><text name="deep"/></window></window><window id="7" name="seven"/></root>)");
  SWindow* deep = m_root->FindChildByName(L"deep");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->GetID(), 65600);  // from the named-id table
  EXPECT_EQ(m_root->FindChildByID(65600), deep);
  EXPECT_EQ(m_root->FindChildByID(7)->GetName(), SStringW(L"seven"));
  // "deep" is on the third level below the root, out of reach for a search of two.
  EXPECT_FALSE(m_root->FindChildByName(L"deep", 2));
  EXPECT_EQ(m_root->FindChildByName2<SStatic>(L"deep"), deep);
  // The failed typed lookup also logs a message, which is caught here to check its wording.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(m_root->FindChildByName2<SStatic>(L"top"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "FindChildByName2 Failed, no window of class [text] with name of [top] was found within [-1] levels"),
            std::string::npos);
  EXPECT_EQ(SWindowMgr::GetWindow(deep->GetSwnd()), deep);
  // Insert before the first, remove, destroy.
  SWindow* extra = App()->CreateWindowByName(L"window");
  m_root->InsertChild(extra, ICWND_FIRST);
  EXPECT_EQ(m_root->GetWindow(GSW_FIRSTCHILD), extra);
  // The two controls from the XML and the one just inserted.
  EXPECT_EQ(m_root->GetChildrenCount(), 3u);
  // The handle is kept because the pointer is no use after the destruction; looking the handle up
  // afterwards shows that the control is gone.
  SWND top = m_root->FindChildByName(L"top")->GetSwnd();
  m_root->DestroyChild(m_root->FindChildByName(L"top"));
  EXPECT_FALSE(SWindowMgr::GetWindow(top));
  EXPECT_EQ(m_root->GetChildrenCount(), 2u);
}

// The element's own attributes win over its style class, which wins over the defaults of the
// element and of its base elements.
class SLabel : public SStatic {
  // Names the element and its base class, which links it to the defaults of "text" and, through
  // that, of "window".
  SOUI_CLASS_NAME(SLabel, SStatic, L"label")
};

TEST_F(SWndTest, DefaultAttributesComeAlongTheBaseChain) {
  // The factory has to know the element before Build() meets it in the XML.
  App()->TplRegisterFactory<SLabel>();
  Build(R"(<root><label name="plain"/><label name="own" colorText="#010203" dotted="0"/>
      <label name="styled" class="cls_title"/></root>)");
  auto* plain = m_root->FindChildByName(L"plain");
  ASSERT_TRUE(plain && plain->IsClass(L"text") && plain->IsClass(L"window"));
  EXPECT_EQ(plain->GetStyle().GetTextColor(0), RGBA(0x44, 0x44, 0x44, 0xFF));  // window: @color/font_nm
  EXPECT_TRUE(plain->GetTextAlign() & DT_END_ELLIPSIS);                       // text: dotted
  auto* own = m_root->FindChildByName(L"own");
  EXPECT_EQ(own->GetStyle().GetTextColor(0), RGBA(1, 2, 3, 0xFF));
  // An explicit "0" must switch off what the base element's defaults switched on.
  EXPECT_FALSE(own->GetTextAlign() & DT_END_ELLIPSIS);
  EXPECT_EQ(m_root->FindChildByName(L"styled")->GetStyle().GetTextColor(0), RGBA(0x12, 0x34, 0x56, 0xFF));
}

TEST_F(SWndTest, AttributeResultsDecideTheRepaint) {
  Build(R"(<root><window name="w" pos="0,0,10,10"/></root>)");
  SWindow* w = m_root->FindChildByName(L"w");
  // Building has caused repaints of its own, so the tests compare with the count from here.
  int before = m_container.redraws;
  EXPECT_EQ(w->SetAttribute(L"colorBkgnd", L"#FF0000"), S_OK);
  EXPECT_GT(m_container.redraws, before);
  before = m_container.redraws;
  // S_FALSE means the attribute was accepted but nothing visible changed, so no repaint is asked
  // for.
  EXPECT_EQ(w->SetAttribute(L"ID", L"12"), S_FALSE);
  EXPECT_EQ(m_container.redraws, before);
  EXPECT_EQ(w->GetID(), 12);
  EXPECT_EQ(w->SetAttribute(L"no-such-attribute", L"1"), E_FAIL);
}

// A control whose map takes clicks, and can pass them on.
class ClickCounter : public SWindow {
  SOUI_CLASS_NAME(ClickCounter, SWindow, L"clickcounter")
 public:
  int mine = 0;
  bool passOn = false;
  int nested = 0;

 protected:
  void OnLButtonDown(UINT, CPoint) {
    ++mine;
    // A message sent from inside a handler keeps this handler's flag.
    SSendMessage(WM_USER + 1);
    // Clearing the flag makes the message count as unhandled, so the search goes on in the base
    // class's map.
    if (passOn) SetMsgHandled(FALSE);
  }
  LRESULT OnUser(UINT, WPARAM, LPARAM) {
    ++nested;
    return 0;
  }
  SOUI_MSG_MAP_BEGIN()
    MSG_WM_LBUTTONDOWN(OnLButtonDown)
    MESSAGE_HANDLER_EX(WM_USER + 1, OnUser)
  SOUI_MSG_MAP_END()
};

TEST_F(SWndTest, HandlersClearTheFlagToPassMessagesOn) {
  auto* w = new ClickCounter;
  Build("<root/>");
  m_root->InsertChild(w);
  w->Move(0, 0, 10, 10);
  BOOL handled = FALSE;
  w->SSendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1), &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(w->mine, 1);
  // The nested message was handled during the click, yet the click's own flag came through
  // unchanged.
  EXPECT_EQ(w->nested, 1);
  EXPECT_EQ(m_container.capture, 0u);  // the base's handler did not run
  w->passOn = true;
  w->SSendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1), &handled);
  EXPECT_EQ(w->mine, 2);
  EXPECT_EQ(m_container.capture, w->GetSwnd());  // the base took it: press captures
  EXPECT_TRUE(w->GetState() & WndState_PushDown);
  // No map takes this message, so the flag must come back FALSE whatever the earlier sends left in
  // it.
  w->SSendMessage(WM_USER + 99, 0, 0, &handled);
  EXPECT_FALSE(handled);
}

TEST_F(SWndTest, EventsBubbleToTheOwnerThenTheHostWithoutDuplicates) {
  Build(R"(<root><window name="parent"><window name="child" id="3"/></window></root>)");
  SWindow* parent = m_root->FindChildByName(L"parent");
  SWindow* child = m_root->FindChildByName(L"child");
  std::vector<std::string> seen;
  struct Recorder {
    std::vector<std::string>* seen;
    std::string name;
    BOOL stop = FALSE;
    BOOL On(EventArgs* evt) {
      // idFrom names the control that fired, so a recorder on the parent still logs the child's id
      // 3.
      seen->push_back(name + ":" + std::to_string(evt->idFrom));
      // Stops the event after this control; its owner and the host are not told.
      if (stop) evt->bubbleUp = FALSE;
      return TRUE;
    }
  };
  Recorder onChild{&seen, "child"}, onParent{&seen, "parent"};
  EXPECT_TRUE(child->SubscribeEvent(EVT_CMD, Subscriber(&Recorder::On, &onChild)));
  // The same method on the same object counts as the same subscriber, so a second entry, which
  // would log twice, is refused.
  EXPECT_FALSE(child->SubscribeEvent(EVT_CMD, Subscriber(&Recorder::On, &onChild)));  // identical
  EXPECT_TRUE(parent->SubscribeEvent(EVT_CMD, Subscriber(&Recorder::On, &onParent)));
  // Only declared events can be subscribed.
  EXPECT_FALSE(child->SubscribeEvent(EVT_LB_SELCHANGED, Subscriber(&Recorder::On, &onChild)));

  EXPECT_TRUE(child->FireCommand());
  EXPECT_EQ(seen, (std::vector<std::string>{"child:3", "parent:3"}));
  // The host comes last and gets the event once, however many controls it passed on the way.
  EXPECT_EQ(m_container.hostEvents, std::vector<int>{EVT_CMD});

  seen.clear();
  child->GetEventSet()->setMutedState(true);
  child->FireCommand();
  // Muting the source silences the whole chain, the parent's subscriber included.
  EXPECT_TRUE(seen.empty());
  child->GetEventSet()->setMutedState(false);

  seen.clear();
  onChild.stop = TRUE;
  child->FireCommand();
  EXPECT_EQ(seen, std::vector<std::string>{"child:3"});
  EXPECT_EQ(m_container.hostEvents.size(), 1u);  // neither the muted nor the stopped one got there

  // A newly made subscriber is enough to remove the old one, because they are compared by method
  // and object.
  EXPECT_TRUE(child->UnsubscribeEvent(EVT_CMD, Subscriber(&Recorder::On, &onChild)));
  seen.clear();
  child->FireCommand();
  // The child has no subscriber left, but the event still travels upwards through it.
  EXPECT_EQ(seen, std::vector<std::string>{"parent:3"});
}

TEST_F(SWndTest, OwnerOverridesTheParentForBubbling) {
  Build(R"(<root><window name="a"/><window name="b"/></root>)");
  SWindow* a = m_root->FindChildByName(L"a");
  SWindow* b = m_root->FindChildByName(L"b");
  int atB = 0;
  StdFunctionSlot slot([&](EventArgs*) { ++atB; return TRUE; }, &atB);
  b->SubscribeEvent(EVT_CMD, slot);
  // The two are siblings, so without an owner the event would go to the root and pass "b" by.
  a->SetOwner(b);
  a->SetName(L"a");
  a->FireCommand();
  EXPECT_EQ(atB, 1);
}

TEST_F(SWndTest, StateChangesFireAndDisableReachesChildren) {
  Build(R"(<root><window name="p"><window name="c"/></window></root>)");
  SWindow* p = m_root->FindChildByName(L"p");
  SWindow* c = m_root->FindChildByName(L"c");
  DWORD lastNew = 0;
  StdFunctionSlot slot([&](EventArgs* e) { lastNew = static_cast<EventSwndStateChanged*>(e)->dwNewState; return TRUE; }, &lastNew);
  c->SubscribeEvent(EVT_STATECHANGED, slot);
  // Disabling the parent changes the child's state too, and the child fires its own state event,
  // which fills lastNew.
  p->EnableWindow(FALSE);
  EXPECT_TRUE(c->IsDisabled());
  EXPECT_TRUE(lastNew & WndState_Disable);
  p->EnableWindow(TRUE);
  EXPECT_FALSE(c->IsDisabled(TRUE));
}

TEST_F(SWndTest, HitTestingFindsTheTopmostDeepestVisibleControl) {
  Build(R"(<root><window name="back" pos="0,0,100,100"><window name="deep" pos="10,10,30,30"/></window>
      <window name="front" pos="20,20,60,60"/><window name="glass" pos="0,0,200,10" msgTransparent="1"/>
      <window name="hidden" pos="50,50,90,90" visible="0"/></root>)");
  // Goes from a point to a handle to a window; a point outside the root yields a null pointer.
  auto at = [&](int x, int y) { return SWindowMgr::GetWindow(m_root->SwndFromPoint(CPoint(x, y))); };
  EXPECT_EQ(at(15, 15), m_root->FindChildByName(L"deep"));
  // The point is also inside "deep", but the sibling drawn later wins over a deeper child of an
  // earlier one.
  EXPECT_EQ(at(25, 25), m_root->FindChildByName(L"front"));  // later sibling is on top
  EXPECT_EQ(at(5, 5), m_root->FindChildByName(L"back"));      // through the transparent one
  EXPECT_EQ(at(70, 70), m_root->FindChildByName(L"back"));    // not the hidden one
  // No child covers this point, so the root itself answers.
  EXPECT_EQ(at(150, 50), m_root.get());
  EXPECT_EQ(at(250, 50), nullptr);
}

TEST_F(SWndTest, TextIsTranslatedInItsContextAndAgainWhenTheLanguageChanges) {
  SAutoRefPtr<ITranslatorMgr> translator;
  translator.Attach(CreateTranslatorMgr());
  // Set before Build(), so that the texts are looked up through it from the start.
  App()->SetTranslator(translator);
  Build(R"(<root trCtx="dlg"><text name="t" text="确定"/><text name="raw" text="取消"/></root>)");
  SWindow* t = m_root->FindChildByName(L"t");
  EXPECT_EQ(t->GetWindowText(), SStringW(L"确定"));  // no table: as written
  pugi::xml_document doc;
  // The entry's context matches the root's trCtx, which the text controls below it use as well.
  doc.load_string(R"(<language name="en" guid="{e}"><context name="dlg"><message><source>确定</source>
      <translation>OK</translation></message></context></language>)");
  SAutoRefPtr<ITranslator> table;
  translator->CreateTranslator(&table);
  table->Load(doc.child("language"));
  translator->InstallTranslator(table);
  // Installing a table does not touch existing controls; this message makes the tree translate its
  // texts again.
  m_root->SSendMessage(UM_SETLANGUAGE);
  EXPECT_EQ(t->GetWindowText(), SStringW(L"OK"));
  // TRUE asks for the text as written, which has to be kept for the next change of language.
  EXPECT_EQ(t->GetWindowText(TRUE), SStringW(L"确定"));
  // The table has no entry for this one, so its source text stays.
  EXPECT_EQ(m_root->FindChildByName(L"raw")->GetWindowText(), SStringW(L"取消"));
  // The application outlasts the local translator pointer, so it is told to let go of it here.
  App()->SetTranslator(nullptr);
}

}  // namespace
