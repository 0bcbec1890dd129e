// Byte layout of a T-DMB recording: TS packets, PSI sections, PES and the MPEG-4 systems
// descriptors, with the constants that the demultiplexer and the test-side writer share.
// Read by the demultiplexer and the table parsers; written by dmb/tools.
#ifndef DMB_TSDEMUX_TS_FORMAT_H
#define DMB_TSDEMUX_TS_FORMAT_H

#include <cstdint>

namespace dmb {

// TS packet (188 bytes, big-endian bit fields)
//   byte 0      sync_byte 0x47
//   byte 1      b7 transport_error_indicator, b6 payload_unit_start_indicator,
//               b5 transport_priority, b4..0 PID high bits
//   byte 2      PID low bits (13-bit PID)
//   byte 3      b7..6 transport_scrambling_control, b5..4 adaptation_field_control
//               (1 payload, 2 adaptation field only, 3 both), b3..0 continuity_counter
//   byte 4      adaptation_field_length L (when adaptation_field_control & 2)
//   byte 5      flags: discontinuity, random_access, ES priority, PCR, OPCR,
//               splicing point, private data, extension (b7..b0)
//   6 bytes     PCR: 33-bit base, 6 reserved bits, 9-bit extension (when PCR flag)
//   then        payload: 184 bytes, or 183 - L after an adaptation field
constexpr int kTsPacketSize = 188;
constexpr uint8_t kTsSyncByte = 0x47;
constexpr int kTsHeaderSize = 4;
constexpr int kTsPayloadMax = 184;
constexpr uint32_t kPidPat = 0;
constexpr uint32_t kPidNone = 8191;

// PSI section: table_id (1), section_syntax_indicator/private/reserved/section_length
// (12 bits) (2), then section_length bytes ending with CRC_32. A packet that starts a
// section carries a pointer_field byte first: the bytes before the new section finish the
// previous one.
constexpr int kSectionHeaderSize = 3;
constexpr int kSectionCrcSize = 4;
constexpr uint8_t kTableIdPat = 0x00;
constexpr uint8_t kTableIdPmt = 0x02;
constexpr uint8_t kTableIdSceneDescription = 0x04;
constexpr uint8_t kTableIdObjectDescriptor = 0x05;

// PMT stream types of MPEG-4 systems carriage.
constexpr uint8_t kStreamTypeSlPes = 0x12;       // SL-packetised stream in PES
constexpr uint8_t kStreamTypeSlSections = 0x13;  // SL-packetised stream in 14496 sections

// PES header: 00 00 01, stream_id (1), PES_packet_length (2), flags (2: '10' scrambling
// priority alignment copyright original / PTS_DTS_flags ...), PES_header_data_length (1),
// header data (PTS: 5 bytes '0010' PTS[32..30] 1 PTS[29..15] 1 PTS[14..0] 1).
constexpr uint8_t kStreamIdSl = 0xFA;  // ISO/IEC 14496-1 SL-packetised stream
constexpr int kPesFixedHeaderSize = 9;
constexpr int kPesHeaderDataKept = 32;

// MPEG-2 descriptors in the PMT.
constexpr uint8_t kTagSlDescriptor = 30;   // tag, length 2, ES_ID (16)
constexpr uint8_t kTagIodDescriptor = 29;  // tag, length, Scope_of_IOD_label, IOD_label, IOD

// ISO/IEC 14496-1 descriptor tags (each followed by an expandable size: 7 bits a byte,
// top bit set when another byte follows).
constexpr uint8_t kTagObjectDescriptor = 0x01;
constexpr uint8_t kTagObjectDescriptorUpdate = 0x01;  // command tag of the OD stream
constexpr uint8_t kTagInitialObjectDescriptor = 0x02;
constexpr uint8_t kTagEsDescriptor = 0x03;
constexpr uint8_t kTagDecoderConfigDescriptor = 0x04;
constexpr uint8_t kTagDecoderSpecificInfo = 0x05;
constexpr uint8_t kTagSlConfigDescriptor = 0x06;
constexpr int kMaxSizeBytes = 4;

// DecoderConfigDescriptor values the bitstream object selects on.
constexpr int kStreamTypeObjectDescriptor = 1;
constexpr int kStreamTypeSceneDescription = 3;
constexpr int kStreamTypeVisual = 4;
constexpr int kStreamTypeAudio = 5;
constexpr int kObjectTypeAvc = 0x21;
constexpr int kObjectTypeMpeg4Audio = 0x40;
constexpr int kAudioObjectTypeErBsac = 22;

// Demultiplexer channel kinds.
constexpr int kKindSection = 4096;
constexpr int kKindPesRaw = 4097;
constexpr int kKindPesFirst = 4098;
constexpr int kKindPesLast = 4100;
constexpr int kKindSl = 4101;
constexpr int kKindSlAudio = 4102;
constexpr int kKindSlVideo = 4103;  // also skips the 4-byte start code before a NAL unit

// Events passed to a channel's callback; the non-zero ones are also its error-mask bits.
constexpr int kEventData = 0;
constexpr int kEventNoPayload = 1;
constexpr int kEventContinuity = 4;
constexpr int kEventTransportError = 8;
constexpr unsigned kEventMaskAll = 63;

}  // namespace dmb

#endif
