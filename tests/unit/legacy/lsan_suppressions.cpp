// Memory that system libraries allocate once per process and never free
// (fontconfig's configuration, the GL driver) is not a leak of the engine.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n"
           "leak:libSDL2\n"
           "leak:libdbus\n";
}
