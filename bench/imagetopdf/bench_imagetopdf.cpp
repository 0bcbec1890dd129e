// Speed of the image-to-PDF job: starts the engine like the natives do, asks it to turn
// the JPEG files given on the command line into one PDF and drives it with timer
// ticks until it reports; prints pages and seconds. run.sh sets it beside ImageMagick
// and img2pdf on the same photos. Paths are device paths (DEVICE_ROOT applies).
#include <bmvinterface2/bmv_port.h>
#include <klcommon/kl_engine.h>
#include <platform/device_path.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
int g_result = -1;
void Callback(KlCallbackEvent* event) {
    if (event->type == kKlCbSaveDone) g_result = event->value;
}

// The engine writes its temporary files into its temp folder and the PDF beside its
// device path; under a fresh DEVICE_ROOT neither folder exists yet.
bool MakeFolder(const std::string& device_path) {
    std::string folder = platform::MapDevicePath(device_path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) return true;
    std::fprintf(stderr, "bench_imagetopdf: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <out.pdf> <image>...\n", argv[0]);
        return 2;
    }
    std::string destination = argv[1];
    if (!MakeFolder(BGetTempPath()) ||
        !MakeFolder(destination.substr(0, destination.find_last_of('/') + 1)))
        return 1;
    impNativeSetHeapSize(160);
    KlStartEvent start{};
    start.code = kKlEventStart;
    start.screen_width = 720;
    start.screen_height = 1280;
    if (KlSetGUIEvent(&start, Callback) != kKlAccepted) {
        std::fprintf(stderr, "bench_imagetopdf: the engine did not start\n");
        return 1;
    }
    int pages = argc - 2;
    std::vector<char> block(static_cast<size_t>(pages) * kKlPathSlot, '\0');
    for (int i = 0; i < pages; ++i) strncpy(block.data() + static_cast<size_t>(i) * kKlPathSlot, argv[i + 2], kKlPathSlot - 1);
    KlImageToPdfRequest request{};
    request.code = kKlEventImageToPdf;
    strncpy(request.destination, argv[1], 1023);
    request.source_count = pages;
    request.paths = block.data();
    auto t0 = std::chrono::steady_clock::now();
    if (KlSetGUIEvent(&request, Callback) != kKlAccepted) {
        std::fprintf(stderr, "bench_imagetopdf: the request was refused\n");
        return 1;
    }
    KlSimpleEvent tick{kKlEventTimer, 0};
    while (g_result < 0) KlSetGUIEvent(&tick, Callback);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    KlSimpleEvent stop{kKlEventShutdown, 0};
    KlSetGUIEvent(&stop, Callback);
    std::printf("%d %.3f %d\n", pages, seconds, g_result);
    if (g_result == 1) return 0;
    std::fprintf(stderr, "bench_imagetopdf: the job failed (result %d)\n", g_result);
    return 1;
}
