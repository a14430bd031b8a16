#include "net/CCurlHttpFileMgr.h"

#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using qpxtest::HttpReply;
using qpxtest::HttpRequest;
using qpxtest::HttpTestServer;
using qpxtest::ReadFileBytes;

namespace {

using qpxtest::WaitFor;

// Records what the manager reports; optionally refuses retries from an attempt on.
class Listener : public CCurlHttpFileMgrInterface2 {
 public:
  int32_t OnDownloadProgress(CCurlHttpFileMgr*, CCurlHttpFile*, int64_t downloaded, int64_t) override {
    std::lock_guard<std::mutex> lock(m_lock);
    ++progressCalls;
    return 0;
  }
  void OnDownloadFinished(CCurlHttpFileMgr*, CCurlHttpFile* file, bool success) override {
    std::lock_guard<std::mutex> lock(m_lock);
    finished.emplace_back(file->GetUserData(), success);
  }
  int32_t OnDownloadRetry(CCurlHttpFileMgr* mgr, CCurlHttpFile* file, uint32_t attempt) override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      retries.push_back(attempt);
    }
    if (onRetry) onRetry(mgr, file);
    return attempt >= refuseFrom ? 1 : 0;
  }

  size_t FinishedCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return finished.size();
  }

  std::mutex m_lock;
  int progressCalls = 0;
  std::vector<std::pair<uint64_t, bool>> finished;  // user data, success
  std::vector<uint32_t> retries;
  uint32_t refuseFrom = UINT32_MAX;
  std::function<void(CCurlHttpFileMgr*, CCurlHttpFile*)> onRetry;
};

// Only progress and outcome: no retry question.
class PlainListener : public CCurlHttpFileMgrInterface {
 public:
  int32_t OnDownloadProgress(CCurlHttpFileMgr*, CCurlHttpFile*, int64_t, int64_t) override { return 0; }
  void OnDownloadFinished(CCurlHttpFileMgr*, CCurlHttpFile*, bool success) override {
    std::lock_guard<std::mutex> lock(m_lock);
    outcomes.push_back(success);
  }
  std::mutex m_lock;
  std::vector<bool> outcomes;
};

class CurlHttpFileMgrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qpxtest::ClearProxyEnvironment(); }
  void SetUp() override { mgr.SetListener(&listener); }
  void TearDown() override { mgr.StopAll(); }

  size_t Transfers(const std::string& path) {
    // Each attempt makes a size probe and a transfer; count the attempts by their probes.
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.Path() == path;
    return n;
  }

  HttpTestServer server;
  qpxtest::TempDir dir;
  Listener listener;
  CCurlHttpFileMgr mgr;
};

TEST_F(CurlHttpFileMgrTest, TasksAddedBeforeStartRunInOrder) {
  mgr.SetMaxRunning(1);
  for (int i = 0; i < 4; ++i)
    server.Route("/f" + std::to_string(i), HttpReply::Text(200, "file " + std::to_string(i)));
  for (int i = 0; i < 4; ++i)
    ASSERT_NE(mgr.AddTaskWithPath(server.Url("/f" + std::to_string(i)), dir.WFile("f" + std::to_string(i)), i), nullptr);
  EXPECT_EQ(mgr.GetWaitingCount(), 4u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(server.Requests().empty());

  ASSERT_TRUE(mgr.Start());
  ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 4; }));
  std::vector<std::string> order;
  for (const auto& r : server.Requests())
    if (order.empty() || order.back() != r.Path()) order.push_back(r.Path());
  EXPECT_EQ(order, (std::vector<std::string>{"/f0", "/f1", "/f2", "/f3"}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ReadFileBytes(dir.File("f" + std::to_string(i))), "file " + std::to_string(i));
    EXPECT_EQ(listener.finished[i], std::make_pair(uint64_t(i), true));
  }
  EXPECT_GT(listener.progressCalls, 0);
}

TEST_F(CurlHttpFileMgrTest, AtMostTheLimitRunsAtOnce) {
  EXPECT_EQ(mgr.GetMaxRunning(), 4u);
  std::atomic<int> active{0}, peak{0};
  server.SetHandler([&](const HttpRequest&) {
    int now = ++active;
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    --active;
    return HttpReply::Text(200, "x");
  });
  for (uint32_t limit : {2u, 4u}) {
    peak = 0;
    listener.finished.clear();
    mgr.SetMaxRunning(limit);
    for (int i = 0; i < 7; ++i) mgr.AddTaskWithPath(server.Url("/s" + std::to_string(i)), L"", i);
    mgr.Start();
    ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 7; })) << limit;
    EXPECT_EQ(peak.load(), static_cast<int>(limit));
    EXPECT_EQ(mgr.GetRunningCount(), 0u);
  }
}

TEST_F(CurlHttpFileMgrTest, FailedDownloadIsRetriedUntilTheListenerRefuses) {
  server.Route("/gone", HttpReply::Text(404, "gone"));
  mgr.SetRetryCount(3);
  listener.refuseFrom = 1;
  CCurlHttpFile* file = mgr.AddTaskWithPath(server.Url("/gone"), dir.WFile("gone"), 7);
  mgr.Start();
  ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 1; }));
  EXPECT_EQ(Transfers("/gone"), 2u);  // performed twice in all
  EXPECT_EQ(listener.retries, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(listener.finished[0], std::make_pair(uint64_t(7), false));
  EXPECT_NE(qpxtest::Narrow(file->GetErrText()).find("404"), std::string::npos);
}

TEST_F(CurlHttpFileMgrTest, PlainListenerGetsEveryRetryAndTheOutcome) {
  PlainListener plain;
  mgr.SetListener(&plain);
  std::atomic<int> calls{0};
  // Fails the first two attempts (probe requests), then serves the file.
  server.SetHandler([&](const HttpRequest& r) {
    if (r.Path() == "/flaky" && calls++ < 2) return HttpReply::Text(503, "busy");
    return HttpReply::Text(200, "finally");
  });
  mgr.SetRetryCount(3);
  mgr.AddTaskWithPath(server.Url("/flaky"), dir.WFile("flaky"), 1);
  mgr.Start();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(plain.m_lock);
    return plain.outcomes.size() == 1;
  }));
  EXPECT_TRUE(plain.outcomes[0]);
  EXPECT_EQ(ReadFileBytes(dir.File("flaky")), "finally");
}

TEST_F(CurlHttpFileMgrTest, ObjectIsNotHandedOutWhileItsWorkerMayRetry) {
  server.Route("/fail", HttpReply::Text(500, "no"));
  server.Route("/other", HttpReply::Text(200, "other"));
  mgr.SetRetryCount(2);
  std::vector<CCurlHttpFile*> handedOut;
  listener.onRetry = [&](CCurlHttpFileMgr* m, CCurlHttpFile* retrying) {
    CCurlHttpFile* other = m->AddTaskWithPath(server.Url("/other"), L"", 99);
    EXPECT_NE(other, retrying);
    handedOut.push_back(other);
  };
  mgr.AddTaskWithPath(server.Url("/fail"), dir.WFile("fail"), 1);
  mgr.Start();
  ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 3; }));
  EXPECT_EQ(Transfers("/fail"), 3u);
  EXPECT_EQ(handedOut.size(), 2u);
}

TEST_F(CurlHttpFileMgrTest, ReusedObjectStartsWithItsOwnTasksPathAndResumeSwitch) {
  const std::string data(8000, 'd');
  server.Route("/a", HttpReply::Text(200, data));
  server.Route("/b", HttpReply::Text(200, "second"));
  CCurlHttpFile* first = mgr.AddTaskWithPath(server.Url("/a"), dir.WFile("a.bin"), 1, true);
  EXPECT_TRUE(first->GetResume());
  mgr.Start();
  ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 1 && mgr.GetRunningCount() == 0; }));

  CCurlHttpFile* second = mgr.AddTask(server.Url("/b"), L"", 2);
  ASSERT_EQ(second, first);  // taken from the pool
  EXPECT_TRUE(second->GetLocalPath().empty());
  EXPECT_FALSE(second->GetResume());
  ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 2; }));
  EXPECT_TRUE(listener.finished[1].second);
  EXPECT_STREQ(second->GetResponse(), "second");
  EXPECT_EQ(ReadFileBytes(dir.File("a.bin")), data);
}

TEST_F(CurlHttpFileMgrTest, AddTaskNamesTheFileFromTheServer) {
  HttpReply reply = HttpReply::Text(200, "named");
  reply.Header("Content-Disposition", "attachment; filename=\"server name.txt\"");
  server.Route("/dl", reply);
  CCurlHttpFile* file = mgr.AddTask(server.Url("/dl"), dir.WFile("into"), 5);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetLocalPath(), dir.WFile("into") + L"/server name.txt");
  mgr.Start();
  ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 1; }));
  EXPECT_EQ(ReadFileBytes(dir.File("into/server name.txt")), "named");
}

TEST_F(CurlHttpFileMgrTest, NameProbeOfAddTaskTakesTheManagersTimeOut) {
  HttpReply slow = HttpReply::Text(200, "late");
  slow.delayMs = 3000;
  slow.Header("Content-Disposition", "attachment; filename=\"from-server.txt\"");
  server.Route("/slow/from-address.bin", slow);
  mgr.SetTimeout(300);
  CCurlHttpFile* file = mgr.AddTask(server.Url("/slow/from-address.bin"), dir.WFile("n"), 1);
  ASSERT_NE(file, nullptr);
  // The probe gave up in time, so the name comes from the address.
  EXPECT_EQ(file->GetLocalPath(), dir.WFile("n") + L"/from-address.bin");
}

TEST_F(CurlHttpFileMgrTest, AddTaskWithoutAFileNameGivesNull) {
  CCurlHttpFile* file = mgr.AddTask(server.Url("/"), dir.WFile("x"), 1);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(mgr.GetWaitingCount(), 0u);
}

TEST_F(CurlHttpFileMgrTest, StopAllAbortsRunningDownloadsAndEmptiesEverything) {
  HttpReply slow = HttpReply::Text(200, std::string(200000, 's'));
  slow.pieceSize = 1000;
  slow.pieceDelayMs = 20;
  server.SetHandler([&](const HttpRequest&) { return slow; });
  mgr.SetRetryCount(5);
  mgr.SetMaxRunning(2);
  std::vector<CCurlHttpFile*> files;
  for (int i = 0; i < 4; ++i)
    files.push_back(mgr.AddTaskWithPath(server.Url("/slow" + std::to_string(i)), dir.WFile("s" + std::to_string(i)), i));
  mgr.Start();
  ASSERT_TRUE(WaitFor([&] { return files[0]->GetDownloaded() > 0 && files[1]->GetDownloaded() > 0; }));

  EXPECT_TRUE(mgr.StopAll());
  EXPECT_EQ(mgr.GetWaitingCount(), 0u);
  EXPECT_EQ(mgr.GetPoolCount(), 0u);
  EXPECT_EQ(mgr.GetWorkerCount(), 0u);
  EXPECT_EQ(mgr.GetRunningCount(), 0u);
  ASSERT_EQ(listener.finished.size(), 2u);
  for (const auto& f : listener.finished) EXPECT_FALSE(f.second);
  EXPECT_TRUE(listener.retries.empty());
  EXPECT_FALSE(qpxtest::FileExists(dir.File("s2.part")));  // never started
}

TEST_F(CurlHttpFileMgrTest, DispatchedDownloadCanBePausedAndResumed) {
  const std::string data(60000, 'p');
  HttpReply slow = HttpReply::Text(200, data);
  slow.pieceSize = 1000;
  slow.pieceDelayMs = 10;
  server.Route("/p", slow);
  CCurlHttpFile* file = mgr.AddTaskWithPath(server.Url("/p"), dir.WFile("p.bin"), 3);
  mgr.Start();
  ASSERT_TRUE(WaitFor([&] { return file->GetDownloaded() > 0; }));
  ASSERT_TRUE(file->Pause());
  ASSERT_TRUE(WaitFor([&] { return file->IsPaused(); }));
  int64_t held = file->GetDownloaded();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(file->GetDownloaded(), held);
  EXPECT_EQ(listener.FinishedCount(), 0u);
  ASSERT_TRUE(file->Resume());
  ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 1; }));
  EXPECT_TRUE(listener.finished[0].second);
  EXPECT_EQ(ReadFileBytes(dir.File("p.bin")), data);
}

TEST_F(CurlHttpFileMgrTest, DispatchedDownloadsTakeTheManagersTimeOuts) {
  HttpReply stalled = HttpReply::Text(200, std::string(1000, 't'));
  stalled.stallAfter = 10;
  server.Route("/stall", stalled);
  mgr.SetTimeout(300);
  CCurlHttpFile* file = mgr.AddTaskWithPath(server.Url("/stall"), dir.WFile("stall"), 1);
  mgr.Start();
  ASSERT_TRUE(WaitFor([&] { return listener.FinishedCount() == 1; }));
  EXPECT_FALSE(listener.finished[0].second);
  EXPECT_EQ(file->GetTimeout(), 300u);
  EXPECT_EQ(file->GetLastCode(), CURLE_OPERATION_TIMEDOUT);
}

}  // namespace
