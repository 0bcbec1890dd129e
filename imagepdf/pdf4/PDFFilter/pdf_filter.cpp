// The image-to-PDF job (see pdf_filter.h): checks, page sizes from the images and the
// screen, one decoded image and one JPEG page at a time, progress, and the move of the
// finished temporary file over the destination. Fed by the job task; feeds PDFExport.
#include "pdf4/pdf_filter.h"

#include "pdf4/pdf_writer.h"

#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_string.h>
#include <klcommon/kl_task.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_bitmap.h>
#include <klimage/kl_image.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

PDFExport* g_export = nullptr;
char g_open_temp[1024];   // the temporary file the holder writes, while it is open

constexpr int kTempPathSize = 1024;
constexpr char kTempSuffix[] = ".qpkXXXXXX";

void SetError(int32_t code) {
    KlLastError = code;
    KlErrorHook();
}

void EndProgress() {
    g_klState.progress_current = g_klState.progress_total;
    g_klState.job_state = kKlJobEnded;
}

void AdvanceProgress(int step) {
    int next = g_klState.progress_current + step;
    g_klState.progress_current = next > g_klState.progress_total ? g_klState.progress_total : next;
}

// The temporary folder exists and a file can be made in it.
bool TempFolderUsable() {
    const char* temp = KlGetTempPath();
    if (!temp) {
        SetError(-17);
        return false;
    }
    int n = static_cast<int>(strlen(temp));
    char* folder = static_cast<char*>(KlHeapAlloc(n + 1 + 18));
    if (!folder) return false;
    memcpy(folder, temp, static_cast<size_t>(n) + 1);
    if (n > 0 && folder[n - 1] == '/') folder[--n] = '\0';
    if (!KlFileExists(folder)) {
        KlHeapFree(folder);
        SetError(-17);
        return false;
    }
    // The probe gets a fresh name so that it never follows or clobbers an existing file.
    strcat(folder, "/test.testXXXXXX");
    KlFile* probe = KlFileCreateTemp(folder);
    if (probe) {
        KlFileClose(probe);
        KlFileRemove(folder);
    }
    KlHeapFree(folder);
    return probe != nullptr;
}

struct PageSize {
    int32_t width;
    int32_t height;
};

// PDF viewers take no page side above 14,400 units; a larger picture's page keeps its
// shape within that.
constexpr int32_t kMaxPageSide = 14400;

PageSize FitPage(int32_t w, int32_t h) {
    if (w <= kMaxPageSide && h <= kMaxPageSide) return {w, h};
    int64_t side = w > h ? w : h;
    PageSize p{static_cast<int32_t>(int64_t{w} * kMaxPageSide / side),
               static_cast<int32_t>(int64_t{h} * kMaxPageSide / side)};
    if (p.width < 1) p.width = 1;
    if (p.height < 1) p.height = 1;
    return p;
}

// The picture at its page size, or smaller while the heap cannot hold it there with room
// for its JPEG (the rule the JPEG decoder keeps by itself, here for every codec): it is
// decoded again at half the size and drawn at the page's. The last page's bitmap goes
// first, so that it takes no room from this one; a picture that decoded once is never
// lost to a smaller try that fails.
bool DecodePage(KlImage* image, const char* path, int32_t w, int32_t h, KlImageEffects* options) {
    int32_t good_w = 0, good_h = 0;
    for (;;) {
        image->Clear(true);
        KlLastError = 1;
        bool decoded = image->Decode(path, 0, w, h, 0, options, nullptr);
        int64_t room = KlHeapGetSize() - KlHeapBytesTaken();
        bool small = w <= 64 && h <= 64;
        if (decoded) {
            const KlBitmap* b = image->bitmap;
            if (small || room >= static_cast<int64_t>(b->width) * KlBitmapRows(b)) return true;
            good_w = w, good_h = h;
        } else if (good_w) {
            image->Clear(true);
            return image->Decode(path, 0, good_w, good_h, 0, options, nullptr);
        } else if (small || KlLastError != -1 || static_cast<int64_t>(w) * h * 4 <= room) {
            return false;
        }
        w = w > 1 ? (w + 1) / 2 : 1;
        h = h > 1 ? (h + 1) / 2 : 1;
    }
}

// The white page of a picture that cannot be read: at the page's size, or smaller when
// that would take more than a quarter of the heap left (white shows the same at any size).
void BlankPage(KlImage* image, int32_t w, int32_t h) {
    image->Clear(true);
    int64_t room = KlHeapGetSize() - KlHeapBytesTaken();
    auto halve = [&] {
        w = w > 1 ? (w + 1) / 2 : 1;
        h = h > 1 ? (h + 1) / 2 : 1;
    };
    while (static_cast<int64_t>(w) * h * 2 > room / 4 && (w > 1 || h > 1)) halve();
    while (!image->CreateBlank(w, h, 16) && (w > 1 || h > 1)) halve();
    image->Fill(0xFFFFFF, 255);
}

}  // namespace

// Runs before the heap goes back: a job ended by shutdown or a fatal error skipped the
// driver's clean-up, so its file is closed and its temporary file removed here.
void KlJobReset() {
    if (g_export) {
        char temp[sizeof(g_open_temp)];
        memcpy(temp, g_open_temp, sizeof(temp));
        PDFFilterEnd(0);
        if (temp[0]) KlFileRemove(temp);
    }
    g_export = nullptr;
    g_open_temp[0] = '\0';
}

bool PDFFilterBegin(char* path, const int32_t* rect, int pages) {
    if (!g_export) {
        void* p = KlHeapAlloc(sizeof(PDFExport));
        if (!p) return false;
        g_export = new (p) PDFExport();
    }
    bool opened = g_export->Open(path, rect, pages) != 0;
    snprintf(g_open_temp, sizeof(g_open_temp), "%s", path);
    return opened;
}

bool PDFFilterAddPage(int page, const int32_t* page_rect, KlImage* image, const int32_t* image_rect) {
    return g_export && g_export->AddImagePage(page, page_rect, image, image_rect);
}

bool PDFFilterEnd(int complete) {
    if (!g_export) return false;
    bool ok = g_export->Close(complete);
    g_export->~PDFExport();
    KlHeapFree(g_export);
    g_export = nullptr;
    g_open_temp[0] = '\0';
    return ok;
}

int16_t PDFFilterImagesToPDF(const char* destination, int count, const char* paths, int32_t W, int32_t H) {
    int step = count > 0 ? (g_klState.progress_total - 5 - g_klState.progress_current) / count : 0;
    g_klState.job_state = kKlJobConverting;
    AdvanceProgress(5);
    KlTaskYield();

    const char* dot = strrchr(destination, '.');
    if (!dot) return 0;
    KlString extension;
    extension.InitFromAscii(dot);
    KlString lower = extension.Lower();
    lower.ToAscii();
    if (lower.Find(".pdf") < 0) {
        extension.Release();
        lower.Release();
        EndProgress();
        return 0;
    }

    int32_t sw = KlGetScreenWidth(), sh = KlGetScreenHeight();
    int32_t L = sw > sh ? sw : sh, S = sw > sh ? sh : sw;

    // A destination whose temporary name would not fit the buffer is refused.
    size_t destination_length = strlen(destination);
    if (destination_length + sizeof(kTempSuffix) > kTempPathSize || count <= 0) {
        if (count > 0) SetError(-1);
        extension.Release();
        lower.Release();
        EndProgress();
        return 0;
    }
    void* image_block = KlHeapAlloc(sizeof(KlImage));
    auto* sizes = static_cast<PageSize*>(KlHeapCalloc(count, sizeof(PageSize)));
    if (!image_block || !sizes) {
        KlHeapFree(image_block);
        KlHeapFree(sizes);
        extension.Release();
        lower.Release();
        SetError(-1);
        EndProgress();
        return 0;
    }
    KlImage* image = new (image_block) KlImage();
    // Cancels and fatal errors leave this frame by long jumps: the options sit in a frame
    // holder and are ended on every way out.
    KlFrameObject<KlImageEffects> options;
    options.Make();
    char temp_path[kTempPathSize] = {};
    snprintf(temp_path, sizeof(temp_path), "%s%s", destination, kTempSuffix);

    bool fixed = W != -1 && H != -1;
    for (int i = 0; i < count; ++i) {
        const char* path = paths + static_cast<size_t>(i) * kKlPathSlot;
        KlImageInfo info{};
        bool readable = KlImage::GetInfo(path, &info) && info.width > 0 && info.height > 0;
        if (fixed) {
            if (!readable) {
                sizes[i] = {S, L};
            } else if (info.width < W && info.height != 0) {
                sizes[i] = {info.width, info.height};
            } else {
                float rw = static_cast<float>(W) / static_cast<float>(info.width);
                float rh = static_cast<float>(H) / static_cast<float>(info.height);
                float r = rw < rh ? rw : rh;
                r = static_cast<float>(static_cast<int32_t>(r * 100.0f)) / 100.0f;
                sizes[i] = {static_cast<int32_t>(static_cast<float>(info.width) * r),
                            static_cast<int32_t>(r * static_cast<float>(info.height))};
            }
        } else {
            PageSize shown = readable ? FitPage(info.width, info.height) : PageSize{S, L};
            sizes[i] = shown;
            if (readable && shown.height > L && shown.width > S) {
                S = shown.width;
                L = shown.height;
            }
        }
        sizes[i] = FitPage(sizes[i].width, sizes[i].height);
        // A page side of 0 would make an empty image; the smallest page is 1 x 1.
        if (sizes[i].width < 1) sizes[i].width = 1;
        if (sizes[i].height < 1) sizes[i].height = 1;
    }

    int32_t document[4] = {0, 0, fixed ? W : S, fixed ? H : L};
    volatile int16_t result = 0;
    if (!PDFFilterBegin(temp_path, document, count)) {
        SetError(-1);
    } else {
        KlTryFrame frame;
        bib_try(frame) {
            bool added = true;
            for (int i = 0; i < count && added; ++i) {
                const char* path = paths + static_cast<size_t>(i) * kKlPathSlot;
                int32_t w = sizes[i].width, h = sizes[i].height;
                if (!DecodePage(image, path, w, h, options.get())) BlankPage(image, w, h);
                int32_t page_rect[4], image_rect[4];
                if (fixed) {
                    int32_t x = (W - w) / 2, y = (H - h) / 2;
                    page_rect[0] = 0, page_rect[1] = 0, page_rect[2] = W, page_rect[3] = H;
                    image_rect[0] = x, image_rect[1] = y, image_rect[2] = x + w, image_rect[3] = y + h;
                } else {
                    page_rect[0] = image_rect[0] = 0;
                    page_rect[1] = image_rect[1] = 0;
                    page_rect[2] = image_rect[2] = w;
                    page_rect[3] = image_rect[3] = h;
                }
                added = PDFFilterAddPage(i + 1, page_rect, image, image_rect);
                if (added) {
                    AdvanceProgress(step);
                    KlTaskYield();
                }
            }
            if (!added) {
                SetError(-1);
                PDFFilterEnd(0);
                KlFileRemove(temp_path);
            } else if (!PDFFilterEnd(1) || KlFileReplace(temp_path, destination) != 0) {
                // The old destination stays as it was; the partial file goes.
                SetError(-1);
                KlFileRemove(temp_path);
            } else {
                result = 1;
            }
        }
        bib_catch(frame) {
            PDFFilterEnd(0);
            KlFileRemove(temp_path);
            KlHeapFree(sizes);
            image->~KlImage();
            KlHeapFree(image_block);
            options.Destroy();
            extension.Release();
            lower.Release();
            EndProgress();
            KlRethrow(frame.owner);
        }
        KlTryEnd(&frame);
    }
    KlHeapFree(sizes);
    image->~KlImage();
    KlHeapFree(image_block);
    options.Destroy();
    EndProgress();
    extension.Release();
    lower.Release();
    return result;
}

int KlImageToPDF(KlJobEvent* event) {
    g_klState.job_state = kKlJobStarted;
    g_klState.progress_total = 100;
    g_klState.progress_current = 0;
    g_klState.last_percent = -1;
    AdvanceProgress(1);
    KlTaskYield();

    int result = 0;
    if (event->unfit_path) {
        // A cut path names another file: converting it would put a wrong page in.
        SetError(kKlErrorPathTooLong);
    } else if (TempFolderUsable()) {
        int32_t W = event->page_width, H = event->page_height;
        bool size_ok = true;
        if (W == 0 && H == 0) {
            event->page_width = event->page_height = W = H = -1;
        } else {
            size_ok = W >= KlGetScreenWidth() / 2 && H >= KlGetScreenHeight() / 2;
        }
        if (size_ok) result = PDFFilterImagesToPDF(event->destination, event->count, event->paths, W, H);
    }
    EndProgress();
    return result;
}

int KlJobImageToPDF(KlTask*, KlScheduler*, KlJobEvent* event) {
    if (!event || event->code != kKlEventJob) return 0;
    KlLastError = 1;
    KlReportProgress(event->source_code, event->callback, 1, kKlCbProgressStart, 0);
    KlSetProgressMode(1);
    int result = KlImageToPDF(event);
    KlSetProgressMode(0);
    KlCallbackEvent done{kKlEventImageToPdf, kKlCbSaveDone, result, nullptr};
    if (event->callback) KlCallHost(event->callback, &done);
    return 0;
}
