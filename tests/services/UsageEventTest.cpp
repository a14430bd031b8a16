/*
 * Checks the usage events that the program sends through the services library: their category,
 * their exact JSON text and when they are held back. Each test calls an event function and reads
 * the fake's record of SendEvent, whose first argument is the category and whose second is the
 * JSON. The report switch is asked first, so the fixture answers it with 1 and one test varies it.
 * Keys come out in alphabetical order, which is why whole texts can be compared.
 */
#include "services/UsageEvent.h"

#include "conversion/CImgTaskResult.h"
#include "conversion/ImgParam.h"
#include "services/ServicesModule.h"
#include "support/TempDir.h"
#include "svclib/FakeServices.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

class UsageEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServicesModule::Instance().UseRoot(&m_fake);
    m_fake.SetAnswer("GetReportSwitch", L"1");
  }
  void TearDown() override { ServicesModule::Instance().ResetForTests(); }

  std::vector<svcfake::Call> SentEvents() const { return m_fake.CallsOf("Events.SendEvent"); }

  // Common settings with the format in capitals, so that each expected text also shows the
  // lower-casing.
  static ImgParam JpgSettings() {
    ImgParam settings;
    settings.format = L"JPG";
    settings.dpi = 300;
    settings.quality = 90;
    settings.resolution = 100;
    return settings;
  }

  svcfake::FakeServices m_fake;
  qpxtest::TempDir m_dir;
};

TEST_F(UsageEventTest, ConversionEventHasTheExactRecord) {
  CImgTaskResult result;
  // The files are really written because the event reads their sizes from disk: 2048 / 1024 gives
  // 2.00KB and 1536 / 1024 gives 1.50KB.
  result.path = qpxtest::Widen(m_dir.Write("in/IMG_0001.HEIC", std::string(2048, 'h')));
  result.outputPath = qpxtest::Widen(m_dir.Write("out/IMG_0001.jpg", std::string(1536, 'j')));
  // Status 2 is reported as result 1; the two numberings differ.
  result.status = 2;
  SendConversionEvent(result, JpgSettings());

  const std::vector<svcfake::Call> expected = {
      {"Events.SendEvent",
       {L"1",
        L"{\"button\":\"\",\"ext_data\":{\"export_picture_parameter\":{\"format\":\"jpg\","
        L"\"size\":\"1.50KB\"},\"function_module\":\"picture_transfer\","
        L"\"import_picture_parameter\":{\"format\":\"heic\",\"size\":\"2.00KB\"},"
        L"\"result\":\"1\",\"transfer_picture_parameter\":{\"dpi\":\"300dpi\","
        L"\"format\":\"jpg\",\"quality\":\"90%\",\"ratio\":\"100%\"}},\"type\":\"process\","
        L"\"window\":\"\"}"}}};
  EXPECT_EQ(SentEvents(), expected);
}

TEST_F(UsageEventTest, PageLoadFailureCarriesTheAddressInBase64) {
  // The base64 text encodes the address as UTF-8: the two Chinese characters take three bytes
  // each, so 19 + 6 + 4 = 29 bytes become 40 characters with one padding sign.
  ReportWebPageLoadFail(L"https://pages.test/关于?x=1");
  const std::vector<svcfake::Call> expected = {
      {"Events.SendEvent",
       {L"3",
        L"{\"button\":\"\",\"ext_data\":{\"describe\":\"load_web_page_fail\","
        L"\"url\":\"aHR0cHM6Ly9wYWdlcy50ZXN0L+WFs+S6jj94PTE=\"},\"type\":\"process\","
        L"\"window\":\"\"}"}}};
  EXPECT_EQ(SentEvents(), expected);
}

TEST_F(UsageEventTest, OnlyAReportSwitchOfExactlyOneSendsAnyEvent) {
  struct Case {
    const wchar_t* value;  // null: no answer set
    bool sends;
  };
  // The comparison is exact: a leading blank is enough to turn reporting off, and so is a missing
  // answer.
  const Case cases[] = {{L"1", true}, {L"", false}, {L"0", false}, {L" 1", false}, {nullptr, false}};
  for (const auto& c : cases) {
    // A new fake for each case starts with an empty record, so the count covers the four calls
    // below and nothing from earlier cases.
    svcfake::FakeServices fake;
    ServicesModule::Instance().UseRoot(&fake);
    if (c.value) fake.SetAnswer("GetReportSwitch", c.value);
    EXPECT_EQ(IsUsageReportOn(), c.sends);
    CImgTaskResult result;
    result.status = 2;
    SendConversionEvent(result, JpgSettings());
    ReportWebPageLoadFail(L"https://p.test");
    SendInvitationEvent(UsageEventContext());
    ForwardPageEvent(LR"({"log_type":"2","log_content":{"a":"b"}})", false);
    EXPECT_EQ(fake.CallsOf("Events.SendEvent").size(), c.sends ? 4u : 0u)
        << (c.value ? qpxtest::Narrow(c.value) : "missing");
  }
}

TEST_F(UsageEventTest, NoServicesLibraryMeansNoEventAndNoCrash) {
  ServicesModule::Instance().UseRoot(nullptr);
  EXPECT_FALSE(IsUsageReportOn());
  ReportWebPageLoadFail(L"https://p.test");
  ForwardPageEvent(LR"({"log_type":"2"})", true);
  // The second shape of absence: the library is there but hands out no services. This has to be
  // handled apart from a null root.
  m_fake.SetOffersServices(false);
  ServicesModule::Instance().UseRoot(&m_fake);
  EXPECT_FALSE(IsUsageReportOn());
}

TEST_F(UsageEventTest, FileParameterFormatAndSize) {
  struct Case {
    std::string file;  // below the temporary folder; created with size bytes unless empty
    // The value -1 marks a file that is not created at all, while 0 creates an empty one.
    size_t size;
    const wchar_t* format;
    const wchar_t* sizeText;
  };
  // The format comes from the name alone, so a missing file still has one, with size 0.00B. A dot
  // in a folder name or at the end of the name gives no format. 1024 KB + 512 KB = 1536 KB, shown
  // as 1.50MB.
  const Case cases[] = {
      {"IMG_0001.HEIC", 0, L"heic", L"0.00B"},
      {"a.b/photo", 10, L"", L"10.00B"},
      {"name.", 1024 * 1024 + 512 * 1024, L"", L"1.50MB"},
      {"missing.png", static_cast<size_t>(-1), L"png", L"0.00B"},
  };
  for (const auto& c : cases) {
    std::string path = m_dir.File(c.file);
    if (c.size != static_cast<size_t>(-1)) path = m_dir.Write(c.file, std::string(c.size, 'x'));
    CqJsonCpp parameter = BuildFileParameter(qpxtest::Widen(path));
    EXPECT_EQ(parameter.StringAt(L"format"), c.format) << c.file;
    EXPECT_EQ(parameter.StringAt(L"size"), c.sizeText) << c.file;
  }
  EXPECT_EQ(GetFileSize64(L""), 0);
  m_dir.Write("folder.d/inner", "x");
  // A folder has no file size, even when its name looks like a file with an extension.
  EXPECT_EQ(GetFileSize64(qpxtest::Widen(m_dir.File("folder.d"))), 0);
}

TEST_F(UsageEventTest, TransferParameterKeepsTheSourceDensityAsNotChanged) {
  ImgParam settings = JpgSettings();
  // A density of -1 stands for keeping the source's own, and is sent as a fixed text instead of a
  // number with dpi.
  settings.dpi = -1;
  settings.format = L"WEBP";
  EXPECT_EQ(BuildTransferParameter(settings).ToJsonWide(),
            L"{\"dpi\":\"不修改\",\"format\":\"webp\",\"quality\":\"90%\",\"ratio\":\"100%\"}");
}

// The user's locale must not change the texts: a Turkish one lowers "I" to a dotless "ı".
TEST_F(UsageEventTest, LowerCasingIgnoresTheUsersLocale) {
  // Copied into a string because the next setlocale call may overwrite the buffer behind the
  // returned pointer.
  std::string previous = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale installed";
  ImgParam settings = JpgSettings();
  settings.format = L"GIF";
  std::wstring transfer = BuildTransferParameter(settings).ToJsonWide();
  std::wstring file = BuildFileParameter(L"/pics/IMG.TIFF").ToJsonWide();
  // The locale belongs to the whole process, so it is put back as soon as both texts are built.
  // GIF and TIFF were chosen for their capital I.
  setlocale(LC_ALL, previous.c_str());
  EXPECT_NE(transfer.find(L"\"format\":\"gif\""), std::wstring::npos) << qpxtest::Narrow(transfer);
  EXPECT_NE(file.find(L"\"format\":\"tiff\""), std::wstring::npos) << qpxtest::Narrow(file);
}

TEST_F(UsageEventTest, InvitationReadsTheContextsModule) {
  UsageEventContextMap context{{L"function_module", L"picture_transfer"}};
  SendInvitationEvent(context);
  UsageEventContextMap empty;
  SendInvitationEvent(empty);
  // Reading a missing key adds it to the map with an empty value, so the context passed in is
  // changed by sending.
  EXPECT_EQ(empty.count(L"function_module"), 1u);
  auto sent = SentEvents();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args[1],
            L"{\"button\":\"\",\"ext_data\":{\"event_type\":\"invitation\","
            L"\"function_module\":\"picture_transfer\"},\"type\":\"process\",\"window\":\"MainWnd\"}");
  EXPECT_EQ(sent[1].args[1],
            L"{\"button\":\"\",\"ext_data\":{\"event_type\":\"invitation\","
            L"\"function_module\":\"\"},\"type\":\"process\",\"window\":\"MainWnd\"}");
}

TEST_F(UsageEventTest, ContextStartsWithItsDefaults) {
  InitUsageEventContext();
  UsageEventContextMap& context = UsageEventContext();
  EXPECT_EQ(GetMapWStr(context, L"trigger_position"), L"title");
  // The context is shared by the whole process. The old value is kept and written back so that
  // other tests find it unchanged.
  const std::wstring before = GetMapWStr(context, L"function_module");
  SetMapWStr(context, L"function_module", L"picture_transfer");
  // Asks for the context again to show that a change made through the reference is seen by later
  // callers.
  EXPECT_EQ(GetMapWStr(UsageEventContext(), L"function_module"), L"picture_transfer");
  SetMapWStr(context, L"function_module", before);
}

TEST_F(UsageEventTest, PageEventsAreForwardedWithTheirCategory) {
  struct Case {
    const wchar_t* page;
    bool fill;
    const wchar_t* category;  // null: dropped
    const wchar_t* json;
  };
  // With fill set, window becomes MainWnd when it is missing or empty, and another value is kept.
  // A numeric type 7 is sent as the text 7, and a missing type as an empty category. Missing
  // content is sent as null. A type that is an array, a page that is no object or no JSON, and
  // content that cannot take the window field drop the event.
  const Case cases[] = {
      {LR"({"log_type":"5","log_content":{"b":"1","a":"中"}})", false, L"5", L"{\"a\":\"中\",\"b\":\"1\"}"},
      {LR"({"log_type":"5","log_content":{"b":"1"}})", true, L"5", LR"({"b":"1","window":"MainWnd"})"},
      {LR"({"log_type":"5","log_content":{"window":""}})", true, L"5", LR"({"window":"MainWnd"})"},
      {LR"({"log_type":"5","log_content":{"window":"Other"}})", true, L"5", LR"({"window":"Other"})"},
      {LR"({"log_type":7})", false, L"7", L"null"},
      {LR"({"log_content":{"k":1}})", false, L"", LR"({"k":1})"},
      {LR"({"log_type":["x"],"log_content":{}})", false, nullptr, nullptr},
      {LR"({"log_type":"1","log_content":[1]})", true, nullptr, nullptr},
      {LR"({"log_type":"1","log_content":"text"})", true, nullptr, nullptr},
      {LR"([1,2])", false, nullptr, nullptr},
      {L"not json", false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // The fixture's fake serves all cases, so the record is emptied before each one.
    m_fake.ClearCalls();
    ForwardPageEvent(c.page, c.fill);
    auto sent = SentEvents();
    if (!c.category) {
      EXPECT_TRUE(sent.empty()) << qpxtest::Narrow(c.page);
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << qpxtest::Narrow(c.page);
    EXPECT_EQ(sent[0].args[0], c.category) << qpxtest::Narrow(c.page);
    EXPECT_EQ(sent[0].args[1], c.json) << qpxtest::Narrow(c.page);
  }
}

}  // namespace
