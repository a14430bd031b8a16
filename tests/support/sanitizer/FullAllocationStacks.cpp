// Linked into the sanitizer build of test executables whose leaks come from libraries built
// without frame pointers (ImageMagick's coders, libheif's encoders, libemf2svg): the fast
// unwinder stops at the library's first frame, and tests/lsan.supp must name the coder or
// the encoder, not a helper they share with everything else.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
