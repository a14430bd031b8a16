/*
 * Pins the vtable layout of IImgConvert by reading each operation's slot number out of its member
 * function pointer and comparing it with a fixed table.
 */
#include <tkm/ImgConvertApi.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Vtable slot of a virtual member function: in the Itanium C++ ABI a pointer to a virtual
// member holds 1 + the slot's byte offset.
template <typename F>
size_t SlotOf(F member) {
  // The pointer is expected to be two words, the function part and the this adjustment; the copy
  // into raw relies on that.
  static_assert(sizeof(F) == 2 * sizeof(ptrdiff_t));
  ptrdiff_t raw[2];
  std::memcpy(raw, &member, sizeof raw);
  // With 8-byte pointers, slot 2 is held as 17, and (17 - 1) / 8 gives 2.
  return static_cast<size_t>(raw[0] - 1) / sizeof(void*);
}

TEST(ImgConvertApiTest, OperationsKeepTheirSlotNumbers) {
  // Callers compiled against the interface call by slot, so inserting or reordering virtual
  // functions would make them reach the wrong one.
  struct { size_t slot; size_t expected; const char* name; } const kSlots[] = {
      {SlotOf(&IImgConvert::GetEngineVersion), 0, "GetEngineVersion"},
      {SlotOf(&IImgConvert::IsImageLoaded), 1, "IsImageLoaded"},
      {SlotOf(&IImgConvert::SetProgressMonitor), 2, "SetProgressMonitor"},
      {SlotOf(&IImgConvert::RemoveProgressMonitors), 3, "RemoveProgressMonitors"},
      {SlotOf(&IImgConvert::PrepareLoadedImage), 4, "PrepareLoadedImage"},
      {SlotOf(&IImgConvert::GetOutputFormat), 5, "GetOutputFormat"},
      {SlotOf(&IImgConvert::SetOutputFormat), 6, "SetOutputFormat"},
      {SlotOf(&IImgConvert::GetQuality), 7, "GetQuality"},
      {SlotOf(&IImgConvert::GetDensity), 8, "GetDensity"},
      {SlotOf(&IImgConvert::UnloadImage), 9, "UnloadImage"},
      {SlotOf(&IImgConvert::LoadImage), 10, "LoadImage"},
      {SlotOf(&IImgConvert::ProbeImage), 11, "ProbeImage"},
      {SlotOf(&IImgConvert::SaveImage), 12, "SaveImage"},
      {SlotOf(&IImgConvert::SetQuality), 13, "SetQuality"},
      {SlotOf(&IImgConvert::ResizeImage), 14, "ResizeImage"},
      {SlotOf(&IImgConvert::SetDensity), 15, "SetDensity"},
      {SlotOf(&IImgConvert::GetImageInfo), 16, "GetImageInfo"},
      {SlotOf(&IImgConvert::GetLastErrorText), 17, "GetLastErrorText"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run names all the moved operations.
  for (const auto& s : kSlots) EXPECT_EQ(s.slot, s.expected) << s.name;
}

}  // namespace
