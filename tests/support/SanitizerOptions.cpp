// The sanitizer runtimes' defaults for the test programs, so that running ctest or a test binary in a
// sanitized build gives what CI gives. Environment variables still override them.

#if defined(__SANITIZE_ADDRESS__)
#define MARROWFEN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARROWFEN_ASAN 1
#endif
#endif

#ifdef MARROWFEN_ASAN
extern "C"
{
    const char* __asan_default_options() { return "detect_leaks=1"; }

    // Only leaks inside the system's graphics, windowing and sound libraries are suppressed there.
    const char* __lsan_default_options() { return "suppressions=" MARROWFEN_TESTS_DIR "/lsan.supp:print_suppressions=0"; }

    // Undefined behaviour fails the test like an address error does.
    const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
}
#endif
