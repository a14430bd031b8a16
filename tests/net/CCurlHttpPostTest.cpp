#include "net/CCurlHttpPost.h"

#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using qpxtest::HttpReply;
using qpxtest::HttpTestServer;

namespace {

std::string ErrText(CCurlHttpBase& r) { return qpxtest::Narrow(r.GetErrText()); }

class CurlHttpPostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qpxtest::ClearProxyEnvironment(); }
  HttpTestServer server;
};

TEST_F(CurlHttpPostTest, FormBodyGoesOutExactlyAsAFormPost) {
  server.Route("/DoLoadLog.php", HttpReply::Text(200, "received"));
  const std::string fields = "exception=a%20b%26c&mcode=M1&uid=%E4%B8%AD&vform=1.0";
  CCurlHttpPost post(server.Url("/DoLoadLog.php").c_str(), "", 2000, 5000);
  post.SetPostFields(fields);
  ASSERT_TRUE(post.PerformSync()) << ErrText(post);
  EXPECT_STREQ(post.GetResponse(), "received");

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, fields);
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(fields.size()));
  EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
}

TEST_F(CurlHttpPostTest, BodyWithNulByteIsSentWhole) {
  server.Route("/p", HttpReply::Text(200, "ok"));
  const std::string fields("a=1\0b=2", 7);
  CCurlHttpPost post(server.Url("/p").c_str(), "", 2000, 5000);
  post.SetPostFields(fields);
  ASSERT_TRUE(post.Perform()) << ErrText(post);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].body, fields);
}

TEST_F(CurlHttpPostTest, ReusedObjectSendsEachBodyOnce) {
  server.Route("/p", HttpReply::Text(200, "ok"));
  CCurlHttpPost post(server.Url("/p").c_str(), "", 2000, 5000);
  for (const char* fields : {"first=1&x=longer", "second=2"}) {
    post.SetPostFields(fields);
    ASSERT_TRUE(post.Perform()) << ErrText(post);
  }
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "first=1&x=longer");
  EXPECT_EQ(requests[1].body, "second=2");
}

TEST_F(CurlHttpPostTest, ErrorStatusReturnsTheServersReply) {
  server.Route("/p", HttpReply::Text(500, "upload refused"));
  CCurlHttpPost post(server.Url("/p").c_str(), "", 2000, 5000);
  post.SetPostFields("x=1");
  ASSERT_TRUE(post.Perform()) << ErrText(post);
  EXPECT_STREQ(post.GetResponse(), "upload refused");
}

TEST_F(CurlHttpPostTest, ConstructorHonoursItsCaPath) {
  HttpTestServer tls(HttpTestServer::Mode::Tls);
  tls.Route("/p", HttpReply::Text(200, "over tls"));
  CCurlHttpPost post(tls.Url("/p").c_str(), tls.CertFile().c_str(), 2000, 5000);
  EXPECT_EQ(post.GetCaPath(), tls.CertFile());
  post.SetPostFields("k=v");
  ASSERT_TRUE(post.Perform()) << ErrText(post);
  EXPECT_STREQ(post.GetResponse(), "over tls");
  ASSERT_EQ(tls.Requests().size(), 1u);
  EXPECT_EQ(tls.Requests()[0].body, "k=v");
}

}  // namespace
