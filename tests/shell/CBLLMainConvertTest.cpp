// The conversion half of the business controller, on the program's real main window.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "ConvertWindowFixture.h"
#include "conversion/ImgFormat.h"
#include "foundation/Charset.h"
#include "shell/OutputFolderCheck.h"
#include "shell/SDlgSuccess.h"
#include "support/TempDir.h"
#include "tkm/ImgConvertApi.h"

namespace {

using namespace SOUI;
using shelltest::ConvertWindowFixture;
using shelltest::PumpUntil;
namespace fs = std::filesystem;

// The real check, with its dialogs answered "cancel" and counted.
class AnsweringCheck : public IFolderCheckSystem {
 public:
  // Everything but the candidates and the question goes to the real file system, so the tests meet
  // real folders.
  IFolderCheckSystem& real = RealFolderCheckSystem();
  bool CreateOneFolder(const SStringW& f) override { return real.CreateOneFolder(f); }
  void RemoveEmptyFolder(const SStringW& f) override { real.RemoveEmptyFolder(f); }
  bool FolderExists(const SStringW& f) override { return real.FolderExists(f); }
  bool ProbeWrite(const SStringW& f) override { return real.ProbeWrite(f); }
  uint64_t FreeBytes(const SStringW& f) override { return real.FreeBytes(f); }
  bool IsMountPoint(const SStringW& f) override { return real.IsMountPoint(f); }
  bool ReadOnly(const SStringW& f) override { return real.ReadOnly(f); }
  // No other folder is offered by default. Tests that need the question asked override this.
  std::vector<SStringW> CandidateFolders() override { return {}; }
  int Ask(const FolderCheckDialog&) override {
    ++asked;
    return 2;
  }
  int asked = 0;
};

// A picture whose left half is red and right half blue, so a turned output shows.
std::string SplitPpm(int w, int h) {
  // P6 is the binary form of the format: a text header, then three bytes per pixel.
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ppm.reserve(ppm.size() + static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool left = x < w / 2;
      // The left half is (220, g, 30) and the right (20, g, 210). Green rises from 40 at the top
      // to at most 89, as y * 50 / h stays below 50.
      ppm += {char(left ? 220 : 20), char(40 + (y * 50) / h), char(left ? 30 : 210)};
    }
  return ppm;
}

// Runs whole conversions with the real engine on pictures made for the test. Output goes to a
// folder at half size, folder questions are declined and counted, and opening a folder only writes
// a line to a log.
class ConvertBatchTest : public ConvertWindowFixture {
 protected:
  void SetUp() override {
    ConvertWindowFixture::SetUp();
    const std::string bin = qpxtest::ProgramDir();
    // The engine's work folder and error log lie in m_work, away from the sources and outputs in
    // m_dir, so a test may count the files of the output folder.
    ASSERT_TRUE(OnInitMagick(bin.c_str(), m_work.Path().c_str(), m_work.File("Errorlog.txt").c_str()));
    // Opening a folder goes through xdg-open: a recording stand-in comes first on the path.
    m_work.Write("bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + m_work.File("opened.log") + "'\n");
    ::chmod(m_work.File("bin/xdg-open").c_str(), 0755);
    // Kept for TearDown, because the environment belongs to the process and the changed path would
    // reach later tests.
    if (const char* path = std::getenv("PATH")) m_savedPath = path;
    setenv("PATH", (m_work.File("bin") + ":" + m_savedPath).c_str(), 1);
    // The controller keeps a plain pointer. A test that puts its own local check here must set
    // this one back before the local goes out of scope.
    m_controller->system.folderCheck = &m_check;
    ImgParam& p = *Bll()->GetParam();
    p.outputMode = kOutputToFolder;
    p.outputDir = qpxtest::Widen(m_dir.File("out")).c_str();
    p.productSubfolder = false;
    // Half of each side, so a 300 x 200 source must come out as 150 x 100.
    p.resolution = 50;
    p.quality = 90;
    p.threadCount = 4;
  }
  void TearDown() override {
    setenv("PATH", m_savedPath.c_str(), 1);
    ConvertWindowFixture::TearDown();
  }
  // A source written by the engine from a split picture.
  std::string Make(const std::string& name, const char* format, int w, int h) {
    // The seed lies beside the photos folder, not in it, so a scan of that folder cannot pick it
    // up.
    const std::string seed = m_dir.Write("seed_" + name + ".ppm", SplitPpm(w, h));
    const std::string path = m_dir.File("photos/" + name);
    // An empty file is put in place first, so the photos folder exists when the engine saves over
    // it.
    m_dir.Write("photos/" + name, "");
    IImgConvert* engine = CrceateImgConvert();
    EXPECT_TRUE(engine->LoadImage(seed.c_str()));
    EXPECT_TRUE(engine->SetOutputFormat(format));
    EXPECT_TRUE(engine->SaveImage(path.c_str())) << engine->GetLastErrorText();
    // The engine object is given back through the library's own release call, the partner of the
    // one that made it.
    ReleaseImgConvert(engine);
    fs::remove(seed);
    return path;
  }
  void SetFormat(const wchar_t* name) {
    ImgParam& p = *Bll()->GetParam();
    p.format = name;
    // The name and the id are two fields of the same setting and must change together. The index
    // is used as it comes, so the name has to be one of the listed formats.
    p.formatId = GetOutputFormatList()[IndexOfOutputFormat(name)].id;
  }
  bool Converting() { return Bll()->HasAll(CBLLMain::kBatchRun) || Bll()->HasAll(CBLLMain::kSingleRun); }
  // Starts a batch and runs the event loop until it is over; false means it took longer than 240
  // seconds. The same toggle stops a running batch, so call this only when none runs. Both the run
  // flags and the worker pools are watched, since a test may go on to start another batch or look
  // at the files.
  bool RunBatch() {
    Bll()->ToggleConversion();
    return PumpUntil([this] { return !Converting() && !Bll()->List().HasWorkers(ImageListController::Pool::Either); }, std::chrono::seconds(240));
  }
  // The real success dialog, its button pressed once it shows.
  void PressSuccessButton() {
    m_controller->system.successDialog = [this] {
      ++m_successDialogs;
      // Read before the dialog opens, to catch the progress the user sees behind it.
      m_progressBehind = Ctrl(L"pgrs_convert_all_num")->GetWindowText().ToStdString() + L" " +
                         Ctrl(L"tx_convert_all_file")->GetWindowText().ToStdString();
      SDlgSuccess dialog;
      // The timer fires inside the loop of DoModal, which blocks until the dialog ends, so the
      // captured dialog is still alive and has its controls.
      QTimer::singleShot(50, [&dialog] {
        if (SWindow* ok = dialog.FindChildByName(L"btn_ok")) ok->FireCommand();
      });
      return static_cast<int>(dialog.DoModal(Bll()->MainHwnd()));
    };
  }
  static void ExpectImage(const std::string& path, const char* format, int w, int h) {
    SCOPED_TRACE(path);
    QImageReader reader(QString::fromStdString(path));
    EXPECT_EQ(reader.format().toStdString(), format);
    QImage image = reader.read();
    // A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.width(), w);
    EXPECT_EQ(image.height(), h);
    // Upright: red on the left, blue on the right.
    const QColor left = image.pixelColor(w / 8, h / 2), right = image.pixelColor(w - w / 8, h / 2);
    // Both samples lie in the middle row, an eighth of the width from each edge, far from the
    // border where JPEG mixes the colours. At width 150 they are at x = 18 and x = 132, with the
    // border at 75. A mirrored or upside-down picture swaps them.
    EXPECT_GT(left.red(), 150);
    EXPECT_LT(left.blue(), 100);
    EXPECT_GT(right.blue(), 150);
    EXPECT_LT(right.red(), 100);
  }

  qpxtest::TempDir m_dir, m_work;
  AnsweringCheck m_check;
  std::string m_savedPath;
  int m_successDialogs = 0;
  std::wstring m_progressBehind;  // the overall progress when the success dialog opened
};

TEST_F(ConvertBatchTest, PhotosBecomeJpgAndPngAtHalfSizeWithoutOverwritingAnything) {
  const std::string png = Make("c.png", "PNG", 300, 200);
  const std::string jpg = Make("b.jpg", "JPG", 640, 480);
  const std::string big = Make("big.png", "PNG", 4032, 3024);
  // The engine writes no HEIC; libheif's encoder makes the 12 MP phone photo.
  const std::string heic = m_dir.File("photos/a.heic");
  ASSERT_EQ(std::system(("heif-enc -q 85 -o '" + heic + "' '" + big + "' >/dev/null 2>&1").c_str()), 0)
      << "heif-enc (libheif-examples) is installed by the install script";
  fs::remove(big);
  // The name b.jpg is already taken in the output folder, so the converted file must become
  // b(1).jpg and these bytes must survive.
  m_dir.Write("out/b.jpg", "older");

  List({qpxtest::Widen(heic), qpxtest::Widen(jpg), qpxtest::Widen(png)});
  PressSuccessButton();
  SetFormat(L"JPG");
  ASSERT_TRUE(RunBatch());
  // The 4032 x 3024 photo halves to 2016 x 1512; a quarter turn on the way would exchange the two
  // numbers.
  ExpectImage(m_dir.File("out/a.jpg"), "jpeg", 2016, 1512);
  ExpectImage(m_dir.File("out/b(1).jpg"), "jpeg", 320, 240);
  ExpectImage(m_dir.File("out/c.jpg"), "jpeg", 150, 100);
  EXPECT_EQ(qpxtest::ReadFileBytes(m_dir.File("out/b.jpg")), "older");
  EXPECT_EQ(m_successDialogs, 1);
  EXPECT_EQ(m_progressBehind, L"100% 3/3");
  EXPECT_EQ(Bll()->RunDone(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Bll()->List().GetListAdapter()->GetAt(i)->state.load(), CIImage::kConverted);
  // The space at the end is part of the control's name.
  EXPECT_EQ(Ctrl(L"btn_batch_start ")->GetWindowText(), SStringW(L"开始转换"));

  // The same rows go through again although they are marked converted. No b.png exists yet, so
  // this time the name gets no number.
  SetFormat(L"PNG");
  ASSERT_TRUE(RunBatch());
  ExpectImage(m_dir.File("out/a.png"), "png", 2016, 1512);
  ExpectImage(m_dir.File("out/b.png"), "png", 320, 240);
  ExpectImage(m_dir.File("out/c.png"), "png", 150, 100);
  EXPECT_EQ(m_successDialogs, 2);
  // Each press of the dialog's button opened the output folder.
  const std::string opened = qpxtest::ReadFileBytes(m_work.File("opened.log"));
  EXPECT_EQ(opened, m_dir.File("out") + "\n" + m_dir.File("out") + "\n");
  EXPECT_EQ(m_check.asked, 0);
}

// Linux names are bytes: a name that is not UTF-8 is found by the folder scan, read and
// written under the same bytes.
TEST_F(ConvertBatchTest, APhotoWhoseNameIsNotUtf8ConvertsUnderTheSameBytes) {
  // The byte E9 opens a three-byte sequence in UTF-8, but a dot follows, so the name cannot be
  // decoded.
  Make("caf\xE9.png", "PNG", 64, 48);
  Make("\xD5\xD5\xC6\xAC.png", "PNG", 64, 48);  // "照片" in GBK
  ScanCounts counts;
  Bll()->List().ScanFolder(qpxtest::Widen(m_dir.File("photos")), counts);
  ASSERT_EQ(counts.accepted, 2);
  const std::vector<std::wstring> pending = Bll()->List().PendingPaths();
  for (const std::wstring& path : pending) {
    // The path went from bytes to wide text in the scan and comes back here. It has to give the
    // very same bytes, or the file could not be opened. The scan's order is not fixed, so either
    // name will do.
    const std::string bytes = WideToUtf8Str(path);
    EXPECT_TRUE(bytes == m_dir.File("photos/caf\xE9.png") || bytes == m_dir.File("photos/\xD5\xD5\xC6\xAC.png")) << bytes;
    EXPECT_TRUE(CIImage(path.c_str()).HasSource()) << bytes;
  }
  List(pending);
  PressSuccessButton();
  SetFormat(L"JPG");
  ASSERT_TRUE(RunBatch());
  int n = 0;
  for (const char* name : {"caf\xE9.jpg", "\xD5\xD5\xC6\xAC.jpg"}) {
    // Qt opens no such name: the picture is looked at under a plain one.
    const std::string plain = m_dir.File("check" + std::to_string(n++) + ".jpg");
    ASSERT_TRUE(fs::exists(m_dir.File(std::string("out/") + name))) << name;
    // The copy changes only the name; the pixels checked are those of the converted file.
    fs::copy_file(m_dir.File(std::string("out/") + name), plain);
    ExpectImage(plain, "jpeg", 32, 24);
  }
  EXPECT_EQ(Bll()->RunDone(), 2);
}

TEST_F(ConvertBatchTest, StoppingMidBatchLeavesOnlyWholeFiles) {
  const std::string big = Make("big.png", "PNG", 3000, 2000);
  std::vector<std::wstring> paths;
  for (int i = 0; i < 8; ++i) {
    const std::string copy = m_dir.File("photos/p" + std::to_string(i) + ".png");
    // Copying the finished file saves encoding the large picture eight times.
    fs::copy_file(big, copy);
    paths.push_back(qpxtest::Widen(copy));
  }
  fs::remove(big);
  List(paths);
  // One worker takes the files one after another, which leaves rows untouched when the stop comes
  // after the first.
  Bll()->GetParam()->threadCount = 1;
  std::wstring shownBehind;
  m_controller->system.successDialog = [&] {
    ++m_successDialogs;
    shownBehind = Ctrl(L"pgrs_convert_all_num")->GetWindowText().ToStdString() + L" " +
                  Ctrl(L"tx_convert_all_file")->GetWindowText().ToStdString();
    return 2;
  };
  SetFormat(L"JPG");
  Bll()->ToggleConversion();
  EXPECT_EQ(Ctrl(L"btn_batch_start ")->GetWindowText(), SStringW(L"停止转换"));
  ASSERT_TRUE(PumpUntil([this] { return Bll()->RunDone() >= 1; }, std::chrono::seconds(120)));
  // The same call that started the batch stops it. The file in work is not waited for here: the
  // cancelling mark stays up until the workers have left.
  Bll()->ToggleConversion();  // stop
  EXPECT_TRUE(Bll()->List().GetListAdapter()->IsCancelling());
  ASSERT_TRUE(PumpUntil([this] { return !Converting() && !Bll()->List().HasWorkers(ImageListController::Pool::Either); }, std::chrono::seconds(120)));
  EXPECT_FALSE(Bll()->List().GetListAdapter()->IsCancelling());
  EXPECT_EQ(Ctrl(L"btn_batch_start ")->GetWindowText(), SStringW(L"开始转换"));

  int converted = 0, idle = 0;
  for (int i = 0; i < 8; ++i) {
    const int32_t s = Bll()->List().GetListAdapter()->GetAt(i)->state.load();
    // Each comparison adds 0 or 1. The sum checked below proves that no row is left in a third
    // state, such as cancelling or failed.
    converted += s == CIImage::kConverted;
    idle += s == CIImage::kIdle;
  }
  EXPECT_GE(converted, 1);
  EXPECT_GE(idle, 1) << "the stop came before the last file";
  EXPECT_EQ(converted + idle, 8);
  // Only converted files count, and the dialog opens over the last progress values.
  EXPECT_EQ(Bll()->RunDone(), converted);
  EXPECT_EQ(Bll()->ProgressText(), std::to_wstring(converted) + L"/8");
  // The value counts hundredths of a percent, while the label shows whole percents, rounded down.
  // With 3 of 8 files done it is 3750 and the label reads 37% 3/8.
  EXPECT_EQ(Bll()->OverallPercent(), converted * 10000 / 8);
  if (converted > 0) EXPECT_EQ(shownBehind, std::to_wstring(converted * 100 / 8) + L"% " + std::to_wstring(converted) + L"/8");
  // Every file in the output folder is a whole picture of a converted row.
  int files = 0;
  for (const auto& e : fs::directory_iterator(m_dir.File("out"))) {
    ++files;
    // Decoding the picture to its full 1500 x 1000 is what shows that the file was not cut off by
    // the stop.
    ExpectImage(e.path().string(), "jpeg", 1500, 1000);
  }
  // Together with the loop above: no converted row without its file, and no file from a row that
  // was stopped.
  EXPECT_EQ(files, converted);
  EXPECT_EQ(m_successDialogs, converted > 0 ? 1 : 0);
}

TEST_F(ConvertBatchTest, ClosingWhileConvertingWaitsForTheWorkersThenClosesOnce) {
  const std::string big = Make("big.png", "PNG", 3000, 2000);
  std::vector<std::wstring> paths;
  for (int i = 0; i < 4; ++i) {
    const std::string copy = m_dir.File("photos/q" + std::to_string(i) + ".png");
    fs::copy_file(big, copy);
    paths.push_back(qpxtest::Widen(copy));
  }
  List(paths);
  Bll()->GetParam()->threadCount = 1;
  // The comma counts the call and then answers 2.
  m_controller->system.successDialog = [this] { return ++m_successDialogs, 2; };
  int closeQuestions = 0;
  m_controller->system.askClose = [&] { return ++closeQuestions, 2; };  // the window stays for the test
  SetFormat(L"JPG");
  Bll()->ToggleConversion();
  // The close must come while a worker is busy; with none left there would be nothing to wait for.
  ASSERT_TRUE(Bll()->List().HasWorkers(ImageListController::Pool::Either));
  // False means not now. The request is remembered and the batch cancelled, and the close is taken
  // up again from the event loop once the workers have gone.
  EXPECT_FALSE(Bll()->RequestClose());
  EXPECT_TRUE(Bll()->HasAll(CBLLMain::kCloseRequested));
  EXPECT_TRUE(Bll()->List().GetListAdapter()->IsCancelling());
  ASSERT_TRUE(PumpUntil([&] { return closeQuestions > 0 && !Bll()->List().HasWorkers(ImageListController::Pool::Either); }, std::chrono::seconds(120)));
  // The request is used up by the question. Left standing, it would outlive an answer that keeps
  // the window open.
  EXPECT_FALSE(Bll()->HasAll(CBLLMain::kCloseRequested));
  EXPECT_EQ(closeQuestions, 1);  // the window was asked to close once, after the workers left
  // A batch ended by closing reports no success, even if a file was finished before the stop.
  EXPECT_EQ(m_successDialogs, 0);
}

TEST_F(ConvertBatchTest, ABatchThatQueuesNothingEndsAtOnce) {
  List({L"/tmp/nowhere/a.png"});
  // A row in this state is not taken into a batch, and it is the only one, so the queue stays
  // empty. The file need not exist, as nothing gets as far as opening it.
  Bll()->List().GetListAdapter()->GetAt(0)->state = CIImage::kCancelling;
  Bll()->ToggleConversion();
  EXPECT_FALSE(Converting());
  EXPECT_FALSE(Bll()->List().HasWorkers(ImageListController::Pool::Either));
  EXPECT_EQ(Ctrl(L"btn_batch_start ")->GetWindowText(), SStringW(L"开始转换"));
  EXPECT_FALSE(Bll()->IsBusy());
  // An idle message after the end shows nothing and ends nothing twice.
  m_controller->system.successDialog = [this] { return ++m_successDialogs; };
  // Called by hand, as a late message would do it. It still answers true, but with no run flag set
  // it must not open the success dialog.
  EXPECT_TRUE(Bll()->OnBatchFinished());
  EXPECT_EQ(m_successDialogs, 0);
}

TEST_F(ConvertBatchTest, ARefusedFolderCheckQueuesNothing) {
  const std::string png = Make("c.png", "PNG", 64, 48);
  List({qpxtest::Widen(png)});
  // A plain file in the folder's place makes creating the folder fail for any user, which
  // permission bits would not do for root.
  m_dir.Write("blocked", "a file where the folder should be");
  Bll()->GetParam()->outputDir = qpxtest::Widen(m_dir.File("blocked")).c_str();
  // A candidate exists, so the dialog is shown and declined.
  struct WithCandidate : AnsweringCheck {
    std::string home;
    std::vector<SStringW> CandidateFolders() override { return {SStringW(qpxtest::Widen(home).c_str())}; }
  } check;
  check.home = m_work.Path();
  m_controller->system.folderCheck = &check;
  Bll()->ToggleConversion();
  EXPECT_EQ(check.asked, 1);
  EXPECT_FALSE(Converting());
  // The check comes before the rows are marked, so a declined batch leaves them ready for the next
  // start.
  EXPECT_EQ(Bll()->List().GetListAdapter()->GetAt(0)->state.load(), CIImage::kIdle);
  // The local check ends with this test body, but the controller lives on into TearDown.
  m_controller->system.folderCheck = &m_check;
}

// Beside the sources, one source folder that cannot be written: a declined offer leaves no
// folder behind; an accepted one sends only that folder's files to the offered folder, for this
// batch only, and the setting stays "beside the source".
TEST_F(ConvertBatchTest, AnAcceptedOfferRedirectsOnlyTheUnwritableFolderForThisBatch) {
  const std::string good = Make("a.png", "PNG", 64, 48);
  m_dir.Write("ro/.keep", "");
  const std::string locked = m_dir.File("ro/b.png");
  fs::copy_file(good, locked);
  List({qpxtest::Widen(good), qpxtest::Widen(locked)});
  // Plays a folder without write access by comparing paths, so the result does not depend on the
  // rights of the user running the test.
  struct ReadOnlyFolder : AnsweringCheck {
    std::string readOnly, offered;
    // 2 declines the offer and 1 accepts it.
    int answer = 2;
    std::vector<SStringW> lines;
    bool ProbeWrite(const SStringW& f) override {
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // path begins with the locked folder. The folder itself and its product subfolder are
      // refused; photos goes on to the real probe.
      return std::string(S_CW2A(f).c_str()).rfind(readOnly, 0) != 0 && real.ProbeWrite(f);
    }
    bool CreateOneFolder(const SStringW& f) override {
      return std::string(S_CW2A(f).c_str()).rfind(readOnly, 0) != 0 && real.CreateOneFolder(f);
    }
    std::vector<SStringW> CandidateFolders() override { return {SStringW(qpxtest::Widen(offered).c_str())}; }
    int Ask(const FolderCheckDialog& dialog) override {
      ++asked;
      // Keeps the text of the latest question only.
      lines = dialog.lines;
      return answer;
    }
  } check;
  check.readOnly = m_dir.File("ro");
  check.offered = m_work.File("offered");
  fs::create_directory(check.offered);
  m_controller->system.folderCheck = &check;
  ImgParam& p = *Bll()->GetParam();
  p.outputMode = kOutputBesideSource;
  p.productSubfolder = true;
  // Kept to show at the end that the accepted offer was not written into the settings.
  const SStringW chosen = p.outputDir;
  SetFormat(L"JPG");
  m_controller->system.successDialog = [this] { return ++m_successDialogs, 2; };

  Bll()->ToggleConversion();  // declined
  EXPECT_EQ(check.asked, 1);
  EXPECT_FALSE(Converting());
  ASSERT_FALSE(check.lines.empty());
  // The folder named is the product subfolder that would have been made, not the source folder
  // around it.
  EXPECT_EQ(check.lines[0], SStringW(L"无法写入文件夹：") + SStringW(qpxtest::Widen(m_dir.File("ro/Qorvapix")).c_str()));
  EXPECT_FALSE(fs::exists(m_dir.File("photos/Qorvapix"))) << "the check made it and left it";

  check.answer = 1;
  ASSERT_TRUE(RunBatch());
  EXPECT_EQ(check.asked, 2);
  ExpectImage(m_dir.File("photos/Qorvapix/a.jpg"), "jpeg", 32, 24);
  // The offered folder gets a product subfolder of its own, as a folder beside the sources would.
  ExpectImage(check.offered + "/Qorvapix/b.jpg", "jpeg", 32, 24);
  EXPECT_FALSE(fs::exists(check.offered + "/Qorvapix/a.jpg"));
  EXPECT_FALSE(fs::exists(m_dir.File("ro/Qorvapix")));
  EXPECT_EQ(p.outputMode, kOutputBesideSource);
  EXPECT_EQ(p.outputDir, chosen);
  // The next batch asks again: the offer was for that batch alone.
  ASSERT_TRUE(RunBatch());
  // One declined question, one accepted and one for this batch make three.
  EXPECT_EQ(check.asked, 3);
  m_controller->system.folderCheck = &m_check;
}

}  // namespace
