// SANE's test backend loses a read buffer of its own now and then; the leak checker of the
// sanitizer build is told so, and still reports every other leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }
