/*
 * Runs one filed call by its kind and returns its result; an unset target of that kind gives 0.
 */
#include "conversion/MainThreadTaskRecord.h"

int64_t MainThreadTaskRecord::Invoke(const MainThreadTaskRecord& record) {
  if (record.kind == MainThreadCallKind::Object && record.object) return record.object->OnMainThreadCall(record.a, record.b, record.c);
  if (record.kind == MainThreadCallKind::Function && record.function) return record.function(record.a, record.b, record.c);
  return 0;
}
