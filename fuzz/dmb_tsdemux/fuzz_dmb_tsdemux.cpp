// Feeds arbitrary bytes to every parser of the T-DMB demultiplexer: the section and
// descriptor parsers, the TS, PES and SL header parsers behind two demultiplexer channels,
// and the whole bitstream object reading the bytes as a recording. No input may crash,
// hang or read outside its buffer.
#include <dmb/DMBBitstreamObject.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../quiet_log.h"
#include "tdmb.h"
#include "ts_demuxer.h"

namespace {

using TDMB = android::DMBBitstreamObject::TDMB;

void Sink(void*, unsigned int, int, unsigned char* data, int length, long long) {
    // Touch every delivered byte so that a bad length shows up under the sanitizers.
    volatile unsigned sum = 0;
    for (int i = 0; i < length; ++i) sum = sum + data[i];
}

void Parsers(const uint8_t* data, int size) {
    auto t = std::make_unique<TDMB>();
    t->parsePAT(data, size);
    t->parsePMT(data, size);
    t->parseISO14496Section(data, size);
    android::_IOD_DESCRIPTOR_ iod;
    t->parseIODDescriptor(data, iod, size);
    auto update = std::make_unique<android::_OBJECT_DESCRIPTOR_UPDATE_>();
    t->parseObjectDescriptorUpdate(data, *update, size);
    android::_SL_CONFIG_DESCRIPTOR_ sl = {};
    int used = TDMB::parseSLConfigDescriptor(data, sl, size);
    if (used > 0) {
        android::_SL_PACKET_ packet;
        TDMB::parseSLPacket(data + used, sl, packet, size - used);
    }
    int a, b, c, d;
    TDMB::parseAudioDecoderSpecificInfo(data, size, &a, &b, &c, &d);
}

void Demuxer(const uint8_t* data, int size) {
    if (size < 188 + 16) return;
    dmb::TSDemuxer demuxer;
    unsigned int section = 0, stream = 0;
    demuxer.open_channel(dmb::kKindSection, section);
    demuxer.open_channel(dmb::kKindSl + data[0] % 3, stream);
    const dmb::_tsFilter sectionFilter = {static_cast<uint32_t>(((data[1] & 0x1F) << 8) | data[2]), 0, 0, 0};
    const dmb::_tsFilter streamFilter = {static_cast<uint32_t>(((data[3] & 0x1F) << 8) | data[4]), 0, 0, 0};
    dmb::_slFilter sl = {};
    sl.useAccessUnitStartFlag = data[5] & 1;
    sl.useAccessUnitEndFlag = (data[5] >> 1) & 1;
    sl.useRandomAccessPointFlag = (data[5] >> 2) & 1;
    sl.usePaddingFlag = (data[5] >> 3) & 1;
    sl.useTimeStampsFlag = (data[5] >> 4) & 1;
    sl.useIdleFlag = (data[5] >> 5) & 1;
    sl.timeStampLength = data[6];
    sl.OCRLength = data[7];
    sl.AU_Length = data[8];
    sl.instantBitrateLength = data[9];
    sl.degradationPriorityLength = data[10] & 0x0F;
    sl.AU_seqNumLength = data[11] & 0x1F;
    sl.packetSeqNumLength = data[12] & 0x1F;
    demuxer.set_channel(section, &sectionFilter, nullptr, &demuxer, Sink);
    demuxer.set_channel(stream, &streamFilter, &sl, &demuxer, Sink);
    demuxer.start_channel(section);
    demuxer.start_channel(stream);
    demuxer.feed(data + 16, size - 16);
}

void Object(const uint8_t* data, size_t size) {
    int fd = memfd_create("rec", 0);
    if (fd < 0) return;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        android::DMBBitstreamObject o;
        o.init(fd, 0, static_cast<int64_t>(size), false);
        o.getDecoderSpecInfo();
        o.openDMBStreamDemux(4);
        o.openDMBStreamDemux(5);
        std::vector<uint8_t> buf(android::DMBBitstreamObject::kVideoFrameLimit);
        uint32_t s = 0, t = 0, pos = 0;
        // Each call reads one packet or ends: the number of calls is bounded by the size.
        for (size_t i = 0; i <= size / 188 + 2 && o.readTSPacket(1) != 1; ++i) {
            while (o.getNextFrame(4, buf.data(), &s, &t, false) == 0) {
            }
        }
        if (o.adjustBaseTime(100, &pos) == 0) o.resetDMBFile(static_cast<int>(pos));
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size > 1 << 20) return 0;
    Parsers(data, static_cast<int>(size));
    Demuxer(data, static_cast<int>(size));
    Object(data, size);
    return 0;
}
