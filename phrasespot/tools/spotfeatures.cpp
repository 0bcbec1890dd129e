// The recogniser's own feature frames of recordings, for the model trainer: each line of
// the list names a file of 16-bit little-endian samples at 16 kHz and the file to write
// its frames to (39 16-bit values a frame, the front end of the trained models).
//
//   spotfeatures <list>
#include <stdio.h>

#include <string>
#include <vector>

#include "frontend/frontend.h"

namespace {

bool Frames(const featObC* c, const std::string& in, const std::string& out) {
    FILE* f = fopen(in.c_str(), "rb");
    if (f == nullptr) return false;
    std::vector<int16_t> audio;
    int16_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, sizeof(int16_t), 4096, f)) > 0) audio.insert(audio.end(), buffer, buffer + n);
    fclose(f);
    featOb* front = imfccddInit(c);
    if (front == nullptr) return false;
    const uint32_t count = featObFrameCount(front, static_cast<uint32_t>(audio.size()), 0);
    std::vector<int16_t> frames(static_cast<size_t>(count) * 39 + 39);
    const uint32_t made = featObCompute(front, audio.data(), static_cast<uint32_t>(audio.size()), frames.data(), count,
                                        nullptr, 0);
    featObFree(front);
    FILE* o = fopen(out.c_str(), "wb");
    if (o == nullptr) return false;
    const bool ok = fwrite(frames.data(), sizeof(int16_t), static_cast<size_t>(made) * 39, o) == made * 39u;
    return fclose(o) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: spotfeatures <list of \"input output\" lines>\n");
        return 2;
    }
    featObC* c = featObCBuild(10.0f, 25.0f, 16000, 24, 13, 5);
    FILE* list = fopen(argv[1], "r");
    if (c == nullptr || list == nullptr) return 1;
    char line[4096];
    int status = 0;
    while (fgets(line, sizeof line, list) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t space = text.find(' ');
        if (space == std::string::npos) continue;
        if (!Frames(c, text.substr(0, space), text.substr(space + 1))) {
            fprintf(stderr, "spotfeatures: %s failed\n", text.c_str());
            status = 1;
        }
    }
    fclose(list);
    featObCFree(c);
    return status;
}
