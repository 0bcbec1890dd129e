// Start codes, Exp-Golomb codes and sequence parameter sets of H.264 streams handed to the
// writer. The parser reads what a recorder or a file gave it, so every read is bounded by
// the set's length and a damaged set is refused instead of read past.
#include <mp4/avc_sps.h>

#include <cstdlib>

namespace {

// Bits of a byte array, most significant first, that refuse to leave the array: a read
// past the end yields zeros and marks the reader failed.
class BitReader {
public:
    BitReader(const unsigned char* bytes, uint64_t length, uint32_t byteIndex, uint32_t bitIndex)
        : bytes_(bytes), bits_(length * 8), pos_(static_cast<uint64_t>(byteIndex) * 8 + bitIndex) {}

    uint32_t Bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 1) | Bit();
        return value;
    }

    uint32_t Bit() {
        if (pos_ >= bits_) {
            failed_ = true;
            return 0;
        }
        uint32_t bit = (bytes_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
        ++pos_;
        return bit;
    }

    uint32_t Ue() {
        int zeros = 0;
        while (Bit() == 0) {
            if (failed_ || ++zeros > 31) {
                failed_ = true;
                return 0xFFFFFFFFu;
            }
        }
        if (zeros == 0) return 0;
        return ((1u << zeros) - 1) + Bits(zeros);
    }

    int32_t Se() {
        uint32_t k = Ue();
        if (failed_) return 0;
        // k <= 2^32 - 2, so both halves fit a signed 32-bit value.
        return (k & 1) ? static_cast<int32_t>((k >> 1) + 1) : -static_cast<int32_t>(k >> 1);
    }

    bool Failed() const { return failed_; }
    void StoreAt(uint32_t* byteIndex, uint32_t* bitIndex) const {
        *byteIndex = static_cast<uint32_t>(pos_ >> 3);
        *bitIndex = static_cast<uint32_t>(pos_ & 7);
    }

private:
    const unsigned char* bytes_;
    uint64_t bits_;
    uint64_t pos_;
    bool failed_ = false;
};

// The caller of the unbounded readers keeps the code in the array.
constexpr uint64_t kUnbounded = UINT32_MAX;

void SkipScalingList(BitReader& r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && !r.Failed(); ++j) {
        if (next != 0) {
            int delta = r.Se();
            next = ((last + delta) % 256 + 256) % 256;
        }
        if (next != 0) last = next;
        else break;
    }
}

struct Ratio {
    uint16_t w, h;
};
constexpr Ratio kSampleAspect[14] = {{0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33}, {24, 11},
                                     {20, 11}, {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33}, {160, 99}};

void ReadVui(BitReader& r, AVC_SPS* sps) {
    if (r.Bit()) {
        uint32_t idc = r.Bits(8);
        if (idc == 255) {
            sps->sar_width = r.Bits(16);
            sps->sar_height = r.Bits(16);
        } else if (idc < 14) {
            sps->sar_width = kSampleAspect[idc].w;
            sps->sar_height = kSampleAspect[idc].h;
        }
    }
    if (r.Bit()) r.Bit();  // overscan
    if (r.Bit()) {         // video signal type
        r.Bits(4);
        if (r.Bit()) r.Bits(24);
    }
    if (r.Bit()) {  // chroma location
        r.Ue();
        r.Ue();
    }
    sps->timing_info_present_flag = r.Bit();
    if (sps->timing_info_present_flag) {
        sps->num_units_in_tick = r.Bits(32);
        sps->time_scale = r.Bits(32);
        sps->fixed_frame_rate_flag = r.Bit();
    }
}

}  // namespace

int FindAVCStartPos(const unsigned char* bytes, uint32_t length, uint32_t* start, uint32_t* size) {
    *start = 0;
    *size = 0;
    if (!bytes || length <= 2) return 100;
    bool found = false;
    uint32_t i = 0;
    while (i + 2 < length) {
        if (bytes[i] == 0 && bytes[i + 1] == 0) {
            uint32_t codeLength = 0;
            if (bytes[i + 2] == 1) codeLength = 3;
            else if (bytes[i + 2] == 0 && i + 3 < length && bytes[i + 3] == 1) codeLength = 4;
            if (codeLength) {
                if (found) {
                    *size = i - *start;
                    return 100;
                }
                found = true;
                *start = i + codeLength;
                i += codeLength;
                continue;
            }
        }
        ++i;
    }
    if (found) *size = length - *start;
    return 100;
}

uint32_t avc_get_ue(const unsigned char* bytes, uint32_t* byteIndex, uint32_t* bitIndex) {
    BitReader r(bytes, kUnbounded, *byteIndex, *bitIndex);
    uint32_t value = r.Ue();
    r.StoreAt(byteIndex, bitIndex);
    return value;
}

int32_t avc_get_se(const unsigned char* bytes, uint32_t* byteIndex, uint32_t* bitIndex) {
    BitReader r(bytes, kUnbounded, *byteIndex, *bitIndex);
    int32_t value = r.Se();
    r.StoreAt(byteIndex, bitIndex);
    return value;
}

namespace {

// The set's bits without the emulation-prevention bytes (the 03 of each 00 00 03) that
// the stream adds after two zero bytes: x264's timing fields hold such runs, and reading
// them as they stand shifts every field after them.
uint32_t Unescape(const unsigned char* nal, uint32_t length, unsigned char* out) {
    uint32_t n = 0, zeros = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        out[n++] = nal[i];
    }
    return n;
}

int ParseSet(BitReader& r, AVC_SPS* sps);

}  // namespace

int readSeqInfo(const unsigned char* nal, uint32_t length, uint32_t* byteIndex, uint32_t* bitIndex,
                AVC_SPS* sps) {
    if (!nal || !sps) return -1;
    auto* rbsp = static_cast<unsigned char*>(std::malloc(length ? length : 1));
    if (!rbsp) return -1;
    uint32_t rbspLength = Unescape(nal, length, rbsp);
    BitReader r(rbsp, rbspLength, *byteIndex, *bitIndex);
    int rc = ParseSet(r, sps);
    if (rc == 100) r.StoreAt(byteIndex, bitIndex);
    std::free(rbsp);
    return rc;
}

namespace {

int ParseSet(BitReader& r, AVC_SPS* sps) {
    sps->profile_idc = r.Bits(8);
    sps->constraint_flags = r.Bits(8);
    sps->level_idc = r.Bits(8);
    r.Ue();  // seq_parameter_set_id
    uint32_t p = sps->profile_idc;
    // Chroma format 1 (4:2:0) unless a high profile says otherwise; the 4:4:4 and
    // scalable profiles carry the same fields as 100 to 144.
    uint32_t chromaFormat = 1;
    bool separatePlanes = false;
    if (p == 100 || p == 110 || p == 122 || p == 144 || p == 244 || p == 44 || p == 83 || p == 86 || p == 118 ||
        p == 128 || p == 138 || p == 139 || p == 134 || p == 135) {
        chromaFormat = r.Ue();
        if (chromaFormat == 3) separatePlanes = r.Bit();
        r.Ue();                    // bit depths
        r.Ue();
        r.Bit();  // transform bypass
        if (r.Bit()) {
            for (int i = 0; i < 8 && !r.Failed(); ++i)
                if (r.Bit()) SkipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    sps->log2_max_frame_num = r.Ue() + 4;
    sps->pic_order_cnt_type = r.Ue();
    if (r.Failed()) return -1;
    if (sps->pic_order_cnt_type == 0) {
        sps->log2_max_pic_order_cnt_lsb_minus4 = r.Ue();
    } else if (sps->pic_order_cnt_type == 1) {
        sps->delta_pic_order_always_zero_flag = r.Bit();
        sps->offset_for_non_ref_pic = r.Se();
        sps->offset_for_top_to_bottom_field = r.Se();
        sps->num_ref_frames_in_pic_order_cnt_cycle = r.Ue();
        if (r.Failed() || sps->num_ref_frames_in_pic_order_cnt_cycle > 256) return -1;
        for (uint32_t i = 0; i < sps->num_ref_frames_in_pic_order_cnt_cycle; ++i)
            sps->offset_for_ref_frame[i] = static_cast<int16_t>(r.Se());
    } else if (sps->pic_order_cnt_type > 2) {
        return -1;
    }
    r.Ue();   // max_num_ref_frames
    r.Bit();  // gaps_in_frame_num_allowed
    uint64_t w = static_cast<uint64_t>(r.Ue()) + 1;
    uint64_t h = static_cast<uint64_t>(r.Ue()) + 1;
    sps->frame_mbs_only_flag = static_cast<uint8_t>(r.Bit());
    if (!sps->frame_mbs_only_flag) r.Bit();  // mb_adaptive_frame_field
    r.Bit();                                  // direct_8x8_inference
    uint64_t left = 0, right = 0, top = 0, bottom = 0;
    if (r.Bit()) {
        left = r.Ue();
        right = r.Ue();
        top = r.Ue();
        bottom = r.Ue();
    }
    if (r.Failed()) return -1;
    uint64_t fieldFactor = 2 - sps->frame_mbs_only_flag;
    uint64_t fullWidth = 16 * w, fullHeight = 16 * h * fieldFactor;
    // Crop units follow the chroma sampling: 2 x 2 for 4:2:0, 2 x 1 for 4:2:2, 1 x 1 for
    // 4:4:4 and monochrome; field pictures double the vertical one.
    uint64_t unitX = 2, unitY = 2;
    if (chromaFormat == 0 || separatePlanes || chromaFormat == 3) unitX = unitY = 1;
    else if (chromaFormat == 2) unitY = 1;
    uint64_t cropWidth = unitX * (left + right), cropHeight = unitY * fieldFactor * (top + bottom);
    if (cropWidth >= fullWidth || cropHeight >= fullHeight) return -1;
    uint64_t width = fullWidth - cropWidth, height = fullHeight - cropHeight;
    if (width > 0xFFFF || height > 0xFFFF) return -1;
    sps->width = static_cast<uint32_t>(width);
    sps->height = static_cast<uint32_t>(height);
    if (r.Bit()) ReadVui(r, sps);
    return r.Failed() ? -1 : 100;
}

}  // namespace
