/*
 * Checks how a dialog window delivers main thread tasks and which tooltip manager it ends up with.
 * A task goes from a CMgrMainThreadTask through the shared MainThreadDispatcher to one target
 * window, so the fixture clears the target before and after a test.
 */
#include "uiext/SDlgBaseWnd.h"

#include <gtest/gtest.h>

#include "UiextTestEnv.h"
#include "conversion/MainThreadDispatcher.h"
#include "uiext/SMgrTooltip.h"

namespace {

using namespace SOUI;

class DlgBaseWndTest : public uiexttest::AppFixture {
 protected:
  void SetUp() override {
    uiexttest::AppFixture::SetUp();
    MainThreadDispatcher::Instance().SetTarget(nullptr);
  }
  void TearDown() override {
    MainThreadDispatcher::Instance().SetTarget(nullptr);
    uiexttest::AppFixture::TearDown();
  }
};

TEST_F(DlgBaseWndTest, TasksHeldBeforeTheTargetRunAfterItsInitDialog) {
  CMgrMainThreadTask owner;
  int runs = 0;
  // No target is set yet, so the task is held.
  owner.PostFunction([&](int32_t, int64_t, int64_t) { return ++runs; }, 0, 0, 0, false);
  SDlgBaseWnd main(L"LAYOUT:TEST_DLG");
  ASSERT_TRUE(main.CreateEx(nullptr, WS_POPUP, 0, 0, 0, 100, 100, FALSE));
  MainThreadDispatcher::Instance().SetTarget(main.GetHwnd());  // as the main window does
  EXPECT_EQ(runs, 0);
  main.SendMessage(WM_INITDIALOG);
  EXPECT_TRUE(uiexttest::PumpUntil([&] { return runs == 1; }));
  // One more round of messages, so that a second delivery would show up in the count.
  uiexttest::PumpOnce();
  EXPECT_EQ(runs, 1) << "once";
}

TEST_F(DlgBaseWndTest, ATaskMessageForAnotherWindowIsConsumedAndRunsNothing) {
  CMgrMainThreadTask owner;
  int runs = 0;
  SDlgBaseWnd main(L"LAYOUT:TEST_DLG"), other(L"LAYOUT:TEST_DLG");
  ASSERT_TRUE(main.Create());
  ASSERT_TRUE(other.Create());
  MainThreadDispatcher::Instance().SetTarget(main.GetHwnd());
  const int32_t task = owner.PostFunction([&](int32_t, int64_t, int64_t) { return ++runs; }, 0, 0, 0, false);
  // Carries the ids of a real task but goes to a window that is not the target. Nothing has been
  // pumped yet, so the dispatcher's own message is still to come.
  other.SendMessage(UM_MAIN_THREAD_TASK, static_cast<WPARAM>(owner.GetId()), task);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(uiexttest::PumpUntil([&] { return runs == 1; })) << "the real message still reaches the target";
}

TEST_F(DlgBaseWndTest, TheToolkitTooltipIsSwappedUnlessSwitchedOff) {
  SDlgBaseWnd managed(L"LAYOUT:TEST_DLG"), plain(L"LAYOUT:TEST_DLG");
  // Has to come before Create, since the swap is already done when Create returns.
  plain.SetTooltipEnabled(false);
  ASSERT_TRUE(managed.Create());
  ASSERT_TRUE(plain.Create());
  auto* manager = dynamic_cast<SMgrTooltip*>(managed.GetToolTip());
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->GetHost(), managed.GetHwnd()) << "the manager acts on its own host's messages";
  EXPECT_TRUE(dynamic_cast<SMgrTooltip*>(plain.GetToolTip())) << "the factory's own manager stays";
  managed.DestroyWindow();
  // The manager goes away with the window, so the pointer taken above must not be used from here
  // on.
  EXPECT_EQ(managed.GetToolTip(), nullptr);
}

}  // namespace
