// The player's HEVC demuxer: libavformat reads the container; the packets and their
// times become access units.
#include "hevc_units.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace bodyplayer {

namespace {
constexpr uint32_t kFramePeriodMs = 40;
}

// Units are appended and config is set only when an hvcC record is found, so the caller passes a
// fresh HevcStream.
bool ReadHevcStream(const std::string& path, HevcStream* stream) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    const int index = ok ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    // A failed probe leaves index at -1, and the short circuit then keeps it from indexing
    // streams.
    ok = index >= 0 && format->streams[index]->codecpar->codec_id == AV_CODEC_ID_HEVC;
    AVPacket* packet = ok ? av_packet_alloc() : nullptr;
    if (packet != nullptr) {
        const AVStream* s = format->streams[index];
        const AVCodecParameters* par = s->codecpar;
        stream->width = par->width;
        stream->height = par->height;
        if (par->extradata_size > 0 && par->extradata[0] == 1)  // an hvcC record, not start codes
            stream->config.assign(par->extradata, par->extradata + par->extradata_size);
        const AVRational ms{1, 1000};
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && packet->size > 0) {
                HevcUnit unit;
                unit.data.assign(packet->data, packet->data + packet->size);
                // If either time is missing, both come from the count of units stored so far: the
                // third unit gets 2 * 40 = 80 ms.
                if (packet->pts == AV_NOPTS_VALUE || packet->dts == AV_NOPTS_VALUE) {
                    unit.dts = unit.pts = uint32_t(stream->units.size()) * kFramePeriodMs;
                } else {
                    // Container ticks become milliseconds: with a time base of 1/12800, 512 ticks
                    // give 40.
                    unit.dts = uint32_t(av_rescale_q(packet->dts, s->time_base, ms));
                    unit.pts = uint32_t(av_rescale_q(packet->pts, s->time_base, ms));
                }
                stream->units.push_back(std::move(unit));
            }
            // Packets of other streams hold a reference too, so this runs for skipped ones as
            // well.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    // ok stays true when the packet allocation fails; the empty unit list then makes the result
    // false.
    return ok && !stream->units.empty();
}

}  // namespace bodyplayer
