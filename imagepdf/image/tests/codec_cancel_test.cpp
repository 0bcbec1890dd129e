// A cancel waiting for the job task lands at a codec's first row yield: every codec that
// yields (PNG, BMP, GIF, TIFF) gives back all the engine heap the decode took, closes the
// decode file and passes the cancel on, whether it reads a file or a buffer in memory.
#include "codec_support.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_task.h>
#include <klcommon/kl_try.h>

namespace {

struct Outcome {
    int32_t code = -1;
    bool file_slot_clear = false;
    int64_t heap_before = 0, heap_after = 0;
};
Outcome g_outcome;

// Each case in its own process (the engine and its job are process-wide).
class CodecCancel : public imgtest::Engine {
public:
    void CancelAtFirstYield(const std::string& name, const std::string& options, bool memory = false) {
        std::string path = imgtest::MagickFixture(*this, name, options, 300, 200, "");
        std::vector<uint8_t> bytes = imgtest::ReadFile(path);
        g_outcome = Outcome{};
        host::SetJob([path, memory, &bytes](KlTask* task, KlScheduler*, KlJobEvent* event) {
            KlImage image;
            KlImageEffects none;
            g_outcome.heap_before = KlHeapBytesTaken();
            task->pending = 1;
            task->pending_code = kKlCodeCancel;
            KlTryFrame frame;
            // Unlike Decode, DecodeAtOffset leaves the task's may-yield flag as it is.
            bib_try(frame) {
                if (memory) image.DecodeMemory(bytes.data(), static_cast<int>(bytes.size()), 0, 150, 100, 0, &none);
                else image.DecodeAtOffset(path.c_str(), 0, 150, 100, 0, &none, nullptr);
            }
            bib_catch(frame) {
                g_outcome.code = frame.code;
                g_outcome.file_slot_clear = KlImageDecodeFile() == nullptr;
                g_outcome.heap_after = KlHeapBytesTaken();
            }
            KlTryEnd(&frame);
            KlCallbackEvent done{event->source_code, kKlCbSaveDone, 1, nullptr};
            KlCallHost(event->callback, &done);
            return 0;
        });
        ASSERT_EQ(host::Convert({path}, Path("out.pdf")), kKlAccepted);
        host::TickUntilSaved(50);
        EXPECT_EQ(g_outcome.code, kKlCodeCancel);
        EXPECT_TRUE(g_outcome.file_slot_clear);
        EXPECT_EQ(g_outcome.heap_after, g_outcome.heap_before);
    }
};

TEST_F(CodecCancel, Png) { CancelAtFirstYield("c.png", "PNG32:"); }
TEST_F(CodecCancel, Bmp) { CancelAtFirstYield("c.bmp", "bmp3:"); }
TEST_F(CodecCancel, Gif) { CancelAtFirstYield("c.gif", "-colors 100 GIF:"); }
TEST_F(CodecCancel, Tiff) { CancelAtFirstYield("c.tif", "-compress lzw TIFF:"); }
TEST_F(CodecCancel, PngFromMemory) { CancelAtFirstYield("c.png", "PNG32:", true); }
TEST_F(CodecCancel, BmpFromMemory) { CancelAtFirstYield("c.bmp", "bmp3:", true); }
TEST_F(CodecCancel, GifFromMemory) { CancelAtFirstYield("c.gif", "-colors 100 GIF:", true); }
TEST_F(CodecCancel, TiffFromMemory) { CancelAtFirstYield("c.tif", "-compress lzw TIFF:", true); }

}  // namespace
