#include "net/CCurlHttpFile.h"

#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sys/statvfs.h>
#include <unistd.h>
#include <string>
#include <thread>

using qpxtest::HttpReply;
using qpxtest::HttpRequest;
using qpxtest::HttpTestServer;
using qpxtest::ReadFileBytes;
using qpxtest::FileExists;

namespace {

using qpxtest::WaitFor;

std::string ErrText(CCurlHttpBase& r) { return qpxtest::Narrow(r.GetErrText()); }

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 31 + i / 97) % 26);
  return s;
}

class CurlHttpFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qpxtest::ClearProxyEnvironment(); }

  // A download object for a path of the temporary folder.
  std::unique_ptr<CCurlHttpFile> Download(const std::string& path, const std::string& name,
                                          uint32_t timeoutMs = 5000) {
    return std::make_unique<CCurlHttpFile>(dir.WFile(name), server.Url(path).c_str(), "", 2000,
                                           timeoutMs, false);
  }
  size_t GetCount(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : server.Requests())
      if (r.Path() == path && !r.HasHeader("Range") && r.method == "GET") ++n;
    return n;
  }

  HttpTestServer server;
  qpxtest::TempDir dir;
};

TEST_F(CurlHttpFileTest, DownloadsIntoTheFileThroughAPartFile) {
  const std::string data = Pattern(300000);
  server.Route("/f.bin", HttpReply::Text(200, data));
  auto file = Download("/f.bin", "f.bin");
  ASSERT_TRUE(file->PerformSync()) << ErrText(*file);
  EXPECT_TRUE(file->IsDone());
  EXPECT_EQ(ReadFileBytes(dir.File("f.bin")), data);
  EXPECT_FALSE(FileExists(dir.File("f.bin.part")));
  EXPECT_EQ(file->GetDownloaded(), 300000);
  EXPECT_EQ(file->GetTotal(), 300000);
}

TEST_F(CurlHttpFileTest, ErrorStatusFailsAndSavesNoPage) {
  // The probe sees the error, or only the transfer does (a server that answers them apart).
  for (bool probeSeesIt : {true, false}) {
    std::atomic<int> calls{0};
    server.SetHandler([&](const HttpRequest&) {
      if (!probeSeesIt && calls++ == 0) return HttpReply::Text(200, "0123456789");
      return HttpReply::Text(404, "<html>no such file</html>");
    });
    auto file = Download("/missing.bin", "missing.bin");
    EXPECT_FALSE(file->Perform()) << probeSeesIt;
    EXPECT_NE(ErrText(*file).find("404"), std::string::npos) << ErrText(*file);
    EXPECT_FALSE(FileExists(dir.File("missing.bin"))) << probeSeesIt;
    EXPECT_EQ(ReadFileBytes(dir.File("missing.bin.part")).find("no such file"), std::string::npos);
  }
}

TEST_F(CurlHttpFileTest, RedirectsAreFollowedUpToFive) {
  server.Route("/final.bin", HttpReply::Text(200, "final bytes"));
  server.Route("/r1", HttpReply::Redirect(302, "/final.bin"));
  auto file = Download("/r1", "out.bin");
  ASSERT_TRUE(file->Perform()) << ErrText(*file);
  EXPECT_EQ(ReadFileBytes(dir.File("out.bin")), "final bytes");

  for (int i = 0; i < 7; ++i)
    server.Route("/loop" + std::to_string(i), HttpReply::Redirect(302, "/loop" + std::to_string(i + 1)));
  server.Route("/loop7", HttpReply::Text(200, "too far"));
  auto far = Download("/loop0", "far.bin");
  EXPECT_FALSE(far->Perform());
  EXPECT_NE(ErrText(*far).find(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)), std::string::npos);
  EXPECT_EQ(server.RequestCount("/loop7"), 0u);
}

TEST_F(CurlHttpFileTest, RedirectToAnotherSchemeIsRefused) {
  server.Route("/r", HttpReply::Redirect(302, "file:///etc/hostname"));
  auto file = Download("/r", "r.bin");
  EXPECT_FALSE(file->Perform());
  EXPECT_FALSE(FileExists(dir.File("r.bin")));
}

TEST_F(CurlHttpFileTest, LocalFileAddressIsNeverCopied) {
  const std::string secret = dir.Write("secret.txt", "private");
  CCurlHttpFile file(dir.WFile("copy.txt"), ("file://" + secret).c_str(), "", 1000, 2000, false);
  EXPECT_FALSE(file.Perform());
  EXPECT_FALSE(FileExists(dir.File("copy.txt")));
  EXPECT_EQ(CCurlHttpFile::GetRemoteSize(("file://" + secret).c_str()), 0);
}

TEST_F(CurlHttpFileTest, ResumeContinuesFromThePartFileWithOrWithoutRangeSupport) {
  const std::string data = Pattern(50000);
  for (bool ranges : {true, false}) {
    HttpReply reply = HttpReply::Text(200, data);
    reply.ranges = ranges;
    server.Route("/r.bin", reply);
    server.ClearRequests();
    dir.Write("r.bin.part", data.substr(0, 20000));

    auto file = Download("/r.bin", "r.bin");
    file->SetResume(true);
    ASSERT_TRUE(file->Perform()) << ranges << ": " << ErrText(*file);
    EXPECT_EQ(ReadFileBytes(dir.File("r.bin")), data) << ranges;
    EXPECT_EQ(file->GetDownloaded(), 50000) << ranges;
    EXPECT_FALSE(FileExists(dir.File("r.bin.part")));
    bool askedForRest = false;
    for (const auto& r : server.Requests()) askedForRest |= r.Header("Range") == "bytes=20000-";
    EXPECT_TRUE(askedForRest) << ranges;
    std::filesystem::remove(dir.File("r.bin"));
  }
}

TEST_F(CurlHttpFileTest, ResumeWithACompleteFileTransfersNothing) {
  const std::string data = Pattern(4000);
  server.Route("/c.bin", HttpReply::Text(200, data));
  dir.Write("c.bin", data);
  auto file = Download("/c.bin", "c.bin");
  file->SetResume(true);
  ASSERT_TRUE(file->Perform()) << ErrText(*file);
  EXPECT_FALSE(file->IsDone());
  EXPECT_EQ(GetCount("/c.bin"), 1u);  // the size probe only
  EXPECT_EQ(ReadFileBytes(dir.File("c.bin")), data);
  EXPECT_FALSE(FileExists(dir.File("c.bin.part")));
}

TEST_F(CurlHttpFileTest, PartFileLongerThanTheRemoteFileStartsOver) {
  const std::string data = Pattern(1000);
  server.Route("/s.bin", HttpReply::Text(200, data));
  dir.Write("s.bin.part", Pattern(5000));
  auto file = Download("/s.bin", "s.bin");
  file->SetResume(true);
  ASSERT_TRUE(file->Perform()) << ErrText(*file);
  EXPECT_EQ(ReadFileBytes(dir.File("s.bin")), data);
}

TEST_F(CurlHttpFileTest, EmptyRemoteFileGivesAnEmptyFile) {
  server.Route("/empty", HttpReply::Text(200, ""));
  dir.Write("empty.txt", "old contents");
  auto file = Download("/empty", "empty.txt");
  ASSERT_TRUE(file->Perform()) << ErrText(*file);
  EXPECT_TRUE(FileExists(dir.File("empty.txt")));
  EXPECT_EQ(ReadFileBytes(dir.File("empty.txt")), "");
}

TEST_F(CurlHttpFileTest, ChunkedReplyWithoutLengthGoesToDisk) {
  const std::string data = Pattern(70000);
  HttpReply reply = HttpReply::Text(200, data);
  reply.chunked = true;
  reply.pieceSize = 4096;
  server.Route("/chunked", reply);
  auto file = Download("/chunked", "chunked.bin");
  ASSERT_TRUE(file->Perform()) << ErrText(*file);
  EXPECT_EQ(file->GetTotal(), -1);
  EXPECT_EQ(ReadFileBytes(dir.File("chunked.bin")), data);
  EXPECT_TRUE(file->IsDone());
}

TEST_F(CurlHttpFileTest, FailedRetryLeavesAnEarlierCompleteFile) {
  const std::string data = Pattern(20000);
  server.Route("/keep.bin", HttpReply::Text(200, data));
  auto file = Download("/keep.bin", "keep.bin", 600);
  ASSERT_TRUE(file->Perform()) << ErrText(*file);

  HttpReply broken = HttpReply::Text(200, Pattern(20000));
  broken.stallAfter = 5000;
  server.Route("/keep.bin", broken);
  EXPECT_FALSE(file->Perform());
  EXPECT_EQ(file->GetLastCode(), CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(ReadFileBytes(dir.File("keep.bin")), data);
  EXPECT_EQ(ReadFileBytes(dir.File("keep.bin.part")).size(), 5000u);
}

TEST_F(CurlHttpFileTest, ShortTransferIsNotComplete) {
  // The server promises more than it sends and closes: never renamed into place.
  HttpReply reply = HttpReply::Text(200, Pattern(10000));
  reply.stallAfter = 4000;
  reply.stallMs = 0;
  server.Route("/short", reply);
  auto file = Download("/short", "short.bin");
  EXPECT_FALSE(file->Perform());
  EXPECT_FALSE(FileExists(dir.File("short.bin")));
}

TEST_F(CurlHttpFileTest, ProbeUsesTheObjectsTimeOutAndProxy) {
  HttpReply slow = HttpReply::Text(200, "late");
  slow.delayMs = 3000;
  server.Route("/slow", slow);
  auto file = Download("/slow", "slow.bin", 300);
  EXPECT_FALSE(file->Perform());
  EXPECT_EQ(ErrText(*file).rfind("remote file size can't get", 0), 0u) << ErrText(*file);

  HttpTestServer proxy;
  proxy.SetHandler([](const HttpRequest&) { return HttpReply::Text(200, "proxied"); });
  auto viaProxy = Download("/anything", "p.bin");
  viaProxy->SetProxy(proxy.BaseUrl());
  ASSERT_TRUE(viaProxy->Perform()) << ErrText(*viaProxy);
  EXPECT_EQ(ReadFileBytes(dir.File("p.bin")), "proxied");
  EXPECT_EQ(proxy.Requests().size(), 2u);  // probe and transfer
  EXPECT_EQ(server.Requests().size(), 1u);  // only the slow one
}

TEST_F(CurlHttpFileTest, FreeSpaceMustHoldOnlyTheMissingPart) {
  struct statvfs fs {};
  ASSERT_EQ(statvfs(dir.Path().c_str(), &fs), 0);
  const long long available = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
  // A remote file larger than the free space; the ".part" (sparse) already holds all but a tail.
  const long long total = available + (1LL << 30);
  const std::string tail = "0123456789";
  const long long have = total - static_cast<long long>(tail.size());
  server.SetHandler([&](const HttpRequest& r) {
    HttpReply reply;
    reply.ranges = false;
    reply.contentLength = false;
    if (r.Path() != "/huge") return HttpReply::Text(404, "");
    if (r.Header("Range").empty()) {
      reply.Header("Content-Length", std::to_string(total));  // the probe reads no body
      return reply;
    }
    EXPECT_EQ(r.Header("Range"), "bytes=" + std::to_string(have) + "-");
    reply.status = 206;
    reply.body = tail;
    reply.contentLength = true;
    reply.Header("Content-Range", "bytes " + std::to_string(have) + "-" + std::to_string(total - 1) +
                                      "/" + std::to_string(total));
    return reply;
  });

  auto refused = Download("/huge", "refused.bin");
  EXPECT_FALSE(refused->Perform());
  EXPECT_EQ(ErrText(*refused).rfind("disk not enough space", 0), 0u) << ErrText(*refused);

  const std::string part = dir.File("huge.bin.part");
  dir.Write("huge.bin.part", "");
  if (truncate(part.c_str(), have) != 0) GTEST_SKIP() << "no sparse file that large here";
  auto file = Download("/huge", "huge.bin");
  file->SetResume(true);
  ASSERT_TRUE(file->Perform()) << ErrText(*file);
  EXPECT_EQ(file->GetDownloaded(), total);
  EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(dir.File("huge.bin"))), total);
}

TEST_F(CurlHttpFileTest, DownloadWithoutLocalPathStaysInMemory) {
  server.Route("/mem", HttpReply::Text(200, "in memory"));
  CCurlHttpFile file;
  file.SetUrl(server.Url("/mem"));
  ASSERT_TRUE(file.Perform()) << ErrText(file);
  EXPECT_STREQ(file.GetResponse(), "in memory");
}

TEST_F(CurlHttpFileTest, StopAbortsAndHoldsUntilCleared) {
  HttpReply slow = HttpReply::Text(200, Pattern(100000));
  slow.pieceSize = 1000;
  slow.pieceDelayMs = 20;
  server.Route("/slow.bin", slow);
  auto file = Download("/slow.bin", "slow.bin", 20000);

  bool ok = true;
  std::thread runner([&] { ok = file->PerformSync(); });
  ASSERT_TRUE(WaitFor([&] { return file->GetDownloaded() > 0; }));
  file->Stop();
  runner.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(file->GetLastCode(), CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(ErrText(*file), curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));

  // The stop holds for the next attempt, which sends nothing.
  size_t before = server.Requests().size();
  EXPECT_FALSE(file->Perform());
  EXPECT_EQ(server.Requests().size(), before);

  file->ClearStop();
  server.Route("/slow.bin", HttpReply::Text(200, "quick"));
  ASSERT_TRUE(file->Perform()) << ErrText(*file);
  EXPECT_EQ(ReadFileBytes(dir.File("slow.bin")), "quick");
}

TEST_F(CurlHttpFileTest, StopEndsASizeProbeWaitingOnASlowServer) {
  HttpReply slow = HttpReply::Text(200, "late");
  slow.delayMs = 4000;
  server.Route("/slow-head", slow);
  auto file = Download("/slow-head", "slow-head.bin", 0);  // no time-out of its own

  bool ok = true;
  std::thread runner([&] { ok = file->PerformSync(); });
  ASSERT_TRUE(WaitFor([&] { return server.RequestCount("/slow-head") == 1; }));
  file->Stop();
  runner.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(file->GetLastCode(), CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(ErrText(*file).rfind("remote file size can't get", 0), 0u) << ErrText(*file);
}

TEST_F(CurlHttpFileTest, PauseHoldsTheTransferUntilResumed) {
  const std::string data = Pattern(60000);
  HttpReply slow = HttpReply::Text(200, data);
  slow.pieceSize = 1000;
  slow.pieceDelayMs = 10;
  server.Route("/p.bin", slow);
  auto file = Download("/p.bin", "p.bin", 30000);
  EXPECT_FALSE(file->Pause());  // nothing runs yet

  bool ok = false;
  std::thread runner([&] { ok = file->PerformSync(); });
  ASSERT_TRUE(WaitFor([&] { return file->GetDownloaded() > 0; }));
  ASSERT_TRUE(file->Pause());
  ASSERT_TRUE(WaitFor([&] { return file->IsPaused(); }));
  int64_t held = file->GetDownloaded();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(file->GetDownloaded(), held);
  EXPECT_LT(held, 60000);
  ASSERT_TRUE(file->Resume());
  runner.join();
  EXPECT_TRUE(ok) << ErrText(*file);
  EXPECT_FALSE(file->IsPaused());
  EXPECT_EQ(ReadFileBytes(dir.File("p.bin")), data);
}

// Reports progress and can stop the transfer.
class Receiver : public CCurlHttpFileInterface {
 public:
  int32_t OnFileProgress(CCurlHttpFile* file, int64_t downloaded, int64_t total) override {
    lastDownloaded = downloaded;
    lastTotal = total;
    ++calls;
    return downloaded >= abortAt ? 1 : 0;
  }
  int64_t abortAt = INT64_MAX;
  int64_t lastDownloaded = 0;
  int64_t lastTotal = 0;
  int calls = 0;
};

TEST_F(CurlHttpFileTest, ReceiverSeesProgressAndCanAbort) {
  HttpReply reply = HttpReply::Text(200, Pattern(40000));
  reply.pieceSize = 4000;
  reply.pieceDelayMs = 5;
  server.Route("/g.bin", reply);
  Receiver receiver;
  auto file = Download("/g.bin", "g.bin");
  file->SetProgressReceiver(&receiver);
  ASSERT_TRUE(file->Perform()) << ErrText(*file);
  EXPECT_GT(receiver.calls, 0);
  EXPECT_EQ(receiver.lastTotal, 40000);

  receiver.abortAt = 1;
  EXPECT_FALSE(file->Perform());
  EXPECT_EQ(file->GetLastCode(), CURLE_ABORTED_BY_CALLBACK);
}

TEST(CurlHttpFileNames, ContentDispositionNameIsParsed) {
  const struct {
    const char* headers;
    const char* name;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"a b.txt\"\r\n\r\n", "a b.txt"},
      {"HTTP/1.1 200 OK\r\ncontent-disposition: ATTACHMENT; FILENAME=plain.bin;\r\n", "plain.bin"},
      {"Content-Disposition: attachment; filename=\"semi;colon.zip\"; size=3\r\n", "semi;colon.zip"},
      {"Content-Disposition: attachment; filename=\"q\\\"uote.txt\"\r\n", "q\"uote.txt"},
      {"Content-Disposition: attachment; filename*=UTF-8''%E4%B8%AD%20x.txt\r\n", "\xE4\xB8\xAD x.txt"},
      {"Content-Disposition: attachment; filename=\"fallback.txt\"; filename*=utf-8''real.txt\r\n", "real.txt"},
      {"Content-Disposition: attachment; filename*=iso-8859-1''caf%E9.txt\r\n", "caf\xC3\xA9.txt"},
      {"Content-Type: text/plain\r\n", ""},
      {"Content-Disposition: inline\r\n", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CCurlHttpFile::ParseContentDispositionName(c.headers), c.name) << c.headers;
}

TEST(CurlHttpFileNames, RemoteNamesAreReducedToABareName) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;  // nullptr: refused
  } cases[] = {
      {L"report.pdf", L"report.pdf"},
      {L"../../etc/passwd", L"passwd"},
      {L"..\\..\\evil.exe", L"evil.exe"},
      {L"/abs/path/name.txt", L"name.txt"},
      {L"..", nullptr},
      {L".", nullptr},
      {L"", nullptr},
      {L"dir/", nullptr},
      {L"x/..", nullptr},
  };
  for (const auto& c : cases) {
    std::wstring name = c.in;
    EXPECT_EQ(CCurlHttpFile::ReduceToFileName(name), c.out != nullptr) << qpxtest::Narrow(c.in);
    if (c.out) {
      EXPECT_EQ(name, c.out) << qpxtest::Narrow(c.in);
    }
  }
}

TEST_F(CurlHttpFileTest, TargetNameFromTheServerCannotLeaveTheFolder) {
  HttpReply reply = HttpReply::Text(200, "payload");
  reply.Header("Content-Disposition", "attachment; filename=\"../../escape me.txt\"");
  server.Route("/get", reply);
  HttpReply dots = HttpReply::Text(200, "payload");
  dots.Header("Content-Disposition", "attachment; filename=\"..\"");
  server.Route("/files/fallback.bin", dots);

  const std::wstring folder = dir.WFile("sub/deeper");
  CCurlHttpFile file;
  ASSERT_TRUE(file.SetTarget(server.Url("/get"), folder)) << ErrText(file);
  EXPECT_EQ(file.GetLocalPath(), folder + L"/escape me.txt");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("sub/deeper")));
  file.SetUrl(server.Url("/get"));
  ASSERT_TRUE(file.Perform()) << ErrText(file);
  EXPECT_EQ(ReadFileBytes(dir.File("sub/deeper/escape me.txt")), "payload");

  // A refused name falls back to the address's last component.
  ASSERT_TRUE(file.SetTarget(server.Url("/files/fallback.bin"), folder)) << ErrText(file);
  EXPECT_EQ(file.GetLocalPath(), folder + L"/fallback.bin");
}

TEST_F(CurlHttpFileTest, NameFromTheAddressIsDecodedAndAnEmptyFolderIsTheCurrentOne) {
  server.Route("/files/report%20final.pdf", HttpReply::Text(200, "pdf"));
  const std::string url = server.Url("/files/report final.pdf");
  std::wstring name;
  ASSERT_TRUE(CCurlHttpFile::GetRemoteFileName(url.c_str(), name));
  EXPECT_EQ(name, L"report final.pdf");
  EXPECT_EQ(CCurlHttpFile::BuildLocalPath(url.c_str(), L""),
            std::filesystem::current_path().wstring() + L"/report final.pdf");
}

TEST_F(CurlHttpFileTest, RemoteSizeProbe) {
  server.Route("/sized", HttpReply::Text(200, Pattern(1234)));
  HttpReply chunked = HttpReply::Text(200, "abc");
  chunked.chunked = true;
  server.Route("/unsized", chunked);
  EXPECT_EQ(CCurlHttpFile::GetRemoteSize(server.Url("/sized").c_str()), 1234);
  EXPECT_EQ(CCurlHttpFile::GetRemoteSize(server.Url("/unsized").c_str()), -1);
  EXPECT_EQ(CCurlHttpFile::GetRemoteSize(server.Url("/missing").c_str()), 0);
  EXPECT_EQ(CCurlHttpFile::GetRemoteSize(""), 0);
}

}  // namespace
