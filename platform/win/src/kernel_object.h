#pragma once
// The handle table of kernel objects, shared by every area that hands out HANDLEs
// (semaphores, files, pipes, mutexes, processes). Private to the win library.

#include "win/types.h"

#include <memory>

namespace winlayer {

class KernelObject {
 public:
  virtual ~KernelObject() = default;

  // WaitForSingleObject on the object: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (with the
  // last error set). Objects that cannot be waited on keep this default.
  virtual DWORD Wait(DWORD milliseconds);

  // Called by CloseHandle when the handle leaves the table, before the last reference goes;
  // false makes CloseHandle fail (its last error set by the object).
  virtual bool OnClose() { return true; }
};

// Enters an object into the table and returns its new handle (never reused, never NULL or
// INVALID_HANDLE_VALUE).
HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null.
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE handle);

template <typename T>
std::shared_ptr<T> LookupKernelObjectAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupKernelObject(handle));
}

// Removes the handle from the table and tells the object (OnClose). False with
// ERROR_INVALID_HANDLE for an unknown handle, or false with the object's error.
// The object itself lives on while someone else still holds a reference.
bool CloseKernelObject(HANDLE handle);

}  // namespace winlayer
