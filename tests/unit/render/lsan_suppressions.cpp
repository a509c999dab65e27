// Memory that the GL driver and SDL allocate once per process and never
// free is not a leak of the engine.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n"
           "leak:libSDL2\n"
           "leak:libdbus\n";
}
