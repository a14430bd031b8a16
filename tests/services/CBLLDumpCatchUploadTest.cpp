// The crash report: sent at the next start, once, only with the switch "1" and to https; the
// reply is kept for the message dialog; a report the server took is removed.
#include "services/CBLLDumpCatchUpload.h"

#include "services/CCatchHelperDll.h"
#include "services/ServicesModule.h"
#include "svclib/FakeServices.h"
#include "support/ChildProcess.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using qpxtest::HttpReply;
using qpxtest::HttpTestServer;
using qpxtest::TempDir;

namespace {

// Turns one hex digit into its value. Setting bit 0x20 folds upper case to lower: 'F' is 0x46,
// becomes 0x66, and 'f' - 'a' + 10 gives 15. Other characters aren't checked for.
int Hex(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The server's view of the form.
std::map<std::string, std::string> DecodeForm(const std::string& body) {
  std::map<std::string, std::string> form;
  auto decode = [](const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      // Needs two characters after the percent sign: "%41" has size 3 and passes with 0 + 2 < 3,
      // giving 'A'; in "a%4" the test is 3 < 3, so the percent sign is kept as it is.
      if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
        i += 2;
      } else {
        out += s[i] == '+' ? ' ' : s[i];
      }
    }
    return out;
  };
  size_t start = 0;
  // The bound includes size() so that an empty last pair is still read: "a=1&" goes on at 4, its
  // length, and adds an empty key. An empty body gives one empty key too.
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    std::string pair = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = pair.find('=');
    // The split comes before the decoding, so an encoded & or = inside a value doesn't cut it. A
    // pair without = becomes a key with an empty value, and of two equal keys the later one wins.
    form[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return form;
}

std::vector<std::string> Reports(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that can't be opened gives an empty list, the same as one without reports.
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      // rfind with position 0 can match at the start alone, which makes this a prefix test that
      // skips "." and ".." as well.
      if (std::string(e->d_name).rfind(kCatchReportPrefix, 0) == 0) names.push_back(e->d_name);
    }
    closedir(dir);
  }
  return names;
}

class DumpCatchUploadTest : public ::testing::Test {
 protected:
  // libcurl takes proxies from the environment; one set there could draw the requests away from
  // the local server.
  static void SetUpTestSuite() { qpxtest::ClearProxyEnvironment(); }

  void SetUp() override {
    ServicesModule::Instance().UseRoot(&m_fake);
    m_fake.SetAnswer("GetReportSwitch", L"1");
    m_fake.SetAnswer("GetVersionInfo", L"3.6.7");
    // Holds the characters that carry meaning in a form body, so a missing escape would change the
    // decoded value.
    m_fake.SetAnswer("GetUserId", L"U&1=2 +%");
    m_fake.SetAnswer("GetMachineCode", L"M-中");
    UseUrl(qpxtest::Widen(m_server.Url("/DoLoadLog.php")));
    m_server.Route("/DoLoadLog.php", HttpReply::Text(200, "第一行\nline two"));
    // The server's certificate isn't in the system store, so the upload is given it as its CA
    // file.
    m_upload.SetCaPath(m_server.CertFile());
  }
  // Runs before the members are destroyed, so the module lets go of m_fake's address while it is
  // still valid.
  void TearDown() override { ServicesModule::Instance().ResetForTests(); }

  void UseUrl(const std::wstring& url) {
    ServicesSettings settings;
    settings.crashReportUrl = url;
    ServicesModule::Instance().UseSettings(settings);
  }

  svcfake::FakeServices m_fake;
  HttpTestServer m_server{HttpTestServer::Mode::Tls};
  CBLLDumpCatchUpload m_upload;
};

TEST_F(DumpCatchUploadTest, PostsTheFormOnceAndKeepsTheReplyForTheDialog) {
  // Code 11, flags 1 and address 0x10; the address has to show up below as sixteen digits.
  CatchExceptionRecord record{11, 1, reinterpret_cast<void*>(0x10), 0};
  CatchExceptionPointers pointers{&record, nullptr};
  EXPECT_EQ(m_upload.OnCrash(&pointers, "signal=11\n[backtrace]\nframe & more"), 1);

  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // "exception" sorts before "mcode", "uid" and "vform", so it must open the body.
  EXPECT_EQ(requests[0].body.rfind("exception=", 0), 0u) << "fields in key order";
  auto form = DecodeForm(requests[0].body);
  EXPECT_EQ(form["uid"], "U&1=2 +%");
  EXPECT_EQ(form["vform"], "3.6.7");
  EXPECT_EQ(form["mcode"], "M-中");
  // The dump's text comes first in the field and the formatted record follows it, as the next
  // check shows.
  EXPECT_EQ(form["exception"].rfind("signal=11\n[backtrace]\nframe & more", 0), 0u);
  EXPECT_NE(form["exception"].find(",ExceptionAddress:0x0000000000000010,"), std::string::npos) << form["exception"];

  std::optional<ServiceMessage> message = m_upload.TakeMessage();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->title, L"提示");
  EXPECT_EQ(message->lines, (std::vector<std::wstring>{L"第一行", L"line two"}));
  EXPECT_FALSE(m_upload.TakeMessage()) << "shown once";

  // One report per run.
  EXPECT_EQ(m_upload.OnCrash(&pointers, "again"), 0);
  EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(DumpCatchUploadTest, NothingLeavesUnlessTheSwitchIsExactlyOneAndTheAddressHttps) {
  // The switch is compared as a whole text, not as a number, so "1 " and "01" are refused as well.
  // The last row has the right switch and fails on its plain http address.
  struct Case {
    const wchar_t* reportSwitch;
    bool https;
  } cases[] = {{L"0", true}, {L"", true}, {L"1 ", true}, {L"01", true}, {L"1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(qpxtest::Narrow(c.reportSwitch));
    CBLLDumpCatchUpload upload;
    m_fake.SetAnswer("GetReportSwitch", c.reportSwitch);
    HttpTestServer plain;
    plain.Route("/DoLoadLog.php", HttpReply::Text(200, "ok"));
    UseUrl(qpxtest::Widen(c.https ? m_server.Url("/DoLoadLog.php") : plain.Url("/DoLoadLog.php")));
    // 0 means the report was not taken, and a refused upload leaves no message for the dialog
    // either.
    EXPECT_EQ(upload.OnCrash(nullptr, "dump"), 0);
    EXPECT_FALSE(upload.TakeMessage());
    EXPECT_EQ(plain.Requests().size(), 0u);
  }
  // This server lives through the whole loop, so one check covers the four https rows.
  EXPECT_EQ(m_server.Requests().size(), 0u);
}

TEST_F(DumpCatchUploadTest, WithoutRecordTheDumpGoesAloneAndReplyStopsAtNul) {
  // The length is given because a plain literal would end at the NUL: 4 + 1 + 6 = 11 bytes. The
  // message must still stop after "busy".
  m_server.Route("/DoLoadLog.php", HttpReply::Text(500, std::string("busy\0hidden", 11)));
  EXPECT_EQ(m_upload.OnCrash(nullptr, "only the dump"), 1) << "an HTTP error status is a reply";
  auto form = DecodeForm(m_server.Requests().at(0).body);
  EXPECT_EQ(form["exception"], "only the dump");
  auto message = m_upload.TakeMessage();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->title, L"提示");
  EXPECT_EQ(message->lines, std::vector<std::wstring>{L"busy"});
}

TEST_F(DumpCatchUploadTest, FailureKeepsTheReportAndSaysWhy) {
  // Taken before Stop, so the upload gets an address that was right but no longer answers.
  const std::string url = m_server.Url("/DoLoadLog.php");
  m_server.Stop();
  UseUrl(qpxtest::Widen(url));
  // Unlike a refused switch, a failed transfer leaves a message: the error title and one line with
  // the reason.
  EXPECT_EQ(m_upload.OnCrash(nullptr, "dump"), 0);
  auto message = m_upload.TakeMessage();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->title, L"错误");
  ASSERT_EQ(message->lines.size(), 1u);
  EXPECT_FALSE(message->lines[0].empty());
}

TEST_F(DumpCatchUploadTest, LibraryAnswersWinOverStoredFieldsAndNoLibraryMeansNoReport) {
  m_fake.SetOffersServices(false);
  m_upload.SetInfo("9.9", "stored-user", "stored-code");
  // Without a config object there is no switch: nothing is sent.
  EXPECT_EQ(m_upload.OnCrash(nullptr, "dump"), 0);
  EXPECT_EQ(m_server.Requests().size(), 0u);
  m_fake.SetOffersServices(true);
  // An empty answer is still an answer: it must replace the stored "9.9" and not fall back to it.
  m_fake.SetAnswer("GetVersionInfo", L"");
  // The same object may still send, because the attempt that sent nothing did not use up its one
  // report per run.
  EXPECT_EQ(m_upload.OnCrash(nullptr, "dump"), 1);
  auto form = DecodeForm(m_server.Requests().at(0).body);
  EXPECT_EQ(form["vform"], "") << "the library's answer wins";
  EXPECT_EQ(form["uid"], "U&1=2 +%");
}

TEST(DumpCatchExceptionLineTest, FormatsCodeFlagsAndTheFullAddressAfterOneOx) {
  // Code, flags and count are padded to eight lower-case digits, the address to sixteen upper-case
  // ones. Flags 128 give 0x00000080, and a null address is written out as zeros behind a single
  // 0x.
  struct Case {
    CatchExceptionRecord record;
    const char* expected;
  } cases[] = {
      {{0xC0000005u, 0, reinterpret_cast<void*>(0xABCDEFull), 2},
       "ExceptionCode:0xc0000005,ExceptionFlags:0x00000000,SysName:Linux,"
       "ExceptionAddress:0x0000000000ABCDEF,NumberParameters:0x00000002\n\n\n"},
      {{11, 128, nullptr, 0},
       "ExceptionCode:0x0000000b,ExceptionFlags:0x00000080,SysName:Linux,"
       "ExceptionAddress:0x0000000000000000,NumberParameters:0x00000000\n\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CBLLDumpCatchUpload::FormatExceptionLine(c.record, "Linux"), c.expected);
  }
}

// The whole road: a child really crashes, and the next start sends its report and removes it.
TEST_F(DumpCatchUploadTest, ReportOfACrashedChildIsSentAtTheNextStartAndRemoved) {
  TempDir dir;
  // The crash has to happen in a process of its own, as it ends by a signal.
  qpxtest::ChildEnd end = qpxtest::RunChild({QPX_CATCH_CRASHER, QPX_CATCH_LIBRARY, dir.Path(), "segv"}, 30);
  ASSERT_TRUE(end.signaled);
  ASSERT_EQ(Reports(dir.Path()).size(), 1u);

  CCatchHelperDll loader(qpxtest::Widen(qpxtest::ProgramDir()));
  ASSERT_NE(loader.GetExportInterface(), nullptr);
  ICatchMgr* mgr = loader.GetExportInterface()->GetCatchMgr();
  ASSERT_NE(mgr, nullptr);
  // The folder must be set before an observer registers, since registration is what hands over the
  // reports waiting there.
  ASSERT_TRUE(mgr->SetReportFolder(dir.Path().c_str()));

  // Switch off: kept, nothing sent.
  m_fake.SetAnswer("GetReportSwitch", L"0");
  // Registering plays the program's start. The upload runs inside this call, so the server and the
  // folder can be checked right after it.
  mgr->RegisterObserver(&m_upload);
  EXPECT_EQ(m_server.Requests().size(), 0u);
  ASSERT_EQ(Reports(dir.Path()).size(), 1u);

  m_fake.SetAnswer("GetReportSwitch", L"1");
  // A new object, as the next start would have; it needs its own CA file because none is shared
  // between uploads.
  CBLLDumpCatchUpload nextStart;
  nextStart.SetCaPath(m_server.CertFile());
  mgr->RegisterObserver(&nextStart);
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  auto form = DecodeForm(requests[0].body);
  EXPECT_NE(form["exception"].find("signal=11\n"), std::string::npos);
  EXPECT_NE(form["exception"].find("[backtrace]\n"), std::string::npos);
  EXPECT_NE(form["exception"].find("ExceptionCode:0x0000000b,"), std::string::npos);
  // The child's fault address, written by the child and read back in another process; 0x0b above
  // is signal 11.
  EXPECT_NE(form["exception"].find("ExceptionAddress:0x0000000000000010,"), std::string::npos);
  // The upload reported success, so the manager removed the file that the refused upload had left
  // in place.
  EXPECT_TRUE(Reports(dir.Path()).empty());
  ASSERT_TRUE(nextStart.TakeMessage());
}

TEST(CatchHelperDllTest, MissingLibraryLeavesNoInterface) {
  TempDir empty;
  CCatchHelperDll loader(empty.WPath());
  EXPECT_EQ(loader.GetExportInterface(), nullptr);
  CCatchHelperDll relative(L"bin");
  EXPECT_EQ(relative.GetExportInterface(), nullptr) << "only absolute folders";
  // Freeing succeeds even though nothing was loaded.
  EXPECT_TRUE(loader.FreeModule());
}

}  // namespace
