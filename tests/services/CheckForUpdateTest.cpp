// The update check: numeric versions, the offer, and the updater started with one argument
// per pair (a stub updater records what it receives).
#include "services/CheckForUpdate.h"

#include "foundation/Charset.h"
#include "foundation/PathUtil.h"

#include "services/ProductVersion.h"
#include "services/ServiceMessage.h"
#include "services/ServicesModule.h"
#include "svclib/FakeServices.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using qpxtest::TempDir;

namespace {

// Checks the update check from comparing versions to the started process. CheckForUpdateTest puts
// fake services behind ServicesModule and a hook in place of the message box, so a test chooses
// the published version and the user's answer and then reads which boxes were shown. An accepted
// offer starts TkUp from the test's folder, a script that writes its arguments to the file named
// in QPX_STUB_UPDATER_OUT. The service root, the hook and that variable are process-wide, so
// TearDown undoes what SetUp installs.
TEST(UpdateVersionTest, ComparesNumericallyPartByPart) {
  struct Case {
    const wchar_t* server;
    const wchar_t* local;
    bool newer;
  } cases[] = {
      {L"368", L"367", true},     {L"367", L"367", false},  {L"366", L"367", false},
      {L"3.10", L"3.9", true},    {L"3.9", L"3.10", false}, {L"3.6.7.1", L"3.6.7", true},
      {L"3.6.7", L"3.6.7.0", false}, {L"003.7", L"3.6", true}, {L" 368 ", L"367", true},
      {L"", L"367", false},       {L"abc", L"367", false},  {L"3..7", L"3.6", false},
      {L"3.7-beta", L"3.6", false}, {L"-368", L"367", false}, {L"368", L"", false},
      {L"99999999999999999999", L"367", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewerVersion(c.server, c.local), c.newer)
        << qpxtest::Narrow(c.server) << " vs " << qpxtest::Narrow(c.local);
  }
}

// Every pair is one argv entry, so no shell or quoting rule applies to its content.
TEST(UpdateArgumentsTest, OnePairPerArgumentInNameOrderAndQuotesCannotSplit) {
  EXPECT_EQ(UpdaterArguments(L"b", L"v", L"/opt/Apps/Prog", 4242),
            (std::vector<std::string>{"/appfile=/opt/Apps/Prog", "/oversea=0", "/ppid=4242", "/urlbasemain=b",
                                      "/verinfo=v"}));
  // The base address carries a quote and a second /appfile, yet the count stays at five and the
  // whole text remains in entry 3.
  auto args = UpdaterArguments(L"https://x/\" /appfile=\"/tmp/evil", L"3 6", L"/p", 1);
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[3], "/urlbasemain=https://x/\" /appfile=\"/tmp/evil");
  EXPECT_EQ(args[4], "/verinfo=3 6");
  // The largest 32-bit unsigned value must not come out as -1.
  EXPECT_EQ(IntToWStr(4294967295u), L"4294967295");
}

class CheckForUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ServicesModule is given the address of m_fake, so ResetForTests has to run before the
    // fixture's members are destroyed.
    ServicesModule::Instance().UseRoot(&m_fake);
    // This value goes out as verinfo, both in the request to the update server and in the
    // updater's arguments.
    m_fake.SetAnswer("GetVersionInfo", L"3.6.7");
    // The hook captures the fixture, so TearDown must remove it. It reads m_answer when a box is
    // shown, which lets a test change the answer after SetUp.
    SetServiceMessageShow([this](const ServiceMessage& message, HWND) {
      m_shown.push_back(message);
      return m_answer;
    });
    m_out = m_dir.File("argv.txt");
    setenv("QPX_STUB_UPDATER_OUT", m_out.c_str(), 1);
  }
  void TearDown() override {
    SetServiceMessageShow(nullptr);
    ServicesModule::Instance().ResetForTests();
    unsetenv("QPX_STUB_UPDATER_OUT");
  }

  // An updater that writes each argument it gets on a line of its own.
  void InstallStubUpdater() {
    // The script writes to a .tmp file and then renames it, so a reader that sees the final name
    // sees all the lines.
    const std::string path = m_dir.Write(
        "TkUp", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$QPX_STUB_UPDATER_OUT.tmp\"\n"
                "mv \"$QPX_STUB_UPDATER_OUT.tmp\" \"$QPX_STUB_UPDATER_OUT\"\n");
    chmod(path.c_str(), 0755);
  }

  // Waits at most 500 x 10 ms, five seconds, because the updater runs as a process of its own and
  // may finish after CheckForUpdate has returned.
  std::string WaitForArgv() const {
    for (int i = 0; i < 500 && !qpxtest::FileExists(m_out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return qpxtest::ReadFileBytes(m_out);
  }

  svcfake::FakeServices m_fake;
  TempDir m_dir;
  std::string m_out;
  std::vector<ServiceMessage> m_shown;
  // 1 accepts the offer; the tests use 2, 8 and 100 as answers that decline it.
  int m_answer = 1;
};

TEST_F(CheckForUpdateTest, NothingNewerSaysSoOnlyWhenAsked) {
  // An equal version, an unreadable one and an older one all count as nothing newer. The third
  // argument tells whether the user asked: with false the check is silent, with true it shows one
  // box without a cancel button.
  for (const wchar_t* server : {kProductVersionCompact, L"garbage", L"366"}) {
    m_fake.SetAnswer("GetServerVersion", server);
    m_shown.clear();
    EXPECT_FALSE(CheckForUpdate(nullptr, L"b", false, m_dir.WPath()));
    EXPECT_TRUE(m_shown.empty());
    EXPECT_FALSE(CheckForUpdate(nullptr, L"b", true, m_dir.WPath()));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].lines, std::vector<std::wstring>{L"当前已是最新版！"});
    EXPECT_EQ(m_shown[0].cancelText, L"");
  }
}

// Without a published version the update server itself is asked; only its real answer
// without a package says "latest", and a server that cannot be reached is told as such.
TEST_F(CheckForUpdateTest, UpdateServerAnswersNewerLatestOrIsNotReached) {
  // A proxy set in the environment could otherwise take the requests meant for the loopback
  // server.
  qpxtest::ClearProxyEnvironment();
  qpxtest::HttpTestServer server;
  m_fake.SetAnswer("GetServerVersion", L"");
  m_answer = 2;  // decline the offer
  struct Case {
    const char* what;
    int status;
    const char* body;
    bool stopped;
    const wchar_t* told;
  } cases[] = {
      {"newer", 200, "package=https://127.0.0.1/p.tar\nsignature=AAAA\n", false, L"检测到新版本，是否关闭软件并更新？"},
      {"latest", 200, "", false, L"当前已是最新版！"},
      {"server error", 503, "busy", false, kUpdateUnreachableText},
      {"not found", 404, "", false, kUpdateUnreachableText},
      {"no server", 200, "", true, kUpdateUnreachableText},
  };
  const std::wstring base = Utf8ToWideStr(server.BaseUrl());
  // The stopped case has to stay last, as the server is not started again.
  for (const Case& c : cases) {
    if (c.stopped) server.Stop();
    else server.Route("/update/latest", qpxtest::HttpReply::Text(c.status, c.body));
    m_shown.clear();
    // The result is false even for the newer package, because m_answer declines the offer.
    EXPECT_FALSE(CheckForUpdate(nullptr, base, true, m_dir.WPath())) << c.what;
    ASSERT_EQ(m_shown.size(), 1u) << c.what;
    EXPECT_EQ(m_shown[0].lines, std::vector<std::wstring>{c.told}) << c.what;
  }
  const auto requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].target, "/update/latest?verinfo=3.6.7");
}

// Only the second call is made on the user's request, so the single box comes from it, and an
// address that cannot be used is told like an unreachable server.
TEST_F(CheckForUpdateTest, FailedCheckAtStartUpSaysNothing) {
  m_fake.SetAnswer("GetServerVersion", L"");
  EXPECT_FALSE(CheckForUpdate(nullptr, L"http://127.0.0.1:1/", false, m_dir.WPath()));
  EXPECT_FALSE(CheckForUpdate(nullptr, L"not an address", true, m_dir.WPath()));
  ASSERT_EQ(m_shown.size(), 1u);
  EXPECT_EQ(m_shown[0].lines, std::vector<std::wstring>{kUpdateUnreachableText});
}

TEST_F(CheckForUpdateTest, AcceptedOfferStartsTheUpdaterWithTheFivePairs) {
  InstallStubUpdater();
  m_fake.SetAnswer("GetServerVersion", L"368");
  // The space and the quote in the address must arrive unchanged within one argument. The offer
  // appears although the user did not ask.
  EXPECT_TRUE(CheckForUpdate(nullptr, L"https://svc.example.test/a b\"c", false, m_dir.WPath()));
  ASSERT_EQ(m_shown.size(), 1u);
  EXPECT_EQ(m_shown[0].title, L"提示");
  EXPECT_EQ(m_shown[0].okText, L"更新");
  EXPECT_EQ(m_shown[0].cancelText, L"取消");
  EXPECT_EQ(m_shown[0].lines, std::vector<std::wstring>{L"检测到新版本，是否关闭软件并更新？"});

  std::wstring self;
  // /appfile names the running program, here the test executable, and /ppid is this process.
  ASSERT_TRUE(GetModuleFilePath(self));
  const std::string expected = "/appfile=" + qpxtest::Narrow(self) + "\n/oversea=0\n/ppid=" +
                               std::to_string(getpid()) + "\n/urlbasemain=https://svc.example.test/a b\"c\n/verinfo=3.6.7\n";
  EXPECT_EQ(WaitForArgv(), expected);
}

// ForceUpdate does not take the choice away: the cancel button is still there, and each declining
// answer leaves the program running.
TEST_F(CheckForUpdateTest, ForcedUpdateAsksLikeAnyOtherAndCloseDeclines) {
  InstallStubUpdater();
  m_fake.SetAnswer("GetServerVersion", L"368");
  m_fake.SetAnswer("GetValue:ForceUpdate", L"1");
  for (int answer : {2, 8, 100}) {
    m_answer = answer;
    m_shown.clear();
    EXPECT_FALSE(CheckForUpdate(nullptr, L"b", false, m_dir.WPath())) << answer;
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].cancelText, L"取消");
  }
  // Gives an updater started by mistake time to write its file before the absence is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(qpxtest::FileExists(m_out)) << "no updater was started";
}

// No stub is installed, so the folder holds no TkUp. The first box is the offer, accepted by the
// default answer; the second reports the failed start, and 2 is the number for a file that is not
// found.
TEST_F(CheckForUpdateTest, MissingUpdaterSaysSoWithTheErrorNumber) {
  m_fake.SetAnswer("GetServerVersion", L"368");
  EXPECT_FALSE(CheckForUpdate(nullptr, L"b", false, m_dir.WPath()));
  ASSERT_EQ(m_shown.size(), 2u);
  EXPECT_EQ(m_shown[1].lines, std::vector<std::wstring>{L"Error:无法启动更新器,2"});
  EXPECT_EQ(m_shown[1].cancelText, L"");
}

}  // namespace
