#pragma once
// Process-wide initialisation of the transfer library, shared by every request object.

class CCurlHttpGlobal {
 public:
  virtual ~CCurlHttpGlobal() = default;

  // Initialises the library once per process, under a process-wide lock. A failure leaves the
  // library marked uninitialised, so the next call tries again. True once initialised.
  static bool GlobalInit();
  // Releases the library's global state. The process-wide flag stays set: the program calls
  // this only at exit, after its last request.
  static bool GlobalCleanup();
};
