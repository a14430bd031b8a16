#pragma once
// The crash-catch library "catchhelper" (catchhelper.so in the program folder), shared between
// the library and the program that loads it.
//
// The library installs handlers for the fatal signals. A handler writes a report file into
// the report folder with async-signal-safe calls only and lets the process die with its
// signal; nothing is uploaded and nothing is shown from the crashed process. When the next
// run registers its observer, the library hands it the newest report left behind, on the
// registering thread, outside any signal handler.

#include <cstdint>

// The record of a crash as the observer receives it (the signal stands in for the
// exception code, its si_code for the flags).
struct CatchExceptionRecord {
  uint32_t ExceptionCode;   // signal number
  uint32_t ExceptionFlags;  // si_code
  void* ExceptionAddress;   // si_addr: the faulting address, or null
  uint32_t NumberParameters;
};
struct CatchExceptionPointers {
  CatchExceptionRecord* ExceptionRecord;
  void* ContextRecord;  // always null: no memory contents leave the process
};

// The program's observer.
class CDumpCatchObserverBase {
 public:
  // A report of an earlier crash: the record (may be null) and the report text. The answer
  // 1 means the report is dealt with and the library removes it; 0 keeps it for a later run.
  virtual int32_t OnCrash(CatchExceptionPointers* pointers, const char* dumpText) = 0;

 protected:
  ~CDumpCatchObserverBase() = default;
};

class ICatchMgr {
 public:
  // Installs the handlers (once) and hands the observer the newest report left by an
  // earlier run. Call SetReportFolder first: without a folder nothing is caught.
  virtual void RegisterObserver(CDumpCatchObserverBase* observer) = 0;
  // Absolute folder, existing; reports are written there. Copied.
  virtual bool SetReportFolder(const char* folder) = 0;
  // A "key=value" line every report starts with (version, user, machine code). Line breaks
  // in the value are written as blanks. Copied; false when the fixed room is full.
  virtual bool SetField(const char* key, const char* value) = 0;

 protected:
  ~ICatchMgr() = default;
};

class ICatchMgrExport {
 public:
  virtual ICatchMgr* GetCatchMgr() = 0;

 protected:
  ~ICatchMgrExport() = default;
};

extern "C" {
using GetCatchMgrExportFn = ICatchMgrExport* (*)();
// The one export.
ICatchMgrExport* getBLLDumpCatchMgrExportInterface();
// Tests only: a function the handler calls once the report header is written (to prove a
// crash inside the handler ends the process instead of looping).
using CatchTestHookFn = void (*)();
void qpxCatchSetTestHook(CatchTestHookFn hook);
// Gives the calling thread an alternate signal stack of its own, so that a stack overflow on
// it still writes a report (a handler needs a stack to run on). Every thread the program
// starts calls it first; the stack goes when the thread ends.
using CatchPrepareThreadFn = void (*)();
void qpxCatchPrepareThread();
}
inline constexpr const char* kCatchPrepareThreadExport = "qpxCatchPrepareThread";

// Reports are files "crash-<seconds>-<pid>.txt"; the library keeps the newest few.
inline constexpr const char* kCatchReportPrefix = "crash-";
inline constexpr int kCatchReportsKept = 5;
// The longest a handler runs before the process dies anyway.
inline constexpr unsigned kCatchHandlerSeconds = 5;
