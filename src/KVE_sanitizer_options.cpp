// Default options for builds with AddressSanitizer. The engine frees nothing
// at exit by design (records live until the process ends), so leak reports at
// exit would only list that intended behaviour. An ASAN_OPTIONS setting in the
// environment still overrides this.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "detect_leaks=0";
}
