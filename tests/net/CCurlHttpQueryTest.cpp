#include "net/CCurlHttpQuery.h"

#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using qpxtest::HttpReply;
using qpxtest::HttpTestServer;

namespace {

class CurlHttpQueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qpxtest::ClearProxyEnvironment(); }
  HttpTestServer server;
};

// As the image view uses it: address, empty CA path, two time-outs, sync around Perform.
TEST_F(CurlHttpQueryTest, PictureFetchDeliversEveryByte) {
  std::string picture = "\x89PNG\r\n\x1a\n";
  picture += std::string(50000, '\0');
  picture += "IEND";
  HttpReply reply = HttpReply::Text(200, picture);
  reply.chunked = true;
  server.Route("/pic.png", reply);

  CCurlHttpQuery query(server.Url("/pic.png").c_str(), "", 3000, 5000);
  query.SetSync(true);
  bool ok = query.Perform();
  query.SetSync(false);
  ASSERT_TRUE(ok) << qpxtest::Narrow(query.GetErrText());
  EXPECT_EQ(std::string(query.GetResponse(), query.GetResponseSize()), picture);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "GET");
  EXPECT_TRUE(server.Requests()[0].body.empty());
}

TEST_F(CurlHttpQueryTest, ConstructorHonoursCaPathAndTimeOut) {
  HttpTestServer tls(HttpTestServer::Mode::Tls);
  tls.Route("/ok", HttpReply::Text(200, "fine"));
  HttpReply stalled = HttpReply::Text(200, "never");
  stalled.delayMs = 3000;
  tls.Route("/stall", stalled);

  CCurlHttpQuery trusted(tls.Url("/ok").c_str(), tls.CertFile().c_str(), 2000, 5000);
  ASSERT_TRUE(trusted.PerformSync()) << qpxtest::Narrow(trusted.GetErrText());
  EXPECT_STREQ(trusted.GetResponse(), "fine");

  CCurlHttpQuery timed(tls.Url("/stall").c_str(), tls.CertFile().c_str(), 2000, 300);
  EXPECT_FALSE(timed.PerformSync());
  EXPECT_EQ(timed.GetLastCode(), CURLE_OPERATION_TIMEDOUT);
}

// Addresses come from servers: no scheme but http and https is ever fetched, a local file least.
TEST_F(CurlHttpQueryTest, OnlyHttpAndHttpsAddressesAreFetched) {
  qpxtest::TempDir dir;
  const std::string secret = dir.Write("secret.txt", "private");
  const std::string addresses[] = {"file://" + secret, "ftp://127.0.0.1:9/x", "dict://127.0.0.1:9/x"};
  for (const auto& address : addresses) {
    CCurlHttpQuery query(address.c_str(), "", 1000, 2000);
    EXPECT_FALSE(query.PerformSync()) << address;
    EXPECT_EQ(query.GetLastCode(), CURLE_UNSUPPORTED_PROTOCOL) << address;
    EXPECT_EQ(query.GetResponseSize(), 0u) << address;
  }
}

}  // namespace
