// Sanitizer settings for a program that may run a Java VM (the host and the bridge's tests),
// compiled into each such program: a static library's copy would never be linked in, since
// nothing refers to these names. They apply however the program is started; ASAN_OPTIONS and
// LSAN_OPTIONS still override them.
//
// Compiled Java finds null references and reaches safepoints through memory faults, so the VM
// must be allowed to install its own fault handler over the sanitizer's. The VM also keeps
// references to its native allocations where the leak checker cannot see them; its libraries
// are not ours to check. Leaks inside other system libraries are kept out by
// scripts/lsan-suppressions.txt, which the test and fuzz scripts name (both lists apply).
#if defined(__SANITIZE_ADDRESS__)
#define VESTAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESTAN_ASAN 1
#endif
#endif

#ifdef VESTAN_ASAN
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allow_user_segv_handler=1";
}
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libjvm.so\nleak:libjava.so\n";
}
#endif
