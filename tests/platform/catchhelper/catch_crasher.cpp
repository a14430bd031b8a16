// A child for the crash-catch tests: loads the library by absolute path, prepares it as the
// program does, and then crashes (or takes delivery of an earlier report).
//   catch_crasher <library> <folder> segv|abort|nested|overflow|deliver <answer>
// overflow: a worker thread, prepared as the program prepares its threads, overflows its stack.
#include "catchhelper/CatchApi.h"

#include <dlfcn.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

class Observer final : public CDumpCatchObserverBase {
 public:
  Observer(std::string out, int answer) : m_out(std::move(out)), m_answer(answer) {}
  int32_t OnCrash(CatchExceptionPointers* pointers, const char* dumpText) override {
    if (FILE* f = std::fopen(m_out.c_str(), "w")) {
      if (pointers && pointers->ExceptionRecord) {
        std::fprintf(f, "record %u %u %p\n", pointers->ExceptionRecord->ExceptionCode,
                     pointers->ExceptionRecord->ExceptionFlags, pointers->ExceptionRecord->ExceptionAddress);
      } else {
        std::fprintf(f, "no record\n");
      }
      std::fputs(dumpText ? dumpText : "", f);
      std::fclose(f);
    }
    return m_answer;
  }

 private:
  std::string m_out;
  int m_answer;
};

// A real fault at a low address (a plain null store would be caught by UBSan first).
void Fault() {
  volatile uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}

void CrashInHandler() { Fault(); }

// Overflows the calling thread's stack.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 64;
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) return 65;
  auto get = reinterpret_cast<GetCatchMgrExportFn>(dlsym(lib, "getBLLDumpCatchMgrExportInterface"));
  auto setHook = reinterpret_cast<void (*)(CatchTestHookFn)>(dlsym(lib, "qpxCatchSetTestHook"));
  if (!get || !setHook) return 66;
  ICatchMgr* mgr = get()->GetCatchMgr();
  const std::string folder = argv[2];
  const std::string mode = argv[3];
  if (!mgr->SetReportFolder(folder.c_str())) return 67;
  mgr->SetField("vform", "3.6.7");
  mgr->SetField("uid", "U-42\nsecond line");
  mgr->SetField("mcode", "M-7");
  Observer observer(folder + "/delivered.out", argc > 4 ? std::atoi(argv[4]) : 0);
  mgr->RegisterObserver(&observer);
  if (mode == "deliver") return 0;
  if (mode == "nested") setHook(CrashInHandler);
  if (mode == "abort") std::abort();
  if (mode == "overflow") {
    auto prepare = reinterpret_cast<CatchPrepareThreadFn>(dlsym(lib, kCatchPrepareThreadExport));
    if (!prepare) return 68;
    std::thread worker([prepare] {
      prepare();
      Recurse(0);
    });
    worker.join();
    return 0;
  }
  Fault();  // SIGSEGV at address 0x10
  return 0;
}
