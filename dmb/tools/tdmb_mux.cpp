// Wraps an H.264 Annex B file and dummy ER BSAC (or MUSICAM) audio frames into a T-DMB
// recording (see ts_writer.h). Used by the demo, the benchmark and the player stand-in's
// tests; --pcr-only puts PCR-only packets inside every video PES, --drop-every N removes
// every N-th packet as a lossy reception does.
//   tdmb_mux [--repeat N] [--fps F] [--no-audio] [--musicam] [--pes-pts] [--pcr-only]
//            [--drop-every N] input.h264 output.ts
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ts_writer.h"

int main(int argc, char** argv) {
    int repeat = 1;
    int fps = 25;
    int dropEvery = 0;
    dmbfix::RecordingPlan plan;
    plan.mediaSl = dmbfix::DefaultMediaSl();
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (!std::strcmp(argv[arg], "--repeat") && arg + 1 < argc) repeat = std::atoi(argv[++arg]);
        else if (!std::strcmp(argv[arg], "--fps") && arg + 1 < argc) fps = std::atoi(argv[++arg]);
        else if (!std::strcmp(argv[arg], "--no-audio")) plan.withAudio = false;
        else if (!std::strcmp(argv[arg], "--pes-pts")) plan.pesPts = true;
        else if (!std::strcmp(argv[arg], "--musicam")) plan.audioObjectType = 0x6B;
        else if (!std::strcmp(argv[arg], "--pcr-only")) plan.pcrBetweenVideoPackets = true;
        else if (!std::strcmp(argv[arg], "--drop-every") && arg + 1 < argc) dropEvery = std::atoi(argv[++arg]);
        else break;
    }
    if (argc - arg != 2 || repeat < 1 || fps < 1 || dropEvery < 0) {
        std::fprintf(stderr, "usage: tdmb_mux [--repeat N] [--fps F] [--no-audio] [--musicam] [--pes-pts] "
                             "[--pcr-only] [--drop-every N] input.h264 output.ts\n");
        return 2;
    }
    std::ifstream in(argv[arg], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tdmb_mux: cannot read %s\n", argv[arg]);
        return 1;
    }
    const dmbfix::Bytes stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto units = dmbfix::GroupAccessUnits(dmbfix::SplitAnnexB(stream));
    const int64_t start = 126000;  // 1.4 s, where FFmpeg's muxers start too
    const int64_t frame = 90000 / fps;
    int64_t pts = start;
    for (int r = 0; r < repeat; ++r) {
        for (const auto& nals : units) {
            plan.video.push_back({pts, nals});
            pts += frame;
        }
    }
    // One 1,024-sample frame at 48 kHz is 1,920 ticks; the bytes only need to vary.
    uint32_t seed = 12345;
    for (int64_t t = start; t < pts; t += 1920) {
        dmbfix::Bytes data(96);
        for (auto& b : data) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
        }
        plan.audio.push_back({t, data});
    }
    const dmbfix::Bytes ts = dmbfix::WithoutPackets(dmbfix::MakeRecording(plan), static_cast<size_t>(dropEvery));
    FILE* out = std::fopen(argv[arg + 1], "wb");
    if (!out || std::fwrite(ts.data(), 1, ts.size(), out) != ts.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "tdmb_mux: cannot write %s\n", argv[arg + 1]);
        return 1;
    }
    std::printf("%zu video units, %zu audio frames, %zu packets\n", plan.video.size(),
                plan.audio.size(), ts.size() / 188);
    return 0;
}
