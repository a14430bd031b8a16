/*
 * Runs the settings-driven services against a temporary data folder and a loopback web server. A
 * test writes a settings file through the fixture, builds the services from it, and then looks at
 * returned texts, at files in the folder or at the requests the server received. Events need a
 * prepared sink and are posted in the background, so tests wait for the poster to become idle
 * before they count requests. Objects made one after another in a test share the folder, which is
 * how kept data is checked.
 */
#include "LocalServices.h"
#include "SvcText.h"

#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using qpxtest::HttpTestServer;
using qpxtest::TempDir;

// Turns "%7B" back into "{" and copies other characters as they are, including "+". The bound asks
// for two characters after the percent sign, so a cut-off "%7" at the end stays literal. The two
// characters must be hexadecimal, as std::stoi throws when it finds no digit.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits a form body such as "a=1&b=%7B" into a=1 and b={. Names are not decoded, a piece without
// "=" is skipped, and of repeated names the last value stays.
std::map<std::string, std::string> FormFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    // The last pair has no "&" after it; taking the body's end makes start one larger than the
    // size below, which ends the loop.
    if (end == std::string::npos) end = body.size();
    std::string pair = body.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq != std::string::npos) fields[pair.substr(0, eq)] = PercentDecode(pair.substr(eq + 1));
    start = end + 1;
  }
  return fields;
}

class LocalServicesTest : public ::testing::Test {
 protected:
  // Proxy variables in the environment could send the requests meant for the loopback server
  // elsewhere.
  void SetUp() override { qpxtest::ClearProxyEnvironment(); }

  // Writes the settings file anew and builds services on it. A second call in the same test
  // replaces the settings but leaves other files in the folder, such as the stored user id.
  std::unique_ptr<svc::LocalServices> Make(const std::string& settings) {
    m_folder = m_dir.Path() + "/";
    m_wideFolder = qpxtest::Widen(m_folder);
    const std::string path = m_dir.Write(svc::kSettingsFileName, settings);
    // The structure carries a bare pointer to the folder text, so the text is kept in a member and
    // outlives this function.
    SvcLibraryInfo info{SVC_API_VERSION, L"QorvapixCvt", m_wideFolder.c_str(), L"3.6.7", L"367"};
    return std::make_unique<svc::LocalServices>(info, path);
  }

  // Brings the sink to the state in which it posts events; without these steps an event is
  // dropped, as the "sink not prepared" case shows.
  static void PrepareSink(IEventSink* sink) {
    sink->SetProductId(L"product-7");
    sink->SetRequestKey(L"request-key");
    sink->Start();
    sink->SetMode(0);
  }

  TempDir m_dir;
  std::string m_folder;
  std::wstring m_wideFolder;
};

TEST_F(LocalServicesTest, ServerValuesComeFromTheSettingsFileAndNothingIsBuiltIn) {
  auto services = Make(
      "[server]\nServerVersion=368\nProductSiteUrl=https://example.test/site\nAdEnabled=1\n"
      "ReportSwitch=1\nForceUpdate=2\njcurl=https://example.test/help\n");
  IServerConfig* config = services->Config();
  EXPECT_STREQ(config->GetServerVersion(), L"368");
  EXPECT_STREQ(config->GetProductSiteUrl(), L"https://example.test/site");
  EXPECT_TRUE(config->IsAdEnabled());
  EXPECT_STREQ(config->GetReportSwitch(), L"1");
  EXPECT_STREQ(config->GetValue(L"ForceUpdate"), L"2");
  EXPECT_STREQ(config->GetValue(L"jcurl"), L"https://example.test/help");
  // A key missing from the file and a null key both give an empty text, not a null pointer.
  EXPECT_STREQ(config->GetValue(L"kfurl"), L"");
  EXPECT_STREQ(config->GetValue(nullptr), L"");

  auto bare = Make("");
  EXPECT_STREQ(bare->Config()->GetServerVersion(), L"");
  EXPECT_STREQ(bare->Config()->GetReportSwitch(), L"");
  EXPECT_FALSE(bare->Config()->IsAdEnabled());
}

TEST_F(LocalServicesTest, PageAddressesJoinBasePathAndEncodedParameters) {
  struct Case {
    const char* base;
    const char* path;
    const char* expected;
  };
  // The separator depends on the path: one ending in "?" gets the parameter directly, one without
  // a query gets "?" first, and one with "x=1" gets "&". A slash at the end of the base is not
  // doubled. An empty base or one that is not http or https gives no address.
  const Case cases[] = {
      {"https://pages.test", "Index/UserLogin/About?",
       "https://pages.test/Index/UserLogin/About?param=%7B%22u_id%22%3A%22%22%7D"},
      {"http://pages.test/", "a/b?", "http://pages.test/a/b?param=%7B%22u_id%22%3A%22%22%7D"},
      {"https://pages.test", "a/b", "https://pages.test/a/b?param=%7B%22u_id%22%3A%22%22%7D"},
      {"https://pages.test", "a/b?x=1", "https://pages.test/a/b?x=1&param=%7B%22u_id%22%3A%22%22%7D"},
      {"", "a/b?", ""},
      {"file:///etc", "a/b?", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(svc::LocalServices::PageUrl(R"({"u_id":""})", c.path, c.base), c.expected) << c.base;

  auto services = Make("");
  EXPECT_STREQ(services->Pages()->BuildPageUrl(L"{}", L"p?", L"https://h.test"),
               L"https://h.test/p?param=%7B%7D");
  EXPECT_STREQ(services->Pages()->BuildPageUrl(L"{}", L"p?", nullptr), L"");
}

TEST_F(LocalServicesTest, SignedAddressCarriesTheSignatureNotTheKey) {
  const std::string key = "Hq2LmWc8ZtRv4NpX6sYb9KdGf3Ju";
  std::string url = svc::LocalServices::SignedPageUrl("{}", "q?", "https://fb.test", key);
  // The signature is taken over the plain parameter text "{}", not over its encoded form "%7B%7D".
  EXPECT_EQ(url, "https://fb.test/q?param=%7B%7D&sign=" + svc::HmacSha256Hex(key, "{}"));
  EXPECT_EQ(url.find(key), std::string::npos);
  // Without a key the result is empty rather than an unsigned address; a missing base has the same
  // effect.
  EXPECT_EQ(svc::LocalServices::SignedPageUrl("{}", "q?", "https://fb.test", ""), "");
  EXPECT_EQ(svc::LocalServices::SignedPageUrl("{}", "q?", "", key), "");
}

TEST_F(LocalServicesTest, CustomerPageOpensOnlyForAWebBase) {
  auto services = Make("");
  std::vector<std::string> opened;
  // Replaces the real opening of a page, so the test collects the addresses and no browser starts.
  services->SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_TRUE(services->Pages()->OpenServicePage(L"Qorvapix", L"pc_button", 0, L"https://cs.test"));
  EXPECT_FALSE(services->Pages()->OpenServicePage(L"Qorvapix", L"pc_menu", 0, L""));
  EXPECT_FALSE(services->Pages()->OpenServicePage(L"Qorvapix", L"pc_menu", 0, L"javascript:x"));
  // The two refused calls must not reach the opener, so one address is collected from three calls.
  ASSERT_EQ(opened.size(), 1u);
  // rfind with position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(opened[0].rfind("https://cs.test/Index/Service/customer?param=", 0), 0u);
  EXPECT_NE(opened[0].find("pc_button"), std::string::npos);
}

TEST_F(LocalServicesTest, ProductInformationFromTheProgramVersionAndAHashedMachineId) {
  auto services = Make("");
  EXPECT_STREQ(services->Product()->GetLocalVersion(), L"367");
  EXPECT_STREQ(services->Product()->GetVersionInfo(), L"3.6.7");

  // The code is the same for equal input, changes when the last character of the machine id does,
  // and does not show the id's digits. An empty machine id gives an empty code, not a hash of
  // nothing.
  const std::string code = svc::LocalServices::MachineCodeOf("0123456789abcdef", "QorvapixCvt");
  EXPECT_EQ(code.size(), 32u);
  EXPECT_EQ(code, svc::LocalServices::MachineCodeOf("0123456789abcdef", "QorvapixCvt"));
  EXPECT_NE(code, svc::LocalServices::MachineCodeOf("0123456789abcdee", "QorvapixCvt"));
  EXPECT_EQ(code.find("0123456789"), std::string::npos);
  EXPECT_EQ(svc::LocalServices::MachineCodeOf("", "QorvapixCvt"), "");
}

TEST_F(LocalServicesTest, UserIdIsMadeOnceAndKeptInTheDataFolder) {
  std::wstring first;
  {
    auto services = Make("");
    first = services->User()->GetUserId();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(services->User()->GetUserId(), first);
  }
  auto again = Make("");
  EXPECT_EQ(again->User()->GetUserId(), first);

  // Content that is not a valid id is replaced by a new one, which is written back with a line
  // end.
  m_dir.Write(svc::kUserIdFileName, "damaged\n");
  auto repaired = Make("");
  std::wstring made = repaired->User()->GetUserId();
  EXPECT_EQ(made.size(), 32u);
  EXPECT_NE(made, first);
  EXPECT_EQ(qpxtest::ReadFileBytes(m_dir.File(svc::kUserIdFileName)), qpxtest::Narrow(made) + "\n");
}

TEST_F(LocalServicesTest, EventsArePostedOnceEachInOrder) {
  HttpTestServer server;
  server.Route("/events", qpxtest::HttpReply::Text(200, "ok"));
  auto services = Make("[server]\nReportSwitch=1\n[library]\nEventsUrl=" + server.Url("/events") + "\n");
  IEventSink* sink = services->Events();
  // The session id is empty until the sink has been prepared.
  EXPECT_STREQ(sink->GetSessionId(), L"");
  PrepareSink(sink);
  const std::wstring session = sink->GetSessionId();
  EXPECT_EQ(session.size(), 32u);

  // The number in the text tells the events apart, so order and loss can be seen; the Chinese text
  // shows that UTF-8 survives the form encoding.
  for (int i = 0; i < 5; ++i)
    sink->SendEvent(L"1", (L"{\"n\":\"" + std::to_wstring(i) + L"\",\"t\":\"不修改\"}").c_str());
  // Posting goes on after SendEvent returns, so the request list is complete only once the poster
  // is idle. ASSERT stops here, since the loop below indexes five requests.
  ASSERT_TRUE(services->Poster().WaitIdle(20000));

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    auto fields = FormFields(requests[i].body);
    // A field missing from the body reads as an empty string through the map, so the comparison
    // fails instead of throwing.
    EXPECT_EQ(fields["data"], "{\"n\":\"" + std::to_string(i) + "\",\"t\":\"不修改\"}");
    EXPECT_EQ(fields["category"], "1");
    EXPECT_EQ(fields["product_id"], "product-7");
    EXPECT_EQ(fields["request_key"], "request-key");
    EXPECT_EQ(fields["session_id"], qpxtest::Narrow(session));
    EXPECT_EQ(fields["uid"], qpxtest::Narrow(services->User()->GetUserId()));
    EXPECT_EQ(fields["version"], "3.6.7");
  }
  EXPECT_EQ(services->Poster().Delivered(), 5u);
}

TEST_F(LocalServicesTest, NothingIsPostedWithoutAddressSwitchOrPreparedSink) {
  HttpTestServer server;
  server.Route("/events", qpxtest::HttpReply::Text(200, "ok"));
  const std::string address = "[library]\nEventsUrl=" + server.Url("/events") + "\n";
  struct Case {
    const char* name;
    std::string settings;
    bool prepare;
  };
  // Each row takes away or spoils one condition for posting: a web address, a switch of exactly
  // "1", or a prepared sink. The quoted " 1" keeps its blank and therefore does not count as on.
  const Case cases[] = {
      {"no address", "[server]\nReportSwitch=1\n", true},
      {"not an http address", "[server]\nReportSwitch=1\n[library]\nEventsUrl=file:///tmp/x\n", true},
      {"switch empty", "[server]\nReportSwitch=\n" + address, true},
      {"switch 0", "[server]\nReportSwitch=0\n" + address, true},
      {"switch with a blank", "[server]\nReportSwitch=\" 1\"\n" + address, true},
      {"switch missing", address, true},
      {"sink not prepared", "[server]\nReportSwitch=1\n" + address, false},
  };
  for (const auto& c : cases) {
    auto services = Make(c.settings);
    if (c.prepare) PrepareSink(services->Events());
    services->Events()->SendEvent(L"1", L"{}");
    EXPECT_TRUE(services->Poster().WaitIdle(20000)) << c.name;
    services.reset();
    // The server and its count are shared by the rows, so a stray post also fails the rows after
    // it.
    EXPECT_EQ(server.RequestCount("/events"), 0u) << c.name;
  }
}

TEST_F(LocalServicesTest, StartIsTakenOnce) {
  auto services = Make("");
  // The zeroed structure holds null texts; the first start accepts them, and the second is refused
  // though nothing differs.
  SvcStartInfo info{};
  EXPECT_TRUE(services->Start(&info));
  EXPECT_FALSE(services->Start(&info));
}

}  // namespace
