// The DCT decoder over libjpeg. libjpeg's fatal errors come back by a long jump to the
// function that called into it, so those functions hold no object with a destructor.
#include "pdfreader/pdf_decoders.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

struct PDFJpegState {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    jpeg_source_mgr source;
    jmp_buf jump;
    PDFDCTDecoder* owner;
    bool created;
    bool started;
};

namespace {

const uint8_t kEndOfImage[2] = {0xFF, 0xD9};

void ErrorExit(j_common_ptr info) {
    auto* state = reinterpret_cast<PDFJpegState*>(info);   // info is the first member
    longjmp(state->jump, 1);
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    auto* state = reinterpret_cast<PDFJpegState*>(info);
    const uint8_t* bytes;
    int n;
    if (!state->owner->FillInput(&bytes, &n)) {
        // The data ended: an end-of-image marker lets libjpeg finish what it has.
        bytes = kEndOfImage;
        n = 2;
    }
    state->source.next_input_byte = bytes;
    state->source.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long n) {
    auto* state = reinterpret_cast<PDFJpegState*>(info);
    while (n > 0) {
        if (state->source.bytes_in_buffer == 0) FillInput(info);
        long take = static_cast<long>(state->source.bytes_in_buffer);
        if (take > n) take = n;
        state->source.next_input_byte += take;
        state->source.bytes_in_buffer -= static_cast<size_t>(take);
        n -= take;
    }
}

void TermSource(j_decompress_ptr) {}

void JpegError() { KlSetLastError(16); }

}  // namespace

PDFDCTDecoder::~PDFDCTDecoder() { Destroy(); }

void PDFDCTDecoder::Destroy() {
    if (jpeg_) {
        if (jpeg_->created) jpeg_destroy_decompress(&jpeg_->info);
        PDFFree(jpeg_);
        jpeg_ = nullptr;
    }
    PDFFree(row_);
    row_ = nullptr;
    row_read_ = row_end_ = 0;
}

bool PDFDCTDecoder::FillInput(const uint8_t** bytes, int* n) {
    static const uint8_t kStart[2] = {0xFF, 0xD8};
    if (step_ == 0) {
        step_ = 1;
        *bytes = kStart;
        *n = 2;
        return true;
    }
    int got = 0;
    if (source_->Kind() == kPDFFileStream) {
        got = static_cast<PDFFileStream*>(source_)->ReadBlock(input_, sizeof(input_));
        if (got < 0) got = 0;
    } else {
        while (got < static_cast<int>(sizeof(input_))) {
            int c = source_->NextByte();
            if (c < 0) break;
            input_[got++] = static_cast<uint8_t>(c);
        }
    }
    *bytes = input_;
    *n = got;
    return got > 0;
}

void PDFDCTDecoder::Reset() {
    source_->Reset();
    Destroy();
    error_ = false;
    // Whatever comes before the start-of-image marker is not the picture's.
    int c, previous = -1;
    while ((c = source_->NextByte()) >= 0) {
        if (previous == 0xFF && c == 0xD8) break;
        previous = c;
    }
    if (c < 0) {
        error_ = true;
        return;
    }
    jpeg_ = static_cast<PDFJpegState*>(PDFMalloc(sizeof(PDFJpegState)));
    if (!jpeg_) {
        error_ = true;
        KlSetLastError(-1);
        return;
    }
    memset(static_cast<void*>(jpeg_), 0, sizeof(PDFJpegState));
    jpeg_->owner = this;
    step_ = 0;
    jpeg_->info.err = jpeg_std_error(&jpeg_->error);
    jpeg_->error.error_exit = ErrorExit;
    jpeg_->error.output_message = OutputMessage;
    if (setjmp(jpeg_->jump) != 0) {
        error_ = true;
        JpegError();
        Destroy();
        return;
    }
    jpeg_create_decompress(&jpeg_->info);
    jpeg_->created = true;
    jpeg_->source.init_source = InitSource;
    jpeg_->source.fill_input_buffer = ::FillInput;
    jpeg_->source.skip_input_data = SkipInput;
    jpeg_->source.resync_to_restart = jpeg_resync_to_restart;
    jpeg_->source.term_source = TermSource;
    jpeg_->info.src = &jpeg_->source;
    if (jpeg_read_header(&jpeg_->info, TRUE) != JPEG_HEADER_OK) {
        error_ = true;
        JpegError();
        Destroy();
        return;
    }
    jpeg_->info.dct_method = JDCT_IFAST;
    jpeg_->info.do_fancy_upsampling = FALSE;
    jpeg_->info.do_block_smoothing = FALSE;
    jpeg_->info.two_pass_quantize = FALSE;
    jpeg_->info.scale_num = 8;
    jpeg_->info.scale_denom = 8;
    if (!jpeg_start_decompress(&jpeg_->info)) {
        error_ = true;
        JpegError();
        Destroy();
        return;
    }
    jpeg_->started = true;
    int64_t row = int64_t{jpeg_->info.output_width} * jpeg_->info.output_components;
    row_ = row > 0 && row < 0x7fffffff ? static_cast<uint8_t*>(PDFMalloc(static_cast<int>(row))) : nullptr;
    if (!row_) {
        error_ = true;
        KlSetLastError(-1);
        Destroy();
    }
}

bool PDFDCTDecoder::NextRow() {
    if (error_ || !jpeg_ || !jpeg_->started) return false;
    if (jpeg_->info.output_scanline >= jpeg_->info.output_height) return false;
    if (setjmp(jpeg_->jump) != 0) {
        error_ = true;
        JpegError();
        Destroy();
        return false;
    }
    JSAMPROW rows[1] = {row_};
    if (jpeg_read_scanlines(&jpeg_->info, rows, 1) != 1) return false;
    row_read_ = 0;
    row_end_ = static_cast<int>(jpeg_->info.output_width * jpeg_->info.output_components);
    return true;
}

int PDFDCTDecoder::NextByte() {
    if (row_read_ >= row_end_ && !NextRow()) return -1;
    return row_[row_read_++];
}

int PDFDCTDecoder::PeekByte() {
    if (row_read_ >= row_end_ && !NextRow()) return -1;
    return row_[row_read_];
}

PDFString* PDFDCTDecoder::PSFilterText(int level, const char* indent) {
    return level < 2 ? nullptr : ChainText(level, indent, "<< >> /DCTDecode filter\n");
}
