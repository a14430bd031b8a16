// A companion library for the module tests: one export with a known answer.
extern "C" __attribute__((visibility("default"))) int QpxTestAnswer() { return 42; }
