/*
 * Checks how the services module passes settings and user data to the services library, and what
 * it gives back when the library is absent or silent. Most tests put a recording fake in place of
 * the library root and compare the whole recorded calls, so order and text of the arguments both
 * count. The module is a single shared instance: each fixture test sets root and settings first
 * and resets the module afterwards. The last two tests read real settings files and load the real
 * library from disk.
 */
#include "services/ServicesModule.h"

#include "support/TempDir.h"
#include "svclib/FakeServices.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The program folder: QPX_BIN_DIR when set, else the build's.
std::string BinDir() {
  // A variable that is set but empty counts as missing, so the build's own folder is used.
  if (const char* bin = std::getenv("QPX_BIN_DIR"); bin && *bin) return bin;
  return QPX_BIN_DIR_DEFAULT;
}

class ServicesModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module keeps a pointer to a member of this fixture, so TearDown has to reset it before
    // the fixture is destroyed.
    ServicesModule::Instance().UseRoot(&m_fake);
    ServicesSettings settings;
    settings.pageServiceUrl = L"https://pages.test";
    settings.feedbackServiceUrl = L"https://feedback.test";
    ServicesModule::Instance().UseSettings(settings);
  }
  void TearDown() override { ServicesModule::Instance().ResetForTests(); }

  svcfake::FakeServices m_fake;
};

TEST_F(ServicesModuleTest, AboutPageAsksForTheAboutAddressWithItsParameters) {
  m_fake.SetAnswer("GetUserId", L"u42");
  m_fake.SetAnswer("BuildPageUrl", L"https://pages.test/about");
  EXPECT_EQ(ServicesModule::Instance().AboutPageUrl(), L"https://pages.test/about");
  // The arguments are the parameter JSON, the path and the service address. The user id appears
  // inside the JSON only.
  const std::vector<svcfake::Call> expected = {
      {"Pages.BuildPageUrl",
       {LR"({"u_id":"u42","theme":"default","dev":"soui"})", L"Index/UserLogin/About?",
        L"https://pages.test"}}};
  EXPECT_EQ(m_fake.CallsOf("Pages.BuildPageUrl"), expected);
}

// Compared with the About call, the JSON gains the session id and the key follows as a fourth
// argument. SetUp sets no key, so this is the built-in one.
TEST_F(ServicesModuleTest, FeedbackPageIsSignedWithTheKeySettingAndSession) {
  m_fake.SetAnswer("GetUserId", L"u42");
  m_fake.SetAnswer("GetSessionId", L"s9");
  m_fake.SetAnswer("BuildSignedPageUrl", L"https://feedback.test/q");
  EXPECT_EQ(ServicesModule::Instance().FeedbackPageUrl(), L"https://feedback.test/q");
  const std::vector<svcfake::Call> expected = {
      {"Pages.BuildSignedPageUrl",
       {LR"({"u_id":"u42","theme":"default","dev":"soui","session_id":"s9"})",
        L"QuestionAdvice/questionAdvice?", L"https://feedback.test",
        L"Hq2LmWc8ZtRv4NpX6sYb9KdGf3Ju"}}};
  EXPECT_EQ(m_fake.CallsOf("Pages.BuildSignedPageUrl"), expected);
}

// A missing session is sent as the word isNothing, a missing user as an empty text. The call is
// made in both cases; the empty result is the fake's answer, not a refusal by the module.
TEST_F(ServicesModuleTest, MissingSessionAndUserGiveIsNothingAndEmptyId) {
  EXPECT_EQ(ServicesModule::Instance().FeedbackPageUrl(), L"");
  EXPECT_EQ(ServicesModule::Instance().AboutPageUrl(), L"");
  // at() throws when no call was recorded, which fails the test instead of reading past the end.
  EXPECT_EQ(m_fake.CallsOf("Pages.BuildSignedPageUrl").at(0).args.at(0),
            LR"({"u_id":"","theme":"default","dev":"soui","session_id":"isNothing"})");
  EXPECT_EQ(m_fake.CallsOf("Pages.BuildPageUrl").at(0).args.at(0),
            LR"({"u_id":"","theme":"default","dev":"soui"})");
}

TEST_F(ServicesModuleTest, ParameterTextsEscapeQuotesAndBackslashes) {
  EXPECT_EQ(ServicesModule::AboutParamJson(L"a\"b\\c\n\x01", L"default"),
            L"{\"u_id\":\"a\\\"b\\\\c\\n\\u0001\",\"theme\":\"default\",\"dev\":\"soui\"}");
  EXPECT_EQ(ServicesModule::FeedbackParamJson(L"用户", L"t", L"s\"1"),
            L"{\"u_id\":\"用户\",\"theme\":\"t\",\"dev\":\"soui\",\"session_id\":\"s\\\"1\"}");
}

TEST_F(ServicesModuleTest, NoLibraryGivesEmptyAddresses) {
  ServicesModule::Instance().UseRoot(nullptr);
  EXPECT_EQ(ServicesModule::Instance().AboutPageUrl(), L"");
  EXPECT_EQ(ServicesModule::Instance().FeedbackPageUrl(), L"");
  EXPECT_EQ(ServicesModule::Instance().Events(), nullptr);
}

TEST_F(ServicesModuleTest, StartPassesTheSettingsOnce) {
  ServicesSettings settings;
  settings.productId = L"pid";
  settings.requestKey = L"rk";
  settings.webServiceUrl = L"https://web.test";
  settings.webManagementUrl = L"https://manage.test";
  settings.productSiteUrl = L"https://site.test";
  // Replaces the settings from SetUp, and has to precede Start, which hands them to the library.
  ServicesModule::Instance().UseSettings(settings);
  ServicesModule::Instance().Start(L"QorvapixCvt", L"/data/config.ini");
  // The second call must be ignored entirely, so the expected list holds the first name and path
  // alone.
  ServicesModule::Instance().Start(L"Again", L"/other.ini");
  const std::vector<svcfake::Call> expected = {
      {"Root.Start",
       {L"QorvapixCvt", L"/data/config.ini", L"pid", L"rk", L"https://web.test",
        L"https://manage.test", L"https://site.test"}}};
  EXPECT_EQ(m_fake.CallsOf("Root.Start"), expected);
}

// A key that is absent from the file leaves its setting empty, except the feedback key, which
// keeps its built-in value until a file names another.
TEST(ServicesSettingsTest, ReadsTheProgramSectionAndKeepsTheDefaultKey) {
  qpxtest::TempDir dir;
  const std::string path = dir.Write(
      "services.ini", "[program]\nProductId=p-1\nPageServiceUrl=https://pages.test\n");
  ServicesSettings settings = ServicesSettings::Load(qpxtest::Widen(path));
  EXPECT_EQ(settings.productId, L"p-1");
  EXPECT_EQ(settings.pageServiceUrl, L"https://pages.test");
  EXPECT_EQ(settings.webServiceUrl, L"");
  EXPECT_EQ(settings.feedbackAppKey, L"Hq2LmWc8ZtRv4NpX6sYb9KdGf3Ju");

  dir.Write("other.ini", "[program]\nFeedbackAppKey=K2\n");
  EXPECT_EQ(ServicesSettings::Load(dir.WFile("other.ini")).feedbackAppKey, L"K2");
}

TEST(ServicesModuleLoadTest, LoadsTheLibraryOnlyByAbsolutePathFromTheProgramFolder) {
  const std::string bin = BinDir();
  qpxtest::TempDir data;
  // Three refusals: no folder, a relative folder, and an absolute folder that does not contain the
  // library. A relative path would depend on the current directory.
  EXPECT_EQ(ServicesModule::LoadRoot(L"", data.WPath() + L"/"), nullptr);
  EXPECT_EQ(ServicesModule::LoadRoot(L"bin/", data.WPath() + L"/"), nullptr);
  EXPECT_EQ(ServicesModule::LoadRoot(data.WPath() + L"/", data.WPath() + L"/"), nullptr);
  IServicesRoot* root = ServicesModule::LoadRoot(qpxtest::Widen(bin), data.WPath() + L"/");
  ASSERT_NE(root, nullptr);
  // No settings file in the data folder: the null services.
  EXPECT_STREQ(root->Config()->GetReportSwitch(), L"");
  EXPECT_STREQ(root->Pages()->BuildPageUrl(L"{}", L"p?", L"https://h.test"), L"");
}

}  // namespace
