// pcmplay: plays a RIFF/WAVE file, a headerless PCM file or standard input through the
// ALSA interface library, in read/write or memory-mapped mode, or only starts the PCM
// (hostless) for DSP-internal loopback routes.
#include <alsa_audio.h>
#include <cutils/properties.h>

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kNotReady = -77;
constexpr size_t kNameMax = 49;
constexpr int kHostlessLoops = 10000;

struct Settings {
    const char* device = "hw:0,0";
    int rate = 44100;
    int channels = 2;
    int format = PCM_FORMAT_S16_LE;
    unsigned periodBytes = 0;
    bool mmap = false;
    bool pcmMode = true;
    bool verbose = false;
    bool compressed = false;
    const char* codec = nullptr;
    int delay = 60;
};

const char kUsage[] =
    "\nUsage: pcmplay [options] <file>\noptions:\n-D <hw:C,D>\t-- Alsa PCM by name\n-M\t\t-- Mmap stream\n"
    "-P\t\t-- Hostless steam[No PCM]\n-V\t\t-- verbose\n-C\t\t-- Channels\n-R             -- Rate\n"
    "-F             -- Format\n-B             -- Period\n-T             -- Compressed\n<file> \n";
const char kUsageNoArguments[] =
    "\nUsage: pcmplay [options] <file>\noptions:\n-D <hw:C,D>\t-- Alsa PCM by name\n-M\t\t-- Mmap stream\n"
    "-P\t\t-- Hostless steam[No PCM]\n-C             -- Channels\n-R             -- Rate\n-V\t\t-- verbose\n"
    "-F             -- Format\n-B             -- Period\n-T <MP3, AAC, AC3_PASS_THROUGH>  -- Compressed\n<file> \n";

int Usage(const char* text, int lastFormat) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "Formats Supported:\n");
    for (int f = 0; f <= lastFormat; ++f)
        if (const char* name = get_format_name(f)) std::fprintf(stderr, "%s ", name);
    std::fprintf(stderr, "\nSome of these may not be available on selected hardware\n");
    return -EINVAL;
}

// Reads until count bytes or the end of the input, so a pipe that delivers less at a
// time does not end playing early. The bytes read, or -errno.
long ReadFull(int fd, void* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -errno;
        if (n == 0) break;
        done += size_t(n);
    }
    return long(done);
}

// Bits a sample of the library's format takes in memory (by alsa-lib's numbering); 0
// for a format this program cannot size.
unsigned FormatBits(int format) {
    if (format < 0) return 0;
    if (format <= 1 || format == 20 || format == 21) return 8;   // S8, U8, MU_LAW, A_LAW
    if (format <= 5) return 16;                                  // S16, U16
    if (format <= 15 || format == 18 || format == 19) return 32; // S24/U24 in 4 bytes, S32, U32, FLOAT, IEC958
    if (format <= 17) return 64;                                 // FLOAT64
    if (format >= 32 && format <= 43) return 24;                 // the 3-byte formats
    return 0;
}

unsigned FrameBytes(const Settings& s, int channels) { return unsigned(channels) * FormatBits(s.format) / 8; }

int SetParams(pcm* device, const Settings& s, int channels, int rate) {
    if (channels < 1 || rate < 1) {
        std::fprintf(stderr, "Pcmplay:cannot set hw params\n");
        return -EINVAL;
    }
    pcm_hw_params* hw = param_init();
    if (hw == nullptr) {
        std::fprintf(stderr, "Pcmplay:Failed to allocate ALSA hardware parameters!\n");
        return -ENOMEM;
    }
    param_set_mask(hw, PCM_HW_PARAM_ACCESS, s.mmap ? PCM_ACCESS_MMAP_INTERLEAVED : PCM_ACCESS_RW_INTERLEAVED);
    param_set_mask(hw, PCM_HW_PARAM_FORMAT, unsigned(s.format));
    param_set_mask(hw, PCM_HW_PARAM_SUBFORMAT, PCM_SUBFORMAT_STD);
    if (s.periodBytes != 0) {
        param_set_min(hw, PCM_HW_PARAM_PERIOD_BYTES, s.periodBytes);
    } else {
        param_set_min(hw, PCM_HW_PARAM_PERIOD_TIME, 10);
    }
    param_set_int(hw, PCM_HW_PARAM_SAMPLE_BITS, FormatBits(s.format));
    param_set_int(hw, PCM_HW_PARAM_FRAME_BITS, FrameBytes(s, channels) * 8);
    param_set_int(hw, PCM_HW_PARAM_CHANNELS, unsigned(channels));
    param_set_int(hw, PCM_HW_PARAM_RATE, unsigned(rate));
    int e = param_set_hw_refine(device, hw);
    if (e == 0) e = param_set_hw_params(device, hw);
    if (e != 0) {
        std::fprintf(stderr, "Pcmplay:cannot set hw params\n");
        std::free(hw);
        return e;
    }
    if (s.verbose) {
        param_dump(hw);
        std::fprintf(stderr, "period_cnt = %d\n", int(device->period_cnt));
        std::fprintf(stderr, "period_size = %d\n", int(device->period_size));
        std::fprintf(stderr, "buffer_size = %d\n", int(device->buffer_size));
    }
    std::free(hw);

    auto* sw = static_cast<pcm_sw_params*>(std::calloc(1, sizeof(pcm_sw_params)));
    if (sw == nullptr) {
        std::fprintf(stderr, "Pcmplay:Failed to allocate ALSA software parameters!\n");
        return -ENOMEM;
    }
    sw->tstamp_mode = 0;
    sw->period_step = 1;
    // Thresholds count frames; the device reports its sizes in bytes.
    const unsigned frameBytes = FrameBytes(s, channels);
    sw->avail_min = device->period_size / frameBytes;
    sw->start_threshold = sw->avail_min;
    sw->stop_threshold = device->buffer_size / frameBytes;
    sw->xfer_align = sw->avail_min;
    sw->silence_threshold = 0;
    sw->silence_size = 0;
    e = param_set_sw_params(device, sw);
    if (e != 0) {
        std::fprintf(stderr, "Pcmplay:cannot set sw params\n");
    } else if (s.verbose) {
        std::fprintf(stderr, "sparams->avail_min= %lu\n", sw->avail_min);
        std::fprintf(stderr, " sparams->start_threshold= %lu\n", sw->start_threshold);
        std::fprintf(stderr, " sparams->stop_threshold= %lu\n", sw->stop_threshold);
        std::fprintf(stderr, " sparams->xfer_align= %lu\n", sw->xfer_align);
        std::fprintf(stderr, " sparams->boundary= %lu\n", sw->boundary);
    }
    std::free(sw);
    return e;
}

void WaitForRoom(pcm* device) {
    if (device->fd < 0) {
        usleep(1000);
        return;
    }
    pollfd p{device->fd, POLLOUT, 0};
    poll(&p, 1, 10);
}

int PlayHostless(pcm* device) {
    if (pcm_prepare(device) != 0) {
        std::fprintf(stderr, "Pcmplay:Failed in pcm_prepare\n");
        pcm_close(device);
        return -errno;
    }
    const int e = pcm_start(device);
    if (e != 0) {
        std::fprintf(stderr, "Pcmplay: Hostless IOCTL_START Error no %d \n", -e);
        pcm_close(device);
        return e;
    }
    pcm_close(device);
    std::fprintf(stderr, "Pcmplay_lb:pcm_closed by for loop %d\n", kHostlessLoops);
    return 0;
}

// Frames go straight into the device's buffer, one period at a time.
int PlayMmap(pcm* device, const Settings& s, int fd, int channels, long dataSize) {
    if (mmap_buffer(device) != 0) {
        std::fprintf(stderr, "Pcmplay:params setting failed\n");
        pcm_close(device);
        return -EINVAL;
    }
    int e = pcm_prepare(device);
    if (e != 0) {
        std::fprintf(stderr, "Pcmplay:Failed in pcm_prepare\n");
        pcm_close(device);
        return e;
    }
    device->running = 1;
    if (s.verbose) std::fprintf(stderr, "Pcmplay:bufsize = %d\n", int(device->buffer_size));
    // One period of whole frames at most; the frame size follows the format and the
    // channel count, so a 5.1 period is not taken for three.
    const unsigned frameBytes = FrameBytes(s, channels);
    const long periodFrames = long(device->period_size / frameBytes);
    const unsigned long bufferFrames = device->buffer_size / frameBytes;
    long remaining = dataSize;
    bool started = false;
    // An underrun is counted and the stream prepared again on the next pass.
    auto underrun = [&](const char* text) {
        std::fputs(text, stderr);
        ++device->underruns;
        device->running = 0;
    };
    for (;;) {
        if (!device->running) {
            pcm_prepare(device);
            device->running = 1;
            started = false;
        }
        e = sync_ptr(device);
        if (e == -EPIPE) {
            underrun("Pcmplay:Failed in sync_ptr \n");
            continue;
        }
        const long avail = pcm_avail(device);
        if (avail < 0) {
            std::fprintf(stderr, "Pcmplay:Failed in pcm_avail\n");
            pcm_close(device);
            return int(avail);
        }
        if (avail < long(device->sw_p->avail_min)) {
            WaitForRoom(device);
            continue;
        }
        auto* dst = static_cast<uint8_t*>(dst_address(device));
        if (dst == nullptr) {
            std::fprintf(stderr, "Pcmplay:Error no %d \n", EINVAL);
            break;
        }
        // The room at the write address runs to the end of the ring at most: what is
        // free, up to one period, and no further than the buffer's end.
        long granted = avail < periodFrames ? avail : periodFrames;
        if (bufferFrames != 0) {
            const long toEnd = long(bufferFrames - device->sync_ptr->c.control.appl_ptr % bufferFrames);
            if (granted > toEnd) granted = toEnd;
        }
        if (s.verbose) {
            std::fprintf(stderr, "dst_addr = 0x%08x\n", unsigned(reinterpret_cast<uintptr_t>(dst)));
            std::fprintf(stderr, "Pcmplay:avail = %d frames = %d\n", int(avail), int(granted));
        }
        std::memset(dst, 0, size_t(granted) * frameBytes);
        size_t want = size_t(granted) * frameBytes;
        if (remaining >= 0 && long(want) > remaining) want = size_t(remaining);
        const long got = want > 0 ? ReadFull(fd, dst, want) : 0;
        if (s.verbose) std::fprintf(stderr, "read %d bytes from file\n", int(got));
        const long frames = got > 0 ? got / long(frameBytes) : 0;
        if (frames <= 0) break;
        if (remaining >= 0) remaining -= got;
        device->sync_ptr->c.control.appl_ptr += static_cast<unsigned long>(frames);
        e = sync_ptr(device);
        if (e == -EPIPE) {
            underrun("Pcmplay:Failed in sync_ptr 2 \n");
            continue;
        }
        if (!started) {
            e = pcm_start(device);
            if (e == -EPIPE) {
                underrun("Pcmplay:Failed in SNDRV_PCM_IOCTL_START\n");
                continue;
            }
            if (e != 0) {
                std::fprintf(stderr, "Pcmplay:Error no %d \n", -e);
                break;
            }
            started = true;
        }
        if (got < long(want)) break;
    }
    // Every committed frame is played before the device closes.
    for (int wait = 0; wait < 5000 && sync_ptr(device) == 0; ++wait) {
        if (device->sync_ptr->s.status.hw_ptr >= device->sync_ptr->c.control.appl_ptr) break;
        WaitForRoom(device);
    }
    std::fprintf(stderr, "Pcmplay:sync_ptr->s.status.hw_ptr %ld  sync_ptr->c.control.appl_ptr %ld\n",
                 long(device->sync_ptr->s.status.hw_ptr), long(device->sync_ptr->c.control.appl_ptr));
    std::fprintf(stderr, "Pcmplay: Done playing\n");
    pcm_close(device);
    return 0;
}

// Output lags input by delay - 1 chunks, the loopback delay of the route; at the end of
// the input the chunks still held are written out, so nothing of the file is lost.
int PlayReadWrite(pcm* device, const Settings& s, int fd, long dataSize, bool fromStdin) {
    int e = pcm_prepare(device);
    if (e != 0) {
        std::fprintf(stderr, "Pcmplay:Failed in pcm_prepare\n");
        pcm_close(device);
        return e;
    }
    if (s.verbose) std::fprintf(stderr, "Pcmplay:bufsize = %d\n", int(device->buffer_size));
    const int delay = s.delay < 1 ? 1 : s.delay;
    const size_t period = device->period_size;
    size_t chunk = period;
    if (!fromStdin && dataSize >= 0 && size_t(dataSize) < chunk) chunk = size_t(dataSize);
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<size_t> filled;
    try {
        filled.assign(size_t(delay), 0);
        buffers.reserve(size_t(delay));
        for (int i = 0; i < delay; ++i) buffers.emplace_back(period, 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Pcmplay:could not allocate %d bytes\n", int(period));
        pcm_close(device);
        return -ENOMEM;
    }
    long remaining = fromStdin ? -1 : dataSize;
    bool ended = false;
    // One chunk, shortened to what is left of the data size; false at the end.
    auto readChunk = [&](size_t index) {
        size_t want = chunk;
        if (remaining >= 0 && long(want) > remaining) want = size_t(remaining);
        const long got = want > 0 ? ReadFull(fd, buffers[index].data(), want) : 0;
        filled[index] = got > 0 ? size_t(got) : 0;
        if (remaining >= 0 && got > 0) remaining -= got;
        return got > 0 && size_t(got) == want && remaining != 0;
    };
    int current = 0;
    for (; current < delay - 1 && !ended; ++current) ended = !readChunk(size_t(current));
    std::fprintf(stderr, "Pcmplay: data : %d\n", delay - 1);
    auto writeChunk = [&](size_t index) {
        if (filled[index] == 0) return 0;
        const int w = pcm_write(device, buffers[index].data(), unsigned(filled[index]));
        if (w != 0) std::fprintf(stderr, "Pcmplay: pcm_write failed\n");
        filled[index] = 0;
        return w;
    };
    int oldest = 0;
    while (!ended) {
        ended = !readChunk(size_t(current));
        if (filled[size_t(current)] > 0 && !ended) {
            oldest = (current + 1) % delay;
            e = writeChunk(size_t(oldest));
            if (e != 0) {
                pcm_close(device);
                return e;
            }
            current = oldest;
        }
    }
    // Drain: the held chunks in order, oldest first, then the last short one.
    for (int k = 1; k <= delay; ++k) {
        e = writeChunk(size_t((current + k) % delay));
        if (e != 0) {
            pcm_close(device);
            return e;
        }
    }
    std::fprintf(stderr, "Pcmplay: Done playing\n");
    pcm_close(device);
    return 0;
}

int Play(const Settings& s, int rate, int channels, int fd, unsigned flags, long dataSize, bool fromStdin,
         bool hostless) {
    if (channels == 1) flags |= PCM_FLAG_MONO;
    if (channels == 6) flags |= PCM_FLAG_5POINT1;
    if (s.verbose) flags |= PCM_FLAG_DEBUG;
    pcm* device = pcm_open(flags, s.device);
    if (!pcm_ready(device)) {
        pcm_close(device);
        return kNotReady;
    }
    const int e = SetParams(device, s, channels, rate);
    if (e != 0) {
        std::fprintf(stderr, "Pcmplay:params setting failed\n");
        pcm_close(device);
        return e;
    }
    if (hostless) return PlayHostless(device);
    if (s.mmap) return PlayMmap(device, s, fd, channels, dataSize);
    return PlayReadWrite(device, s, fd, dataSize, fromStdin);
}

// The file, or standard input without a name; -errno when it cannot be opened.
int OpenInput(const char* name) {
    const int fd = name == nullptr ? STDIN_FILENO : open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        std::fprintf(stderr, "Pcmplay:pcmplay: cannot open '%s'\n", name);
        return -e;
    }
    return fd;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The RIFF header, then chunk by chunk to "fmt " and "data": other chunks before the
// samples (ffmpeg writes a LIST chunk) are read past, so the input may be a pipe. The
// canonical 44-byte header is the case of no other chunk. 0 or the exit code.
int ReadWaveHeader(int fd, const char* shown, int* channels, int* rate, long* dataSize) {
    constexpr int kMaxChunks = 64;
    auto cannotRead = [](long got) {
        std::fprintf(stderr, "Pcmplay:pcmplay: cannot read header\n");
        return got < 0 ? int(got) : -EIO;
    };
    auto refuse = [shown](const char* text) {
        std::fprintf(stderr, "Pcmplay:pcmplay: '%s' %s\n", shown, text);
        return -EINVAL;
    };
    uint8_t riff[12];
    long got = ReadFull(fd, riff, sizeof riff);
    if (got != long(sizeof riff)) return cannotRead(got);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return refuse("is not a riff/wave file");
    bool haveFormat = false;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        uint8_t head[8];
        got = ReadFull(fd, head, sizeof head);
        if (got != long(sizeof head)) return cannotRead(got);
        const uint32_t size = Le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size != 16) return refuse("is not pcm format");
            uint8_t fmt[16];
            got = ReadFull(fd, fmt, sizeof fmt);
            if (got != long(sizeof fmt)) return cannotRead(got);
            if (Le16(fmt) != 1) return refuse("is not pcm format");
            if (Le16(fmt + 14) != 16) return refuse("is not 16bit per sample");
            *channels = Le16(fmt + 2);
            *rate = int(Le32(fmt + 4));
            haveFormat = true;
            continue;
        }
        if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) return refuse("is not a riff/wave file");
            *dataSize = long(size);
            return 0;
        }
        // Any other chunk, with its pad byte, is read and dropped.
        uint8_t skip[4096];
        for (uint64_t left = uint64_t(size) + (size & 1); left > 0;) {
            const size_t n = left < sizeof skip ? size_t(left) : sizeof skip;
            got = ReadFull(fd, skip, n);
            if (got != long(n)) return cannotRead(got);
            left -= n;
        }
    }
    return cannotRead(0);
}

int PlayWave(const Settings& s, const char* name, bool hostless) {
    const unsigned flags = s.mmap ? PCM_FLAG_MMAP : 0;
    if (hostless) return Play(s, s.rate, s.channels, -1, flags, -1, false, true);
    const bool fromStdin = name == nullptr;
    const char* shown = fromStdin ? "stdin" : name;
    const int fd = OpenInput(name);
    if (fd < 0) return fd;
    int rate = s.rate, channels = s.channels;
    long dataSize = -1;
    if (!s.compressed) {
        const int e = ReadWaveHeader(fd, shown, &channels, &rate, &dataSize);
        if (e != 0) {
            if (!fromStdin) close(fd);
            return e;
        }
    }
    const char* desc = get_format_desc(s.format);
    std::fprintf(stderr, "pcmplay: Playing '%s':%s\n", shown, desc != nullptr ? desc : "");
    const int r = Play(s, rate, channels, fd, flags, dataSize, fromStdin, false);
    if (!fromStdin) close(fd);
    return r;
}

int PlayRaw(const Settings& s, const char* name) {
    const bool fromStdin = name == nullptr;
    const char* shown = fromStdin ? "stdin" : name;
    const int fd = OpenInput(name);
    if (fd < 0) return fd;
    const char* formatName = get_format_name(s.format);
    std::fprintf(stderr, "pcmplay: Playing '%s': format %s ch = %d\n", shown, formatName != nullptr ? formatName : "",
                 s.channels);
    const int r = Play(s, s.rate, s.channels, fd, s.mmap ? PCM_FLAG_MMAP : 0, -1, fromStdin, false);
    if (!fromStdin) close(fd);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc <= 1) return Usage(kUsageNoArguments, 47);
    Settings s;
    char delay[PROPERTY_VALUE_MAX];
    property_get("qze.audio.loopback_delay", delay, "60");
    s.delay = std::atoi(delay);

    static const option kOptions[] = {
        {"HW", required_argument, nullptr, 'D'},      {"Mmap", no_argument, nullptr, 'M'},
        {"pcm", no_argument, nullptr, 'P'},           {"debug", no_argument, nullptr, 'V'},
        {"channel", required_argument, nullptr, 'C'}, {"Rate", required_argument, nullptr, 'R'},
        {"format", required_argument, nullptr, 'F'},  {"period", required_argument, nullptr, 'B'},
        {"compressed", required_argument, nullptr, 'T'}, {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "D:MPVC:R:F:B:T:", kOptions, nullptr)) != -1;) {
        switch (c) {
            case 'D': s.device = optarg; break;
            case 'M': s.mmap = true; break;
            case 'P': s.pcmMode = false; break;
            case 'V': s.verbose = true; break;
            case 'C': s.channels = int(std::strtol(optarg, nullptr, 0)); break;
            case 'R': s.rate = int(std::strtol(optarg, nullptr, 0)); break;
            case 'F':
                std::printf("optarg = %s\n", optarg);
                s.format = get_format(optarg);
                if (FormatBits(s.format) == 0) {
                    // The device would be asked for a format it cannot even name.
                    std::fprintf(stderr, "Pcmplay:pcmplay: unknown format '%s'\n", optarg);
                    return Usage(kUsage, 46);
                }
                break;
            case 'B': s.periodBytes = unsigned(std::strtoul(optarg, nullptr, 0)); break;
            case 'T':
                std::printf("compressed codec type requested = %s\n", optarg);
                s.compressed = true;
                s.codec = optarg;
                break;
            default: return Usage(kUsage, 46);
        }
    }
    const char* name = optind < argc ? argv[optind] : nullptr;
    // The name had a buffer of 49 characters: a longer one is refused, not cut.
    if (name != nullptr && std::strlen(name) > kNameMax) return Usage(kUsage, 46);
    std::fflush(stdout);
    if (!s.pcmMode) return PlayWave(s, "dummy", true);
    if (s.format == int(PCM_FORMAT_S16_LE)) return PlayWave(s, name, false);
    return PlayRaw(s, name);
}
