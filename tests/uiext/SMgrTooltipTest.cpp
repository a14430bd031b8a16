/*
 * Exercises the tooltip manager against real host windows: which windows the factory serves, how
 * updates are routed by control id, how messages fan out to registered tips, and who outlives
 * whom. A recording fake stands in for a tip where the order and number of calls matter, because
 * each call appends a string and a whole log can be compared at once. Real tip windows are used
 * where destruction itself is under test.
 */
#include "uiext/SMgrTooltip.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "uiext/STooltip.h"
#include "uiext/STooltipCmn.h"
#include "uiext/ToolTipFactory.h"

namespace {

using namespace SOUI;

// Records what a manager hands it.
class FakeTip : public IToolTip {
 public:
  std::vector<std::string> calls;
  BOOL eat = FALSE;
  BOOL PreTranslateMessage(MSG*) override {
    calls.push_back("pre");
    return eat;
  }
  // Logs only the high half of the id and the text, so id {5, 0} with "five" becomes
  // "update:5:five"; the rectangle and the last argument go unchecked.
  void UpdateTip(const TIPID& id, CRect, const wchar_t* tip, int) override {
    calls.push_back("update:" + std::to_string(id.dwHi) + ":" + std::string(S_CW2A(tip).c_str()));
  }
  void ClearTip() override { calls.push_back("clear"); }
  void RelayEvent(const MSG*) override { calls.push_back("relay"); }
};

class TooltipManagerTest : public uiexttest::AppFixture {};

TEST_F(TooltipManagerTest, FactoryRefusesOnlyTheCommonTooltipWindow) {
  const struct {
    const wchar_t* title;
    // The title match is exact and case-sensitive: a capital T is enough to get a manager, and so
    // is an empty title.
    bool gets;
  } cases[] = {{L"template_stooltipcmn", false}, {L"main", true}, {L"", true}, {L"Template_stooltipcmn", true}};
  ToolTipFactory factory;
  for (const auto& c : cases) {
    SHostWnd host(L"LAYOUT:TEST_DLG");
    ASSERT_TRUE(host.Create());
    ::SetWindowTextW(host.GetHwnd(), c.title);
    IToolTip* tip = factory.CreateToolTip(host.GetHwnd());
    EXPECT_EQ(tip != nullptr, c.gets) << S_CW2A(c.title).c_str();
    EXPECT_EQ(dynamic_cast<SMgrTooltip*>(tip) != nullptr, c.gets);
    factory.DestroyToolTip(tip);
  }
  FakeTip other;
  // This object lives on the stack, so deleting it here would be undefined behaviour.
  factory.DestroyToolTip(&other);  // not a manager: left alone
  factory.DestroyToolTip(nullptr);
}

TEST_F(TooltipManagerTest, RoutesUpdatesByControlIdAndRefusesKeyZero) {
  SMgrTooltip manager;
  FakeTip mine;
  // Null is also what a first registration returns, so the refusal shows only in the next check,
  // where the default tip is still an STooltipCmn.
  EXPECT_EQ(manager.SetTip(0, &mine), nullptr);
  EXPECT_TRUE(dynamic_cast<STooltipCmn*>(manager.GetDefaultTip())) << "key 0 stays the manager's own tip";
  EXPECT_EQ(manager.SetTip(5, &mine), nullptr);
  EXPECT_EQ(manager.SetTip(5, &mine), &mine) << "the previous tip comes back";
  manager.UpdateTip(TIPID{5, 0}, CRect(), L"five", 100);
  EXPECT_EQ(mine.calls, std::vector<std::string>{"update:5:five"});
  manager.UpdateTip(TIPID{6, 0}, CRect(0, 0, 10, 10), L"six", 100);
  auto* fallback = dynamic_cast<STooltipCmn*>(manager.GetDefaultTip());
  EXPECT_EQ(fallback->GetTipText(), SStringW(L"six")) << "an unknown control goes to the default tip";
  manager.RemoveTip(5);
  EXPECT_EQ(manager.GetTip(5), nullptr);
}

TEST_F(TooltipManagerTest, EachTipIsVisitedOncePerWalkAndOnlyForTheOwnHost) {
  SHostWnd host(L"LAYOUT:TEST_TIPS"), other(L"LAYOUT:TEST_DLG");
  ASSERT_TRUE(host.Create());
  ASSERT_TRUE(other.Create());
  SMgrTooltip manager(host.GetHwnd());
  FakeTip shared;
  // Four control ids now map to one pointer. A walk over the map entries without removing
  // duplicates would log each call four times instead of once.
  manager.SetChildrenTip(host.FindChildByName(L"group"), &shared);
  for (const wchar_t* name : {L"group", L"inner", L"inner2", L"deep"})
    EXPECT_EQ(manager.GetTip(host.FindChildByName(name)->GetSwnd()), &shared) << S_CW2A(name).c_str();
  EXPECT_EQ(manager.GetTip(host.FindChildByName(L"plain")->GetSwnd()), nullptr);

  MSG mine{host.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1)};
  MSG foreign{other.GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1)};
  manager.PreTranslateMessage(&foreign);
  manager.RelayEvent(&foreign);
  EXPECT_TRUE(shared.calls.empty()) << "another window's messages are not the manager's";
  manager.PreTranslateMessage(&mine);
  manager.RelayEvent(&mine);
  manager.ClearTip();
  EXPECT_EQ(shared.calls, (std::vector<std::string>{"pre", "relay", "clear"}));

  // Set only after the log comparison, since this further call appends another "pre".
  shared.eat = TRUE;
  EXPECT_TRUE(manager.PreTranslateMessage(&mine));
}

TEST_F(TooltipManagerTest, ADyingTipLeavesEveryManager) {
  SMgrTooltip first, second;
  auto* image = new STooltip();
  ASSERT_TRUE(image->CreateTipWindow());
  first.SetTip(7, image);
  second.SetTip(7, image);
  second.SetTip(8, image);
  // The pointer must not be used after this; the managers are queried by key alone.
  image->DestroyWindow();  // the object deletes itself at its final message
  EXPECT_EQ(first.GetTip(7), nullptr);
  EXPECT_EQ(second.GetTip(7), nullptr);
  EXPECT_EQ(second.GetTip(8), nullptr);
  second.ClearTip();  // nothing dangling is reached
}

TEST_F(TooltipManagerTest, DestroyingAManagerLeavesRegisteredTipsAlive) {
  auto* image = new STooltip();
  ASSERT_TRUE(image->CreateTipWindow());
  HWND defaultTip = nullptr;
  {
    SMgrTooltip manager;
    manager.SetTip(3, image);
    // The handle is copied out because the manager and its default tip are gone after the closing
    // brace.
    defaultTip = dynamic_cast<STooltipCmn*>(manager.GetDefaultTip())->GetHwnd();
    EXPECT_TRUE(::IsWindow(defaultTip));
  }
  EXPECT_FALSE(::IsWindow(defaultTip));
  EXPECT_TRUE(::IsWindow(image->GetHwnd()));
  image->DestroyWindow();
}

}  // namespace
