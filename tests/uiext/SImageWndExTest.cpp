/*
 * Drives the image control against a local HTTP server and temporary files, then checks what its
 * holder keeps, what the host window is told and which pixels come out. Tests build a small
 * layout, mostly through Make, let WaitIdle sit out the background load and pump the posted
 * messages, and then read the holder, g_loaded or a painted surface. That order matters: the
 * notification reaches RecordingProc while messages are pumped, so an earlier check would find the
 * record empty. The record is global, so SetUp and the loops that count it clear it first.
 */
#include "uiext/SImageWndEx.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "UiTestApp.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"
#include "uiext/ControlFactories.h"
#include "win/message.h"
#include "win/window.h"

using namespace SOUI;
using qpxtest::HttpReply;
using qpxtest::HttpTestServer;

namespace {

// Encodes in memory, so a test can serve or write a picture of known size and one flat colour and
// later check it by a few pixels. The buffer writes into bytes, which therefore has to outlive it.
// The conversion to std::string goes by length, so zero bytes inside the PNG survive.
std::string PngBytes(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::vector<LPARAM> g_loaded;  // lParams of the UM_IMAGE_LOADED the test window received

// Plays the part of the program's host window: it stores the lParam, which the tests compare with
// the control's SWND, and does not hand the message on. A test that wants the control to see the
// message has to send it itself.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == UM_IMAGE_LOADED) {
    EXPECT_EQ(wParam, 0u);
    g_loaded.push_back(lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeHostWindow() {
  // The function-local static registers the window class once per process, since a second
  // registration under the same name would fail. The window itself is made afresh on each call.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"ImageViewTestHost";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  // Created without WS_VISIBLE, because it serves as a target for posted messages and not for
  // display.
  return CreateWindowExW(0, L"ImageViewTestHost", L"host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

class SImageWndExTest : public uiexttest::UiFixture {
 protected:
  // A proxy set in the environment could divert requests meant for the local server, and the
  // request counts below would then be wrong.
  static void SetUpTestSuite() { qpxtest::ClearProxyEnvironment(); }
  void SetUp() override {
    UiFixture::SetUp();
    RegisterControlFactories(App());
    g_loaded.clear();
    m_host.hwnd = MakeHostWindow();
  }
  // The base goes first, so the host handle is still valid while the base takes down what it
  // built.
  void TearDown() override {
    UiFixture::TearDown();
    DestroyWindow(m_host.hwnd);
  }

  // The root is 100 by 100 and the control a square at 0,0, so with the default size pixels from
  // 60 on belong to the root. attrs is pasted into the tag as it stands and must bring its own
  // quotes. A url in it starts a load during Build, so callers wait before they look at the
  // result.
  SImageWndEx* Make(const std::string& attrs, int size = 60) {
    m_xml = "<root><imgex name=\"img\" pos=\"0,0\" size=\"" + std::to_string(size) + "," + std::to_string(size) + "\" " +
            attrs + "/></root>";
    Build(m_xml.c_str(), 100, 100);
    return Find<SImageWndEx>(L"img");
  }
  // Waits for the loader to go idle, then delivers what it posted.
  static bool WaitIdle(SImageWndEx* img, int ms = 10000) {
    // The deadline uses the monotonic clock and turns a hung load into a failed test instead of a
    // blocked one. On false the messages have not been pumped, so callers assert the result before
    // going on.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (img->IsLoading()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One pump is enough because the tests rely on the notification being queued by the time
    // IsLoading turns false.
    WinPumpMessages();
    return true;
  }
  static SStringW W(const std::string& text) { return SStringW(qpxtest::Widen(text).c_str()); }

  std::string m_xml;
  // Googletest makes a new fixture for each test, so routes and request counts start empty. Tests
  // that loop over cases call ClearRequests themselves.
  HttpTestServer m_server;
};

TEST_F(SImageWndExTest, PictureOverHttpReachesTheHolderAndTheHostIsTold) {
  m_server.Route("/head.png", HttpReply::Text(200, PngBytes(30, 20, Qt::red)));
  SImageWndEx* img = Make("url=\"" + m_server.Url("/head.png") + "\"");
  ASSERT_TRUE(WaitIdle(img));
  SAutoRefPtr<IBitmap> picture = img->GetHolder()->GetBitmap();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Size(), CSize(30, 20));
  EXPECT_TRUE(img->GetHolder()->HasAll(CASyncBitmap::kLoaded));
  ASSERT_EQ(g_loaded.size(), 1u);
  // The lParam carries the control's own handle, so a host with several such controls can tell
  // which one has finished.
  EXPECT_EQ(g_loaded[0], static_cast<LPARAM>(img->GetSwnd()));
  EXPECT_EQ(img->GetUrl(), W(m_server.Url("/head.png")));
  // The host hands the message on; the control repaints, whatever the lParam says.
  EXPECT_EQ(img->SSendMessage(UM_IMAGE_LOADED, 0, 12345), 0);
  // The picture is drawn over the control.
  SAutoRefPtr<IRenderTarget> rt = Paint(100, 100);
  const auto* px = static_cast<const uint32_t*>(rt->GetBitmap()->GetPixelBits());
  // Pixels lie row by row, so the index is y * 100 + x, and the mask drops the alpha byte. Point
  // 30,30 is the middle of the 60-pixel control and must be red; point 80,80 lies outside it and
  // keeps the root's white.
  EXPECT_EQ(px[30 * 100 + 30] & 0x00FFFFFF, 0x00FF0000u);
  EXPECT_EQ(px[80 * 100 + 80] & 0x00FFFFFF, 0x00FFFFFFu);
}

TEST_F(SImageWndExTest, FileAddressesAreReadFromDiskOnlyWithTheExactLowerCasePrefix) {
  qpxtest::TempDir dir;
  const std::string path = dir.Write("pic/a.png", PngBytes(12, 8, Qt::blue));
  struct Case {
    std::string address;
    bool loads;
  } cases[] = {
      {"file://" + path, true},  // file:///tmp/...: the third slash is the root
      {"FILE://" + path, false},  // recognised as a file address, but the prefix stays in the path
      {"file://" + path + ".missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    g_loaded.clear();
    // Two attempts are allowed, so the missing file also shows that trying again brings neither a
    // picture nor a notification.
    SImageWndEx* img = Make("url_retries=\"2\"");
    img->SetUrl(W(c.address));
    ASSERT_TRUE(WaitIdle(img));
    EXPECT_EQ(img->GetHolder()->GetBitmap() != nullptr, c.loads);
    // A failed read tells the host nothing at all. It cannot count on a message for each address
    // it sets.
    EXPECT_EQ(g_loaded.size(), c.loads ? 1u : 0u);
    EXPECT_EQ(m_server.Requests().size(), 0u) << "no network for file addresses";
  }
}

TEST_F(SImageWndExTest, FilePathOfAddressRemovesEveryExactPrefix) {
  bool isFile = false;
  EXPECT_EQ(CLoadFile::FilePathOfAddress(L"file:///home/u/a.png", &isFile), L"/home/u/a.png");
  EXPECT_TRUE(isFile);
  EXPECT_EQ(CLoadFile::FilePathOfAddress(L"File:///home/file:///a.png", &isFile), L"/File:///home/a.png");
  EXPECT_TRUE(isFile);
  // isFile still holds true from the call before, so the false checked below shows that the flag
  // is written for other addresses too.
  EXPECT_EQ(CLoadFile::FilePathOfAddress(L"http://x/a.png", &isFile), L"");
  EXPECT_FALSE(isFile);
}

TEST_F(SImageWndExTest, EachAttemptTriesTheClientTwiceAndNoAttemptsMeansNoRequest) {
  HttpReply stall = HttpReply::Text(200, "never");
  stall.stallAfter = 0;
  // The stall of 2000 ms is far longer than the receive timeout of 150 ms set below, so each try
  // ends in a timeout.
  stall.stallMs = 2000;
  m_server.Route("/slow.png", stall);
  for (int retries : {0, 2}) {
    SCOPED_TRACE(retries);
    m_server.ClearRequests();
    g_loaded.clear();
    SImageWndEx* img = Make("url_torecv=\"150\" url_retries=\"" + std::to_string(retries) + "\" url=\"" +
                            m_server.Url("/slow.png") + "\"");
    ASSERT_TRUE(WaitIdle(img));
    // One attempt makes two requests: url_retries 2 gives 4 and 0 gives none. With 0 the task
    // still has to end, or WaitIdle would have failed.
    EXPECT_EQ(m_server.RequestCount("/slow.png"), static_cast<size_t>(retries * 2));
    EXPECT_TRUE(g_loaded.empty());
    EXPECT_EQ(img->GetHolder()->GetBitmap(), nullptr);
  }
}

TEST_F(SImageWndExTest, UndecodableBodyIsASuccessWithoutAPicture) {
  m_server.Route("/junk", HttpReply::Text(200, "not a picture"));
  SImageWndEx* img = Make("url=\"" + m_server.Url("/junk") + "\"");
  ASSERT_TRUE(WaitIdle(img));
  // The transfer itself worked, so a body that cannot be decoded is not fetched again, and the
  // host is told as after any success. The message alone therefore does not promise a picture.
  EXPECT_EQ(m_server.RequestCount("/junk"), 1u);
  EXPECT_EQ(g_loaded.size(), 1u);
}

TEST_F(SImageWndExTest, ChangeLoadKeepsTheSameAddressFromLoadingAgain) {
  m_server.Route("/a.png", HttpReply::Text(200, PngBytes(4, 4, Qt::green)));
  struct Case {
    const char* changeLoad;
    size_t requests;  // after the layout's load, the same address again and a scale change
  } cases[] = {{"1", 1}, {"0", 3}, {"7", 1}, {"0x1", 3}};  // decimal: "0x1" reads as 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changeLoad);
    m_server.ClearRequests();
    SImageWndEx* img = Make(std::string("url_changeLoad=\"") + c.changeLoad + "\" url=\"" + m_server.Url("/a.png") + "\"");
    ASSERT_TRUE(WaitIdle(img));
    // Setting the address it already has and changing the scale are two more chances to load. The
    // values 1 and 7 suppress both and leave the one request of the layout; a value read as 0 lets
    // both through, which makes 3.
    img->SetUrl(img->GetUrl());
    // Each step is waited for, so its request has been counted before the next step begins.
    ASSERT_TRUE(WaitIdle(img));
    img->SSendMessage(UM_SETSCALE, 150);
    ASSERT_TRUE(WaitIdle(img));
    EXPECT_EQ(m_server.RequestCount("/a.png"), c.requests);
  }
}

TEST_F(SImageWndExTest, EmptyAddressDropsThePicture) {
  m_server.Route("/a.png", HttpReply::Text(200, PngBytes(4, 4, Qt::green)));
  SImageWndEx* img = Make("url=\"" + m_server.Url("/a.png") + "\"");
  ASSERT_TRUE(WaitIdle(img));
  ASSERT_NE(img->GetHolder()->GetBitmap(), nullptr);
  // The checks follow without a wait: the old picture has to be gone when SetUrl returns, not when
  // some later task ends.
  img->SetUrl(L"");
  EXPECT_EQ(img->GetHolder()->GetBitmap(), nullptr);
  EXPECT_FALSE(img->GetHolder()->HasBitmap());
  ASSERT_TRUE(WaitIdle(img, 2000)) << "a disabled holder's task ends at once";
}

TEST_F(SImageWndExTest, CircleShapeCutsThePictureWithTransparentCorners) {
  m_server.Route("/wide.png", HttpReply::Text(200, PngBytes(100, 50, Qt::red)));
  SImageWndEx* img = Make("shape=\"circle\" url=\"" + m_server.Url("/wide.png") + "\"");
  ASSERT_TRUE(WaitIdle(img));
  // The pixels are read from the holder and not from a painted surface, so this shows that the
  // shape is cut into the stored picture itself.
  SAutoRefPtr<IBitmap> picture = img->GetHolder()->GetBitmap();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->Size(), CSize(100, 50));
  const auto* px = static_cast<const uint32_t*>(picture->GetPixelBits());
  // A pixel is 32-bit ARGB, so shifting by 24 leaves the alpha byte; 100 is the width of a row.
  auto alpha = [&](int x, int y) { return px[y * 100 + x] >> 24; };
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 49}, {99, 49}, {5, 5}}) EXPECT_EQ(alpha(x, y), 0u) << x << "," << y;
  EXPECT_EQ(alpha(50, 25), 255u);
  // The opaque part is an ellipse over the full 100 by 50, not a 50-pixel circle in its middle,
  // which would begin at x = 25. With the centre at 50,25, point 5,25 gives 0.81 and is inside,
  // while 5,5 gives 0.81 + 0.64 = 1.45 and is cut away.
  EXPECT_EQ(alpha(5, 25), 255u);
}

// The caption's avatar: a downloaded picture cut into a circle over a grey caption.
TEST_F(SImageWndExTest, RendersACircleAvatar) {
  // A gradient makes scaling and cutting visible in the saved image. Its green runs from 90 to 169
  // while the caption's is 0x3F, or 63, so no photo pixel can be mistaken for the background.
  QImage photo(120, 80, QImage::Format_ARGB32);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) photo.setPixel(x, y, qRgb(40 + x, 90 + y, 200 - x));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "PNG");
  m_server.Route("/avatar.png", HttpReply::Text(200, bytes.toStdString()));
  for (int scale : {100, 150}) {
    SCOPED_TRACE(scale);
    // The layout is written in pixels that are already scaled: the side of 30 becomes 45 at 150
    // percent, and the surface height of 40 becomes 60.
    const int side = 30 * scale / 100;
    m_xml = "<root colorBkgnd=\"#3A3F4B\"><imgex name=\"img\" pos=\"10,5\" size=\"" + std::to_string(side) + "," +
            std::to_string(side) + "\" shape=\"circle\" wndShapeChange=\"1\" filter=\"high\" url=\"" +
            m_server.Url("/avatar.png") + "\"/></root>";
    Build(m_xml.c_str(), 120, 40 * scale / 100);
    SImageWndEx* img = Find<SImageWndEx>(L"img");
    ASSERT_TRUE(WaitIdle(img));
    SAutoRefPtr<IRenderTarget> rt = Paint(120, 40 * scale / 100);
    IBitmap* bmp = rt->GetBitmap();
    const auto* px = static_cast<const uint32_t*>(bmp->GetPixelBits());
    // Point 10,5 is the top left corner of the control's square, which the circle does not reach.
    EXPECT_EQ(px[5 * 120 + 10], 0xFF3A3F4Bu) << "the corner shows the caption";
    EXPECT_NE(px[(5 + side / 2) * 120 + 10 + side / 2], 0xFF3A3F4Bu) << "the centre shows the picture";
    // QImage wraps these pixels without copying them, so shot may be used only while rt is alive.
    // The fourfold enlargement has its own memory and makes the edge of the circle easy to judge
    // by eye.
    QImage shot(static_cast<const uchar*>(bmp->GetPixelBits()), bmp->Width(), bmp->Height(),
                QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(shot.scaled(shot.width() * 4, shot.height() * 4).save(
        QString::fromStdString("imgex-circle-" + std::to_string(scale) + ".png")));
    // The tree is destroyed inside the loop, so the control for this scale is gone before the next
    // Build.
    m_root->SSendMessage(WM_DESTROY);
    m_root = nullptr;
  }
}

TEST_F(SImageWndExTest, FilterAndShapeTakeOnlyTheirExactNames) {
  SImageWndEx* img = Make("");
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
    bool accepted;
  } cases[] = {
      {L"filter", L"high", true}, {L"filter", L"High", false}, {L"filter", L"none", true}, {L"filter", L"best", false},
      {L"shape", L"circle", true}, {L"shape", L"Circle", false}, {L"shape", L"none", true}, {L"SHAPE", L"circle", true},
  };
  // Values are compared exactly, attribute names without regard to case: SHAPE=circle is taken,
  // shape=Circle is refused.
  for (const Case& c : cases) {
    EXPECT_EQ(SUCCEEDED(img->SetAttribute(c.name, c.value, FALSE)), c.accepted) << c.name << "=" << c.value;
  }
}

TEST_F(SImageWndExTest, KeepRatioFitsTheSkinCentred) {
  // A skin that fits keeps its size and is centred: 40 by 20 in 80 by 80 starts at 20,30. A larger
  // one shrinks by the tighter side: 40 by 20 in 30 by 30 becomes 30 by 15, and the top offset of
  // 7.5 is cut to 7. In the last case the offset is added to the client's own origin, so the top
  // is 10 + 10 = 20.
  struct Case {
    CRect client;
    CSize skin;
    CRect expected;
  } cases[] = {
      {CRect(0, 0, 80, 80), CSize(40, 20), CRect(20, 30, 60, 50)},
      {CRect(0, 0, 30, 30), CSize(40, 20), CRect(0, 7, 30, 22)},
      {CRect(0, 0, 30, 100), CSize(20, 40), CRect(5, 30, 25, 70)},
      {CRect(0, 0, 30, 30), CSize(20, 60), CRect(10, 0, 20, 30)},
      {CRect(10, 10, 40, 40), CSize(60, 20), CRect(10, 20, 40, 30)},
  };
  for (const Case& c : cases) EXPECT_EQ(SImageWndEx::KeepRatioRect(c.client, c.skin), c.expected);
}

TEST_F(SImageWndExTest, KeepSkinRatioPaintsTheSkinInItsProportions) {
  SImageWndEx* img = Make("keepSkinRatio=\"1\"", 80);
  SAutoRefPtr<IBitmap> bits;
  App()->GetRenderFactory()->CreateBitmap(&bits);
  std::vector<uint32_t> blue(40 * 20, 0xFF0000FFu);
  bits->Init(40, 20, blue.data());
  SAutoRefPtr<SSkinImgList> skin;
  // Attach takes over the reference that new returns, so the skin is not counted twice.
  skin.Attach(new SSkinImgList);
  skin->SetImage(bits);
  img->SetSkin(skin);
  SAutoRefPtr<IRenderTarget> rt = Paint(100, 100);
  const auto* px = static_cast<const uint32_t*>(rt->GetBitmap()->GetPixelBits());
  auto at = [&](int x, int y) { return px[y * 100 + x] & 0x00FFFFFF; };
  // The 40 by 20 skin in the 80-pixel square covers 20,30 to 60,50. The first two points lie just
  // inside opposite corners; the other two lie above it and to its left, where the root must show
  // through.
  EXPECT_EQ(at(21, 31), 0x0000FFu);
  EXPECT_EQ(at(58, 48), 0x0000FFu);
  EXPECT_EQ(at(21, 25), 0xFFFFFFu);
  EXPECT_EQ(at(10, 40), 0xFFFFFFu);
  img->SSendMessage(WM_DESTROY);
}

TEST_F(SImageWndExTest, TileThreeDrawsTheSkinButNeverThePicture) {
  m_server.Route("/a.png", HttpReply::Text(200, PngBytes(10, 10, Qt::red)));
  SImageWndEx* img = Make("tile=\"3\" url=\"" + m_server.Url("/a.png") + "\"");
  ASSERT_TRUE(WaitIdle(img));
  // Without this check the white pixel below could simply mean that no picture had arrived.
  ASSERT_NE(img->GetHolder()->GetBitmap(), nullptr);
  SAutoRefPtr<IRenderTarget> rt = Paint(100, 100);
  const auto* px = static_cast<const uint32_t*>(rt->GetBitmap()->GetPixelBits());
  EXPECT_EQ(px[30 * 100 + 30] & 0x00FFFFFF, 0x00FFFFFFu);
}

TEST_F(SImageWndExTest, DestroyingDuringAStalledRequestReturnsPromptly) {
  HttpReply stall = HttpReply::Text(200, "late");
  // The reply is held back for 8 seconds and the client would wait 10, so destruction within 2
  // seconds is possible only if it breaks off the running request.
  stall.delayMs = 8000;
  m_server.Route("/stall.png", stall);
  SImageWndEx* img = Make("url_toconn=\"10000\" url_torecv=\"10000\" url=\"" + m_server.Url("/stall.png") + "\"");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits until the server has seen the request, so that the destruction hits the task in the
  // middle of its work and not before it started.
  while (m_server.RequestCount("/stall.png") == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(m_server.RequestCount("/stall.png"), 1u);
  // The test's own reference keeps the holder alive. A count of 1 at the end then means that the
  // control and the loader have both released theirs.
  std::shared_ptr<CASyncBitmap> holder = img->GetHolder();
  const auto start = std::chrono::steady_clock::now();
  m_root->SSendMessage(WM_DESTROY);
  m_root = nullptr;
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  EXPECT_EQ(m_server.RequestCount("/stall.png"), 1u) << "a stopped task tries nothing more";
  // Pumping gives a message posted during the stop the chance to arrive, so the empty record is a
  // real result.
  WinPumpMessages();
  EXPECT_TRUE(g_loaded.empty());
  EXPECT_EQ(holder.use_count(), 1) << "the stopped task let go of the holder";
}

}  // namespace
