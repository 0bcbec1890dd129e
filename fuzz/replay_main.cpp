// Corpus replay for fuzz targets built without libFuzzer: feeds every file named on the
// command line (directories are walked) to LLVMFuzzerTestOneInput once, so the seed
// corpus runs under the sanitizers as an ordinary test.
//
// Like libFuzzer's -malloc_limit_mb and -rss_limit_mb, -malloc_limit_mb=N ends the run as
// a failure when one allocation asks for more than N MiB or the heap in use grows beyond
// N MiB: a find about memory (an "oom-" input), which the sanitizers let pass as long as
// the machine has the memory, fails again if its fault comes back.
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REPLAY_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define REPLAY_SANITIZER_HOOKS 1
#endif
#endif

namespace {

size_t g_limitBytes = 0;            // 0: no limit
const char* g_current = "(none)";   // the input being replayed, for the report
std::atomic<bool> g_reporting{false};
// Bytes allocated and not yet freed since the limit was installed (earlier blocks that
// are freed later make it a little low, never high).
std::atomic<int64_t> g_inUse{0};

// Runs inside the allocator: writes with a fixed buffer, allocates nothing.
[[noreturn]] void OutOfMemory(const char* what, size_t size) {
    char text[1024];
    int n = std::snprintf(text, sizeof text,
                          "==%d== ERROR: replay: out-of-memory (%s %zu bytes) while replaying %s\n"
                          "   above -malloc_limit_mb=%zu\n",
                          static_cast<int>(getpid()), what, size, g_current, g_limitBytes >> 20);
    if (n > 0) {
        ssize_t ignored = write(2, text, static_cast<size_t>(std::min<int>(n, sizeof text - 1)));
        (void)ignored;
    }
    _exit(1);
}

// True when this allocation breaks the limit; the first caller to see it reports.
bool OverLimit(size_t size, const char** what, size_t* shown) {
    if (g_limitBytes == 0) return false;
    const int64_t inUse = g_inUse.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    if (size > g_limitBytes) {
        *what = "malloc of";
        *shown = size;
    } else if (inUse > static_cast<int64_t>(g_limitBytes)) {
        *what = "heap in use";
        *shown = static_cast<size_t>(inUse);
    } else {
        return false;
    }
    return !g_reporting.exchange(true);
}

void Released(size_t size) { g_inUse.fetch_sub(static_cast<int64_t>(size)); }

}  // namespace

#ifdef REPLAY_SANITIZER_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" void __sanitizer_print_stack_trace();
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace {

void MallocHook(const volatile void*, size_t size) {
    const char* what = nullptr;
    size_t shown = 0;
    if (!OverLimit(size, &what, &shown)) return;
    __sanitizer_print_stack_trace();
    OutOfMemory(what, shown);
}

void FreeHook(const volatile void* p) {
    if (p != nullptr) Released(__sanitizer_get_allocated_size(p));
}

void InstallLimit() { __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook); }

}  // namespace
#else
// Without a sanitizer the C library's allocator is wrapped: the program's own definitions
// come first for every library it loads. free() needs no wrapper.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

void InstallLimit() {}

void* Counted(void* p) {
    const char* what = nullptr;
    size_t shown = 0;
    if (p != nullptr && OverLimit(malloc_usable_size(p), &what, &shown)) OutOfMemory(what, shown);
    return p;
}

void Uncount(void* p) {
    if (p != nullptr && g_limitBytes != 0) Released(malloc_usable_size(p));
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
    if (g_limitBytes != 0 && size > g_limitBytes) OutOfMemory("malloc of", size);
    return Counted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    if (g_limitBytes != 0 && count * size > g_limitBytes) OutOfMemory("malloc of", count * size);
    return Counted(__libc_calloc(count, size));
}
void* realloc(void* p, size_t size) {
    if (g_limitBytes != 0 && size > g_limitBytes) OutOfMemory("malloc of", size);
    Uncount(p);
    void* q = __libc_realloc(p, size);
    if (q == nullptr && size != 0) {
        Counted(p);  // refused: p stays allocated
        return nullptr;
    }
    return Counted(q);
}
void* memalign(size_t alignment, size_t size) {
    if (g_limitBytes != 0 && size > g_limitBytes) OutOfMemory("malloc of", size);
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = memalign(alignment, size);
    if (p == nullptr) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) {
    Uncount(p);
    __libc_free(p);
}
}
#endif

namespace {

int ReplayFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A heap copy of exactly the input's size, so overreads are caught.
    auto* copy = new uint8_t[bytes.size() ? bytes.size() : 1];
    std::copy(bytes.begin(), bytes.end(), copy);
    g_current = path.c_str();
    LLVMFuzzerTestOneInput(copy, bytes.size());
    g_current = "(none)";
    delete[] copy;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    constexpr const char kLimitFlag[] = "-malloc_limit_mb=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kLimitFlag, sizeof kLimitFlag - 1) == 0) {
            char* end = nullptr;
            unsigned long long mb = std::strtoull(argv[i] + sizeof kLimitFlag - 1, &end, 10);
            if (end == nullptr || *end != '\0' || mb == 0 || mb > (SIZE_MAX >> 20)) {
                std::fprintf(stderr, "replay: bad %s\n", argv[i]);
                return 1;
            }
            g_limitBytes = static_cast<size_t>(mb) << 20;
            continue;
        }
        inputs.emplace_back(argv[i]);
    }
    if (g_limitBytes != 0) InstallLimit();

    int failures = 0;
    int replayed = 0;
    for (const auto& arg : inputs) {
        if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) { failures += ReplayFile(f); ++replayed; }
        } else {
            failures += ReplayFile(arg);
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "replay: empty corpus\n");
        return 1;
    }
    std::printf("replay: %d inputs\n", replayed);
    return failures ? 1 : 0;
}
