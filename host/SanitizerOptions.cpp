// Sanitizer settings built into the host, which may run a Java VM for the script's bridge; they
// apply however the host is started, and ASAN_OPTIONS and LSAN_OPTIONS still override them.
//
// The VM finds null references and reaches safepoints through memory faults, so it must be
// allowed to install its own fault handler over the sanitizer's. It also never frees its own
// native allocations and keeps references to them where the leak checker cannot see them; its
// libraries are not ours to check.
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
