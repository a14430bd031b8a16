#include "net/CCurlHttpBase.h"

#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using qpxtest::HttpReply;
using qpxtest::HttpTestServer;

namespace {

std::string ErrText(CCurlHttpBase& r) {
  const wchar_t* t = r.GetErrText();
  return qpxtest::Narrow(t ? t : L"");
}

std::string LibraryText(CURLcode code) { return curl_easy_strerror(code); }

class CurlHttpBaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qpxtest::ClearProxyEnvironment(); }
  HttpTestServer server;
};

TEST_F(CurlHttpBaseTest, GetReturnsWholeBodyAndSendsDefaultHeaders) {
  std::string body(200000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  server.Route("/data", HttpReply::Text(200, body));

  CCurlHttpBase request(server.Url("/data").c_str(), "", 2000, 5000, false);
  ASSERT_TRUE(request.PerformSync()) << ErrText(request);
  EXPECT_TRUE(request.IsDone());
  EXPECT_EQ(std::string(request.GetResponse(), request.GetResponseSize()), body);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].Header("Connection"), "keep-alive");
  EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
}

TEST_F(CurlHttpBaseTest, AnyStatusIsACompletedRequestWithTheServersBody) {
  const struct {
    int status;
    const char* body;
  } cases[] = {{404, "missing page"}, {500, "server broke"}, {302, "moved, not followed"}};
  for (const auto& c : cases) {
    HttpReply reply = HttpReply::Text(c.status, c.body);
    if (c.status == 302) reply.Header("Location", "/elsewhere");
    server.Route("/s", reply);
    CCurlHttpBase request(server.Url("/s").c_str(), "", 2000, 5000, false);
    ASSERT_TRUE(request.Perform()) << c.status << ": " << ErrText(request);
    EXPECT_EQ(std::string(request.GetResponse()), c.body) << c.status;
  }
  EXPECT_EQ(server.RequestCount("/elsewhere"), 0u);
}

TEST_F(CurlHttpBaseTest, OverrideAddressIsTheOneRequested) {
  server.Route("/real", HttpReply::Text(200, "real"));
  server.Route("/ignored", HttpReply::Text(200, "ignored"));
  CCurlHttpBase request(server.Url("/ignored").c_str(), "", 2000, 5000, false);
  request.SetOverrideUrl(server.Url("/real"));
  EXPECT_EQ(request.GetRequestUrl(), server.Url("/real"));
  ASSERT_TRUE(request.Perform()) << ErrText(request);
  EXPECT_STREQ(request.GetResponse(), "real");
  EXPECT_EQ(server.RequestCount("/ignored"), 0u);
}

TEST_F(CurlHttpBaseTest, HeaderAddedBeforeFirstRequestReplacesTheDefaultPair) {
  server.Route("/h", HttpReply::Text(200, "ok"));
  CCurlHttpBase request(server.Url("/h").c_str(), "", 2000, 5000, false);
  ASSERT_TRUE(request.AddHeader("X-Probe: 1"));
  ASSERT_TRUE(request.Perform()) << ErrText(request);
  ASSERT_TRUE(request.Perform()) << ErrText(request);  // the list is kept for later requests
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.Header("X-Probe"), "1");
    EXPECT_NE(r.Header("Cache-Control"), "no-cache");
  }
}

TEST_F(CurlHttpBaseTest, InitOnAUsedObjectStartsOverWithoutItsHeaders) {
  server.Route("/i", HttpReply::Text(200, "again"));
  CCurlHttpBase request(server.Url("/i").c_str(), "", 2000, 5000, false);
  request.AddHeader("X-Old: 1");
  ASSERT_TRUE(request.Perform()) << ErrText(request);
  request.Init();
  EXPECT_EQ(request.GetTimeout(), 0u);
  ASSERT_TRUE(request.Perform()) << ErrText(request);
  EXPECT_STREQ(request.GetResponse(), "again");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_FALSE(server.Requests()[1].HasHeader("X-Old"));
  EXPECT_EQ(server.Requests()[1].Header("Cache-Control"), "no-cache");
}

TEST_F(CurlHttpBaseTest, StalledServerEndsInTimeOutKeepingWhatArrived) {
  HttpReply reply = HttpReply::Text(200, std::string(1000, 'x'));
  reply.stallAfter = 100;
  server.Route("/stall", reply);
  CCurlHttpBase request(server.Url("/stall").c_str(), "", 2000, 400, false);
  EXPECT_FALSE(request.Perform());
  EXPECT_EQ(request.GetLastCode(), CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(ErrText(request), LibraryText(CURLE_OPERATION_TIMEDOUT));
  EXPECT_FALSE(request.IsDone());
  EXPECT_EQ(request.GetResponseSize(), 100u);
}

TEST_F(CurlHttpBaseTest, AbortFlagEndsAStalledRequestLongBeforeItsTimeOuts) {
  struct Case {
    const char* what;
    HttpReply reply;
  };
  HttpReply silent = HttpReply::Text(200, "late");
  silent.delayMs = 8000;  // nothing arrives, not even the status line
  HttpReply halfway = HttpReply::Text(200, std::string(1000, 'x'));
  halfway.stallAfter = 100;
  const Case cases[] = {{"no answer yet", silent}, {"stalled body", halfway}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Route("/stall", c.reply);
    std::atomic<bool> abort{false};
    CCurlHttpBase request(server.Url("/stall").c_str(), "", 10000, 10000, false);
    request.SetAbortFlag(&abort);
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      abort.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(request.PerformSync());
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_EQ(request.GetLastCode(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_LT(took, std::chrono::milliseconds(3000));
  }
}

TEST_F(CurlHttpBaseTest, AbortFlagLeftClearChangesNothing) {
  server.Route("/data", HttpReply::Text(200, "picture"));
  std::atomic<bool> abort{false};
  CCurlHttpBase request(server.Url("/data").c_str(), "", 2000, 5000, false);
  request.SetAbortFlag(&abort);
  ASSERT_TRUE(request.PerformSync()) << ErrText(request);
  EXPECT_EQ(std::string(request.GetResponse(), request.GetResponseSize()), "picture");
}

// A step that leaves its own text: the library's text follows it after a line break.
class TextSettingRequest : public CCurlHttpBase {
 public:
  using CCurlHttpBase::CCurlHttpBase;

 protected:
  bool AfterPerform(CURLcode code) override {
    SetErrorText(L"step text");
    return CCurlHttpBase::AfterPerform(code);
  }
};

TEST_F(CurlHttpBaseTest, FailedTransferAppendsLibraryTextToTheStepsText) {
  HttpReply reply = HttpReply::Text(200, "never");
  reply.delayMs = 3000;
  server.Route("/slow", reply);
  TextSettingRequest request(server.Url("/slow").c_str(), "", 2000, 300, false);
  EXPECT_FALSE(request.Perform());
  EXPECT_EQ(ErrText(request), "step text\r\n" + LibraryText(CURLE_OPERATION_TIMEDOUT));
}

TEST_F(CurlHttpBaseTest, ReusedObjectCarriesNoTimeOutOrProxyOfItsLastRequest) {
  HttpReply slow = HttpReply::Text(200, "late");
  slow.delayMs = 700;
  server.Route("/late", slow);
  // A second server that answers as a proxy would: it sees the absolute address.
  HttpTestServer proxy;
  proxy.SetHandler([](const qpxtest::HttpRequest&) { return HttpReply::Text(200, "via proxy"); });

  CCurlHttpBase request(server.Url("/late").c_str(), "", 2000, 200, false);
  EXPECT_FALSE(request.Perform());
  EXPECT_EQ(request.GetLastCode(), CURLE_OPERATION_TIMEDOUT);

  request.SetTimeout(0);
  request.SetProxy(proxy.BaseUrl());
  ASSERT_TRUE(request.Perform()) << ErrText(request);
  EXPECT_STREQ(request.GetResponse(), "via proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].target, server.Url("/late"));

  request.SetProxy("");
  ASSERT_TRUE(request.Perform()) << ErrText(request);
  EXPECT_STREQ(request.GetResponse(), "late");
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST_F(CurlHttpBaseTest, PerformOnAPerformingObjectFailsAndLeavesTheRunningRequestAlone) {
  HttpReply slow = HttpReply::Text(200, std::string(3000, 'b'));
  slow.pieceSize = 300;
  slow.pieceDelayMs = 60;
  server.Route("/slow", slow);
  CCurlHttpBase request(server.Url("/slow").c_str(), "", 2000, 10000, false);

  bool first = false;
  std::thread runner([&] { first = request.PerformSync(); });
  while (server.RequestCount("/slow") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(request.IsBusy());
  EXPECT_FALSE(request.Perform());
  EXPECT_NE(ErrText(request).find("CCurlHttpBase::Perform"), std::string::npos);
  runner.join();

  EXPECT_TRUE(first);
  EXPECT_EQ(request.GetResponseSize(), 3000u);
  EXPECT_FALSE(request.IsBusy());
  EXPECT_EQ(server.RequestCount("/slow"), 1u);
}

TEST_F(CurlHttpBaseTest, SelfSignedServerIsRefusedWithTheSystemStore) {
  HttpTestServer tls(HttpTestServer::Mode::Tls);
  tls.Route("/x", HttpReply::Text(200, "secret"));
  CCurlHttpBase request(tls.Url("/x").c_str(), "", 2000, 5000, false);
  EXPECT_FALSE(request.Perform());
  EXPECT_EQ(request.GetLastCode(), CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_EQ(ErrText(request), LibraryText(CURLE_PEER_FAILED_VERIFICATION));
  EXPECT_EQ(request.GetResponseSize(), 0u);
}

TEST_F(CurlHttpBaseTest, TrustedCertificateForAnotherHostIsRefused) {
  HttpTestServer tls(HttpTestServer::Mode::Tls, "DNS:other.invalid");
  tls.Route("/x", HttpReply::Text(200, "wrong host"));
  CCurlHttpBase request(tls.Url("/x").c_str(), tls.CertFile().c_str(), 2000, 5000, false);
  EXPECT_FALSE(request.Perform());
  EXPECT_EQ(request.GetLastCode(), CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_TRUE(tls.Requests().empty());
}

TEST_F(CurlHttpBaseTest, CaPathIsHonouredAndNotCarriedToTheNextRequest) {
  HttpTestServer tls(HttpTestServer::Mode::Tls);
  tls.Route("/x", HttpReply::Text(200, "trusted"));
  CCurlHttpBase request(tls.Url("/x").c_str(), tls.CertFile().c_str(), 2000, 5000, false);
  ASSERT_TRUE(request.Perform()) << ErrText(request);
  EXPECT_STREQ(request.GetResponse(), "trusted");

  request.SetCaPath("");
  EXPECT_FALSE(request.Perform());
  EXPECT_EQ(request.GetLastCode(), CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(CurlHttpBaseTest, VerboseTraceShowsHeadersButNoBodies) {
  server.Route("/t", HttpReply::Text(200, "response-secret-body"));
  CCurlHttpBase request(server.Url("/t").c_str(), "", 2000, 5000, true);
  ASSERT_TRUE(request.AddHeader("X-Trace: yes"));
  testing::internal::CaptureStderr();
  bool ok = request.Perform();
  std::string trace = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok) << ErrText(request);
  EXPECT_NE(trace.find("X-Trace: yes"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Type:"), std::string::npos);
  EXPECT_EQ(trace.find("response-secret-body"), std::string::npos) << trace;

  request.SetDebug(false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(request.Perform());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CurlHttpDebugTrace, HeaderAndTextBlocksPrintExactlyTheirBytes) {
  const char block[] = {'H', 'o', 's', 't', ':', ' ', 'a', 'X', 'Y', 'Z'};  // not terminated
  std::wstring line = CCurlHttpBase::DebugTraceLine(CURLINFO_HEADER_OUT, block, 7);
  EXPECT_NE(line.find(L" Type:2,Host: a"), std::wstring::npos) << qpxtest::Narrow(line);
  EXPECT_EQ(line.substr(line.size() - 7), L"Host: a");
}

TEST(CurlHttpDebugTrace, BodyBlocksNeverAppear) {
  const std::string body = "password=hunter2";
  for (curl_infotype type : {CURLINFO_DATA_IN, CURLINFO_DATA_OUT, CURLINFO_SSL_DATA_IN,
                             CURLINFO_SSL_DATA_OUT}) {
    std::wstring line = CCurlHttpBase::DebugTraceLine(type, body.data(), body.size());
    EXPECT_EQ(line.find(L"hunter2"), std::wstring::npos) << type;
    EXPECT_NE(line.find(L"<16 bytes>"), std::wstring::npos) << qpxtest::Narrow(line);
  }
}

TEST(CurlHttpDebugTrace, ServerTextIsNotAFormat) {
  const std::string text = "%s%s%n%d";
  std::wstring line = CCurlHttpBase::DebugTraceLine(CURLINFO_HEADER_IN, text.data(), text.size());
  EXPECT_EQ(line.substr(line.size() - text.size()), L"%s%s%n%d");
}

}  // namespace
