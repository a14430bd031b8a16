#pragma once
// A scriptable stand-in for the conversion engine, for the conversion core's tests.
//
// Each operation has a script: its result, its failure text, progress reports to send to the
// registered observers before returning, and whether the cancel point runs inside it (as if the
// user pressed cancel while the engine works). Every call is recorded.
//
// The core creates engines with CrceateImgConvert. One test source of the test program puts
// QPX_FAKE_ENGINE_EXPORTS() at file scope: the program's own CrceateImgConvert and
// ReleaseImgConvert then take precedence over the library's, hand out fakes while a
// FakeEngineScope is alive and forward to the real engine otherwise.

#include "conversion/ImgConvert.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qpxtest {

struct FakeReport {
  int32_t stage;
  std::string tag;
  int32_t done;
  int32_t total;
};

struct FakeStep {
  bool result { true };
  std::string errorText;            // becomes GetLastErrorText when result is false
  std::vector<FakeReport> reports;  // sent, in order, to the observer of each report's stage
  bool cancelHere { false };        // runs the cancel point inside this operation
};

class FakeImgConvert : public IImgConvert {
 public:
  enum Slot { kProbe, kLoad, kPrepare, kSetOutputFormat, kResize, kSetQuality, kSetDensity, kSave, kSlotCount };

  struct Call {
    Call(Slot s, std::string t = {}) : slot(s), text(std::move(t)) {}
    Slot slot;
    std::string text;  // path or format name
    uint32_t width { 0 };
    uint32_t height { 0 };
    int32_t number { 0 };  // quality, or density unit
    double value { 0 };    // density
  };

  FakeImgConvert() {
    probeInfo.width = loadedInfo.width = 4032;
    probeInfo.height = loadedInfo.height = 3024;
    probeInfo.fileSize = loadedInfo.fileSize = 1536;
  }
  virtual ~FakeImgConvert() = default;

  FakeStep& Script(Slot slot) { return m_steps[slot]; }
  // Runs on the engine's thread inside the operations marked cancelHere.
  void SetCancelPoint(std::function<void()> point) { m_cancelPoint = std::move(point); }

  ImgInfo probeInfo {};   // what ProbeImage writes (failed is set from the script)
  ImgInfo loadedInfo {};  // what GetImageInfo answers after LoadImage
  bool writeOutput { true };  // a successful SaveImage writes a small file at the path

  std::vector<Call> Calls() const {
    std::lock_guard lock(m_lock);
    return m_calls;
  }
  std::vector<Slot> Slots() const {
    std::vector<Slot> slots;
    for (const Call& c : Calls()) slots.push_back(c.slot);
    return slots;
  }
  // Stages in the order their observers were registered.
  std::vector<int32_t> RegisteredStages() const {
    std::lock_guard lock(m_lock);
    return m_registration;
  }

  const char* GetEngineVersion() override { return "fake"; }
  bool IsImageLoaded() override { return m_loaded; }
  void SetProgressMonitor(int32_t stage, IMonitorProgress* monitor) override {
    std::lock_guard lock(m_lock);
    m_monitors[stage] = monitor;
    m_registration.push_back(stage);
  }
  void RemoveProgressMonitors() override {
    std::lock_guard lock(m_lock);
    m_monitors.clear();
  }
  bool PrepareLoadedImage() override { return Run(Call(kPrepare)); }
  const char* GetOutputFormat() override { return m_format.c_str(); }
  bool SetOutputFormat(const char* format) override {
    Call c(kSetOutputFormat, format ? format : "");
    m_format = c.text;
    return Run(c);
  }
  int32_t GetQuality() override { return m_quality; }
  double GetDensity() override { return m_density; }
  void UnloadImage() override { m_loaded = false; }
  bool LoadImage(const char* path) override {
    m_loaded = Run(Call(kLoad, path ? path : ""));
    return m_loaded;
  }
  void ProbeImage(ImgInfo* info, const char* path, int32_t, int32_t) override {
    const bool ok = Run(Call(kProbe, path ? path : ""));
    if (!info) return;
    *info = probeInfo;
    info->failed = ok ? 0 : 1;
  }
  bool SaveImage(const char* path) override {
    const std::string file = path ? path : "";
    if (!Run(Call(kSave, file))) return false;
    if (writeOutput) {
      if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fputs("fake output", f);
        std::fclose(f);
      }
    }
    return true;
  }
  bool SetQuality(int32_t quality, const char* format, int32_t option) override {
    m_quality = quality;
    Call c(kSetQuality, format ? format : "");
    c.number = quality;
    c.value = option;
    return Run(c);
  }
  bool ResizeImage(uint32_t width, uint32_t height) override {
    Call c(kResize);
    c.width = width;
    c.height = height;
    return Run(c);
  }
  bool SetDensity(double dpi, int32_t unit) override {
    m_density = dpi;
    Call c(kSetDensity);
    c.value = dpi;
    c.number = unit;
    return Run(c);
  }
  const ImgInfo* GetImageInfo() override { return &loadedInfo; }
  const char* GetLastErrorText() override { return m_error.c_str(); }

 private:
  bool Run(Call call) {
    const Slot slot = call.slot;
    {
      std::lock_guard lock(m_lock);
      m_calls.push_back(std::move(call));
    }
    const FakeStep& step = m_steps[slot];
    for (const FakeReport& report : step.reports) {
      IMonitorProgress* monitor = MonitorOf(report.stage);
      if (monitor) monitor->OnProgress(report.tag.c_str(), report.done, report.total);
    }
    if (step.cancelHere && m_cancelPoint) m_cancelPoint();
    if (!step.result) m_error = step.errorText;
    return step.result;
  }
  IMonitorProgress* MonitorOf(int32_t stage) {
    std::lock_guard lock(m_lock);
    const auto it = m_monitors.find(stage);
    return it == m_monitors.end() ? nullptr : it->second;
  }

  FakeStep m_steps[kSlotCount];
  std::function<void()> m_cancelPoint;
  mutable std::mutex m_lock;  // guards the calls and observers (tests read them from their thread)
  std::vector<Call> m_calls;
  std::map<int32_t, IMonitorProgress*> m_monitors;
  std::vector<int32_t> m_registration;
  std::string m_format;
  std::string m_error;
  bool m_loaded { false };
  int32_t m_quality { 0 };
  double m_density { 0 };
};

// Where CrceateImgConvert gets its engines from while a scope is alive.
class FakeEngineRegistry {
 public:
  using Maker = std::function<std::unique_ptr<FakeImgConvert>()>;

  static FakeEngineRegistry& Instance() {
    static FakeEngineRegistry registry;
    return registry;
  }

  void Install(Maker maker) {
    std::lock_guard lock(m_lock);
    m_maker = std::move(maker);
  }
  void Uninstall() {
    std::lock_guard lock(m_lock);
    m_maker = nullptr;
  }
  // Engines handed out and not yet released.
  size_t LiveFakes() const {
    std::lock_guard lock(m_lock);
    return m_live.size();
  }
  size_t CreatedFakes() const {
    std::lock_guard lock(m_lock);
    return m_created;
  }

  IImgConvert* Create() {
    {
      std::lock_guard lock(m_lock);
      if (m_maker) {
        FakeImgConvert* fake = m_maker().release();
        if (fake) {
          m_live.insert(fake);
          ++m_created;
        }
        return fake;
      }
    }
    static const auto real = Next<IImgConvert* (*)()>("CrceateImgConvert");
    return real ? real() : nullptr;
  }

  void Release(IImgConvert* engine) {
    {
      std::lock_guard lock(m_lock);
      const auto it = m_live.find(engine);
      if (it != m_live.end()) {
        m_live.erase(it);
        delete static_cast<FakeImgConvert*>(engine);
        return;
      }
    }
    static const auto real = Next<void (*)(IImgConvert*)>("ReleaseImgConvert");
    if (real && engine) real(engine);
  }

 private:
  // The engine library's own export, behind the test program's. The linker drops the library
  // from a program whose every engine call lands here, so it may have to be opened.
  template <typename Fn>
  static Fn Next(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
      void* library = dlopen("libTkmImageConvert2022.so", RTLD_NOW);
      const char* bin = std::getenv("QPX_BIN_DIR");
      if (!library && bin) library = dlopen((std::string(bin) + "/libTkmImageConvert2022.so").c_str(), RTLD_NOW);
      if (library) symbol = dlsym(library, name);
    }
    Fn fn = nullptr;
    static_assert(sizeof fn == sizeof symbol);
    std::memcpy(&fn, &symbol, sizeof fn);
    return fn;
  }

  mutable std::mutex m_lock;  // guards the maker and the live set
  Maker m_maker;
  std::set<IImgConvert*> m_live;
  size_t m_created { 0 };
};

// While alive, every new engine is made by `maker`.
class FakeEngineScope {
 public:
  explicit FakeEngineScope(FakeEngineRegistry::Maker maker) { FakeEngineRegistry::Instance().Install(std::move(maker)); }
  ~FakeEngineScope() { FakeEngineRegistry::Instance().Uninstall(); }
  FakeEngineScope(const FakeEngineScope&) = delete;
  FakeEngineScope& operator=(const FakeEngineScope&) = delete;
};

}  // namespace qpxtest

// Put once, at file scope, in one source of a test program.
#define QPX_FAKE_ENGINE_EXPORTS()                                                                  \
  extern "C" IImgConvert* CrceateImgConvert() { return qpxtest::FakeEngineRegistry::Instance().Create(); } \
  extern "C" void ReleaseImgConvert(IImgConvert* engine) { qpxtest::FakeEngineRegistry::Instance().Release(engine); }
