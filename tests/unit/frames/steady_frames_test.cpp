// A running game allocates nothing in steady state: the demo game (a level
// mesh, turning objects, a heads-up object, a spark fountain, a text line, a
// sound mixed into a file and a clock script) is played in this process, and
// every heap call the engine makes is counted over a few hundred frames after
// a warm-up. Calls made by the libraries the engine uses (the graphics
// driver, the window and sound libraries) are outside the count: a call is
// the engine's when the nearest caller outside the allocator and the C and
// C++ runtimes lies in this program.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "KVE.h"
#include "shell/KVE_win_types.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its interface header is not
// always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#define KVE_COUNTS_ALLOCATIONS 1
#endif

int KVE_PlayerMain(int argc, char** argv);

namespace {

#if defined(KVE_COUNTS_ALLOCATIONS)
// Game time window of the count, in milliseconds: frames 100 to 400 of a
// 20 ms step.
constexpr unsigned long kFrom = 2000, kTo = 8000;

// Code ranges of the loaded objects, taken before the game starts: this
// program, and the runtimes whose frames stand between a caller and the heap.
struct CodeRange {
    uintptr_t start, end;
    bool program;
};
CodeRange gRanges[64];
int gRangeCount = 0;

int AddRanges(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name ? info->dlpi_name : "";
    const bool program = name[0] == '\0';
    bool runtime = false;
    for (const char* lib : {"libasan", "libubsan", "libstdc++", "libc.so", "libgcc_s", "libm.so"})
        if (std::strstr(name, lib)) runtime = true;
    if (!program && !runtime) return 0;
    for (int i = 0; i < info->dlpi_phnum && gRangeCount < 64; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        gRanges[gRangeCount++] = CodeRange{start, start + ph.p_memsz, program};
    }
    return 0;
}

// 1: this program, 0: a runtime, -1: anything else.
int Owner(void* pc) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(pc);
    for (int i = 0; i < gRangeCount; ++i)
        if (a >= gRanges[i].start && a < gRanges[i].end) return gRanges[i].program ? 1 : 0;
    return -1;
}

pthread_t gMainThread;
volatile long gAllocations = 0;
volatile unsigned long gFirstAt = 0;
thread_local bool tInHook = false;

void CountMalloc(const volatile void*, size_t) {
    if (tInHook || gCurrentTime < kFrom || gCurrentTime >= kTo || !pthread_equal(pthread_self(), gMainThread))
        return;
    tInHook = true;
    void* pcs[48];
    const int n = backtrace(pcs, 48);
    // Past this hook and the allocator to the first frame of a caller.
    int k = 0;
    while (k < n && Owner(pcs[k]) != 1) ++k;  // the unwinder
    while (k < n && Owner(pcs[k]) == 1) ++k;  // this hook
    while (k < n && Owner(pcs[k]) == 0) ++k;  // allocator and runtimes
    if (k < n && Owner(pcs[k]) == 1) {
        if (gAllocations == 0) {
            gFirstAt = gCurrentTime;
            backtrace_symbols_fd(pcs, n, 2);
        }
        gAllocations = gAllocations + 1;
    }
    tInHook = false;
}
void IgnoreFree(const volatile void*) {}
#endif

TEST(SteadyFrames, PlayingAllocatesNothingAfterWarmUp) {
#if !defined(KVE_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "allocation counting needs the sanitizer runtime";
#else
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("kve_steady_" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string game = std::string(KVE_SOURCE_DIR) + "/games/demo";
    const std::string sound = (work / "mix.wav").string();
    const fs::path before = fs::current_path();

    gMainThread = pthread_self();
    dl_iterate_phdr(AddRanges, nullptr);
    void* warm[4];
    backtrace(warm, 4);  // the unwinder loads itself once, here
    ASSERT_NE(__sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree), 0);
    std::string args[] = {"korvane-player", "--headless", "--fixed-step", "20", "--frames", "450",
                          "--seed",         "1",          "--sound-out",  sound, game};
    char* argv[std::size(args)];
    for (size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    const int status = KVE_PlayerMain(static_cast<int>(std::size(args)), argv);
    fs::current_path(before);
    fs::remove_all(work);

    ASSERT_EQ(status, 0);
    ASSERT_GE(gCurrentTime, kTo) << "the game stopped early";
    EXPECT_EQ(gAllocations, 0) << "first at game time " << gFirstAt << " ms (its stack is on standard error)";
#endif
}

}  // namespace
