// Leak checking for programs that run the windows on Qt 5's offscreen platform (the window
// tests, the acquisition benchmark). The platform never frees the screen and cursor it
// creates with the application object; those allocations are suppressed here, by the
// frame that makes them, and nothing else. The suppressions are built into the program
// because GoogleTest discovery runs it during the build, outside any environment the test
// script sets. Both functions are read by the sanitizer runtime only.

extern "C" {

// Full unwinding: Qt's libraries have no frame pointers, so the fast unwinder stops
// inside Qt and the suppression below would never see the frame it names.
const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

const char* __lsan_default_suppressions() {
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}

} // extern "C"
