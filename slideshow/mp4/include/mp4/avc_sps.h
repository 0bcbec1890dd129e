// H.264 stream helpers of the movie writer: where the NAL units of an access unit begin
// and end, the Exp-Golomb readers, and the sequence parameter set parser that gives the
// writer the avcC profile bytes and the cropped picture size.
#pragma once

#include <cstdint>

struct AVC_SPS {
    uint32_t profile_idc;
    uint32_t level_idc;
    uint32_t constraint_flags;
    uint32_t log2_max_frame_num;
    uint32_t pic_order_cnt_type;
    uint32_t num_ref_frames_in_pic_order_cnt_cycle;
    uint32_t log2_max_pic_order_cnt_lsb_minus4;
    uint32_t delta_pic_order_always_zero_flag;
    int32_t offset_for_non_ref_pic;
    int32_t offset_for_top_to_bottom_field;
    uint8_t frame_mbs_only_flag;
    int16_t offset_for_ref_frame[256];
    uint32_t timing_info_present_flag;
    uint32_t num_units_in_tick;
    uint32_t time_scale;
    uint32_t fixed_frame_rate_flag;
    uint32_t width;
    uint32_t height;
    uint32_t sar_width;
    uint32_t sar_height;
};

#pragma GCC visibility push(default)

// 100. start is the index after the first start code (3 or 4 bytes), size the bytes up to
// the next start code or the end; both 0 when there is no start code.
int FindAVCStartPos(const unsigned char* bytes, uint32_t length, uint32_t* start, uint32_t* size);

// ue(v) and se(v) at byteIndex/bitIndex (0 = most significant bit), which move on. The
// caller keeps the code inside the array; a code of more than 31 leading zeros gives
// 0xFFFFFFFF (ue) or 0 (se).
uint32_t avc_get_ue(const unsigned char* bytes, uint32_t* byteIndex, uint32_t* bitIndex);
int32_t avc_get_se(const unsigned char* bytes, uint32_t* byteIndex, uint32_t* bitIndex);

// Parses the set (the whole NAL unit, header byte included, length bytes) from
// byteIndex/bitIndex (1 and 0: after the header byte) into sps, which the caller zeroed;
// emulation-prevention bytes are dropped first, and the indexes left count in the set
// without them.
// 100; -1 when pic_order_cnt_type is above 2, a read would leave the set, an Exp-Golomb
// code has more than 31 leading zeros, the set announces more than 256 reference
// offsets, or the picture is not 1..65535 luma samples each way.
int readSeqInfo(const unsigned char* nal, uint32_t length, uint32_t* byteIndex, uint32_t* bitIndex,
                AVC_SPS* sps);

#pragma GCC visibility pop
