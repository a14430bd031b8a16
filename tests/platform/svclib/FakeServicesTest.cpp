/*
 * Checks the recording fake of the services interface that other tests can put in place of the
 * real library. Calls on the root and on the objects it hands out land in one shared list, in call
 * order, with their arguments as text. Answers are set beforehand by method name, and what was not
 * set comes back empty or false. The fake can also hand out null objects.
 */
#include "svclib/FakeServices.h"

#include <gtest/gtest.h>

namespace {

using svcfake::Call;

TEST(FakeServicesTest, RecordsEveryCallInOrderWithItsArguments) {
  svcfake::FakeServices fake;
  SvcStartInfo info{L"QorvapixCvt", L"/cfg.ini", L"pid", L"key", L"https://w", L"https://m", L"https://s"};
  fake.Start(&info);
  fake.Events()->SetProductId(L"pid");
  fake.Events()->Start();
  fake.Events()->SetMode(0);
  // A null text is expected in the record as an empty string, so the two look the same there.
  fake.Events()->SendEvent(L"3", nullptr);
  fake.Pages()->OpenServicePage(L"Qorvapix", L"pc_button", 0, L"https://w");
  // Fetching a service object is recorded too: the four uses of Events() above give four
  // "Root.Events" entries, one before each event call.
  const std::vector<Call> expected = {
      {"Root.Start", {L"QorvapixCvt", L"/cfg.ini", L"pid", L"key", L"https://w", L"https://m", L"https://s"}},
      {"Root.Events", {}},
      {"Events.SetProductId", {L"pid"}},
      {"Root.Events", {}},
      {"Events.Start", {}},
      {"Root.Events", {}},
      {"Events.SetMode", {L"0"}},
      {"Root.Events", {}},
      {"Events.SendEvent", {L"3", L""}},
      {"Root.Pages", {}},
      {"Pages.OpenServicePage", {L"Qorvapix", L"pc_button", L"0", L"https://w"}},
  };
  EXPECT_EQ(fake.Calls(), expected);
  EXPECT_EQ(fake.CallsOf("Events.SendEvent").size(), 1u);
  fake.ClearCalls();
  EXPECT_TRUE(fake.Calls().empty());
}

TEST(FakeServicesTest, AnswersWhatTheTestSetAndEmptyOtherwise) {
  svcfake::FakeServices fake;
  fake.SetAnswer("GetReportSwitch", L"1");
  // GetValue answers are set per key, as "GetValue:" and the key; jcurl below has no answer and so
  // yields an empty text.
  fake.SetAnswer("GetValue:ForceUpdate", L"1");
  fake.SetAnswer("BuildPageUrl", L"https://page");
  fake.SetAdEnabled(true);
  EXPECT_STREQ(fake.Config()->GetReportSwitch(), L"1");
  EXPECT_STREQ(fake.Config()->GetValue(L"ForceUpdate"), L"1");
  EXPECT_STREQ(fake.Config()->GetValue(L"jcurl"), L"");
  EXPECT_STREQ(fake.Pages()->BuildPageUrl(L"{}", L"p?", L"b"), L"https://page");
  EXPECT_STREQ(fake.User()->GetUserId(), L"");
  EXPECT_TRUE(fake.Config()->IsAdEnabled());
  EXPECT_FALSE(fake.Pages()->OpenServicePage(L"", L"", 0, L""));
}

TEST(FakeServicesTest, CanOfferNoServiceObjects) {
  svcfake::FakeServices fake;
  fake.SetOffersServices(false);
  EXPECT_EQ(fake.Product(), nullptr);
  EXPECT_EQ(fake.User(), nullptr);
  EXPECT_EQ(fake.Events(), nullptr);
}

}  // namespace
