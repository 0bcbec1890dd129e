// The interface library over alsa-lib. Memory-mapped transfers follow the kernel's
// shape: the caller writes at dst_address, moves c.control.appl_ptr and calls sync_ptr,
// which commits those frames; the hardware position comes back in s.status.hw_ptr.
#include <alsa_audio.h>

#include <alsa/asoundlib.h>

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// What the stand-in device offers beyond what the plugin allows: periods of at least
// 256 frames and a buffer of at most 8 periods, the shape of a phone's audio driver (a
// software plugin alone would take one-frame periods and a buffer of hundreds of MB).
constexpr snd_pcm_uframes_t kDeviceMinPeriodFrames = 256;
constexpr unsigned kDevicePeriods = 8;

// The private half of a pcm, owned through its impl pointer from pcm_open to pcm_close. The
// parameter calls fill the sizes; after that dst_address notes a writable region and sync_ptr
// commits it, both through the fields below.
struct PcmImpl {
    snd_pcm_t* handle = nullptr;
    pcm_sync_ptr sync{};
    pcm_sw_params sw{};
    unsigned frameBytes = 4;
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    // Advanced by sync_ptr and set to zero by pcm_prepare. Frames sent with pcm_write are not
    // counted here.
    unsigned long committed = 0;       // application position alsa-lib knows, in frames
    // Start of the region last handed out by dst_address, as a frame offset in the ring buffer;
    // the next commit needs the same offset.
    snd_pcm_uframes_t pendingOffset = 0;
    snd_pcm_uframes_t pendingFrames = 0;
};

// Null for a null pcm and for one whose private half could not be allocated. A device that failed
// to open still has an impl, so callers also test handle.
PcmImpl* Impl(pcm* p) { return p != nullptr ? static_cast<PcmImpl*>(p->impl) : nullptr; }

// Every value other than memory-mapped interleaved is treated as interleaved read/write.
snd_pcm_access_t AccessOf(unsigned access) {
    return access == PCM_ACCESS_MMAP_INTERLEAVED ? SND_PCM_ACCESS_MMAP_INTERLEAVED : SND_PCM_ACCESS_RW_INTERLEAVED;
}

// Applies p to a fresh configuration space of the device.
int Constrain(snd_pcm_t* h, snd_pcm_hw_params_t* hw, const pcm_hw_params* p) {
    // Each step narrows what the earlier ones left, and a negative result skips the rest, so the
    // first error is the one returned. The access, format and subformat numbers are cast straight
    // across, so they must equal alsa-lib's own.
    int e = snd_pcm_hw_params_any(h, hw);
    if (e >= 0) e = snd_pcm_hw_params_set_access(h, hw, AccessOf(p->access));
    if (e >= 0) e = snd_pcm_hw_params_set_format(h, hw, snd_pcm_format_t(p->format));
    if (e >= 0) e = snd_pcm_hw_params_set_subformat(h, hw, snd_pcm_subformat_t(p->subformat));
    // Zero means the caller did not ask, and the choice stays open. A rate that was asked for must
    // be met exactly.
    if (e >= 0 && p->channels != 0) e = snd_pcm_hw_params_set_channels(h, hw, p->channels);
    if (e >= 0 && p->rate != 0) e = snd_pcm_hw_params_set_rate(h, hw, p->rate, 0);
    if (e >= 0 && p->period_time_min != 0) {
        // A copy, because alsa-lib writes the value it settled on back through the pointer and p
        // should keep the request.
        unsigned t = p->period_time_min;
        int dir = 0;
        e = snd_pcm_hw_params_set_period_time_min(h, hw, &t, &dir);
    }
    snd_pcm_uframes_t frames = kDeviceMinPeriodFrames;
    // The larger of the two minimums wins. With 32-bit frames, 4096 bytes ask for 1024 frames,
    // while 512 bytes give 128 and the 256 stays. The test on frame_bits also prevents a division
    // by zero.
    if (p->period_bytes_min != 0 && p->frame_bits >= 8 && p->period_bytes_min / (p->frame_bits / 8) > frames)
        frames = p->period_bytes_min / (p->frame_bits / 8);
    int dir = 0;
    if (e >= 0) e = snd_pcm_hw_params_set_period_size_min(h, hw, &frames, &dir);
    unsigned periods = kDevicePeriods;
    dir = 0;
    if (e >= 0) e = snd_pcm_hw_params_set_periods_max(h, hw, &periods, &dir);
    // Positive results are folded to 0, since both callers go on only when the result is exactly
    // 0.
    return e < 0 ? e : 0;
}

}  // namespace

extern "C" {

// Returns null only when the pcm itself cannot be allocated. If the device does not open, the
// caller still gets a pcm, has to ask pcm_ready, and still has to pass it to pcm_close. The flags
// are only stored; the stream is opened for playback whatever they say.
pcm* pcm_open(unsigned flags, const char* device) {
    auto* p = new (std::nothrow) pcm{};
    if (p == nullptr) return nullptr;
    auto* impl = new (std::nothrow) PcmImpl;
    p->fd = -1;
    p->flags = flags;
    p->impl = impl;
    if (impl == nullptr) return p;
    // Both pointers lead into impl, so they are valid only until pcm_close.
    p->sync_ptr = &impl->sync;
    p->sw_p = &impl->sw;
    if (snd_pcm_open(&impl->handle, device != nullptr ? device : "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        impl->handle = nullptr;
        return p;
    }
    pollfd fds{};
    // There is room for one descriptor; if none is delivered, fd stays -1.
    if (snd_pcm_poll_descriptors(impl->handle, &fds, 1) == 1) p->fd = fds.fd;
    return p;
}

int pcm_ready(pcm* p) { return Impl(p) != nullptr && Impl(p)->handle != nullptr; }

int pcm_close(pcm* p) {
    if (p == nullptr) return 0;
    if (PcmImpl* impl = Impl(p)) {
        // What was written is played out before the device closes.
        if (impl->handle != nullptr) {
            // Draining waits for the queued frames, since the device was opened in blocking mode,
            // so closing can take as long as the queue lasts.
            if (snd_pcm_state(impl->handle) == SND_PCM_STATE_RUNNING) snd_pcm_drain(impl->handle);
            snd_pcm_close(impl->handle);
        }
        delete impl;
    }
    delete p;
    return 0;
}

// Zeroed fields matter: Constrain reads a zero rate, channel count or minimum as not requested.
// The block comes from calloc and belongs to the caller.
pcm_hw_params* param_init(void) {
    auto* p = static_cast<pcm_hw_params*>(std::calloc(1, sizeof(pcm_hw_params)));
    if (p != nullptr) p->format = PCM_FORMAT_S16_LE;
    return p;
}

// Takes one plain value, not a set of bits, and a later call replaces it. Parameters not named
// here are ignored without an error, as in the two setters below.
void param_set_mask(pcm_hw_params* p, int param, unsigned value) {
    if (p == nullptr) return;
    if (param == PCM_HW_PARAM_ACCESS) p->access = value;
    if (param == PCM_HW_PARAM_FORMAT) p->format = value;
    if (param == PCM_HW_PARAM_SUBFORMAT) p->subformat = value;
}

void param_set_min(pcm_hw_params* p, int param, unsigned value) {
    if (p == nullptr) return;
    if (param == PCM_HW_PARAM_PERIOD_TIME) p->period_time_min = value;
    if (param == PCM_HW_PARAM_PERIOD_BYTES) p->period_bytes_min = value;
}

void param_set_int(pcm_hw_params* p, int param, unsigned value) {
    if (p == nullptr) return;
    if (param == PCM_HW_PARAM_SAMPLE_BITS) p->sample_bits = value;
    if (param == PCM_HW_PARAM_FRAME_BITS) p->frame_bits = value;
    if (param == PCM_HW_PARAM_CHANNELS) p->channels = value;
    if (param == PCM_HW_PARAM_RATE) p->rate = value;
}

// Works out sizes without configuring the device: the configuration space is thrown away and only
// p changes. The byte sizes left in p are what param_set_hw_params then asks for.
int param_set_hw_refine(pcm* pcm, pcm_hw_params* p) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr || p == nullptr) return -EINVAL;
    snd_pcm_hw_params_t* hw = nullptr;
    if (snd_pcm_hw_params_malloc(&hw) < 0) return -ENOMEM;
    int e = Constrain(impl->handle, hw, p);
    snd_pcm_uframes_t buffer = 0, period = 0;
    int dir = 0;
    // The sizes the device will choose: the smallest period, as many of them as it allows.
    if (e == 0) e = snd_pcm_hw_params_set_period_size_first(impl->handle, hw, &period, &dir);
    // The period has to be fixed first, because the largest buffer depends on it. If the device
    // allows a 256-frame period and 8 of them, the buffer is 2048 frames, or 1024 and 8192 bytes
    // at 4 bytes a frame.
    if (e == 0) e = snd_pcm_hw_params_set_buffer_size_last(impl->handle, hw, &buffer);
    snd_pcm_hw_params_free(hw);
    if (e < 0) return e;
    const unsigned frameBytes = p->frame_bits >= 8 ? p->frame_bits / 8 : 4;
    p->buffer_bytes = buffer * frameBytes;
    p->period_bytes = period * frameBytes;
    return 0;
}

// Installs the configuration. Sizes in p are requests on entry and the sizes really granted on
// return; a zero size leaves the choice to alsa-lib.
int param_set_hw_params(pcm* pcm, pcm_hw_params* p) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr || p == nullptr) return -EINVAL;
    snd_pcm_hw_params_t* hw = nullptr;
    if (snd_pcm_hw_params_malloc(&hw) < 0) return -ENOMEM;
    int e = Constrain(impl->handle, hw, p);
    if (e == 0) {
        const unsigned frameBytes = p->frame_bits >= 8 ? p->frame_bits / 8 : 4;
        snd_pcm_uframes_t period = p->period_bytes / frameBytes, buffer = p->buffer_bytes / frameBytes;
        int dir = 0;
        if (period != 0) e = snd_pcm_hw_params_set_period_size_near(impl->handle, hw, &period, &dir);
        if (e >= 0 && buffer != 0) e = snd_pcm_hw_params_set_buffer_size_near(impl->handle, hw, &buffer);
        if (e >= 0) e = snd_pcm_hw_params(impl->handle, hw);
    }
    // The sizes are read back because the "near" calls may have rounded them. pcm_write relies on
    // frameBytes, sync_ptr on bufferFrames and dst_address on periodFrames, so this has to succeed
    // before any of them is used.
    if (e == 0) {
        int dir = 0;
        snd_pcm_hw_params_get_buffer_size(hw, &impl->bufferFrames);
        snd_pcm_hw_params_get_period_size(hw, &impl->periodFrames, &dir);
        impl->frameBytes = p->frame_bits >= 8 ? p->frame_bits / 8 : 4;
        p->buffer_bytes = impl->bufferFrames * impl->frameBytes;
        p->period_bytes = impl->periodFrames * impl->frameBytes;
        pcm->buffer_size = p->buffer_bytes;
        pcm->period_size = p->period_bytes;
        pcm->period_cnt = impl->periodFrames != 0 ? unsigned(impl->bufferFrames / impl->periodFrames) : 0;
    }
    snd_pcm_hw_params_free(hw);
    return e < 0 ? e : 0;
}

int param_set_sw_params(pcm* pcm, pcm_sw_params* sw) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr || sw == nullptr) return -EINVAL;
    snd_pcm_sw_params_t* s = nullptr;
    if (snd_pcm_sw_params_malloc(&s) < 0) return -ENOMEM;
    snd_pcm_t* h = impl->handle;
    snd_pcm_uframes_t boundary = 0;
    // Starting from the current settings keeps those not set below. The hardware parameters must
    // be installed first, as alsa-lib has no software settings to return before that.
    int e = snd_pcm_sw_params_current(h, s);
    if (e >= 0) e = snd_pcm_sw_params_get_boundary(s, &boundary);
    if (e >= 0) e = snd_pcm_sw_params_set_tstamp_mode(h, s, snd_pcm_tstamp_t(sw->tstamp_mode));
    if (e >= 0) e = snd_pcm_sw_params_set_avail_min(h, s, sw->avail_min);
    if (e >= 0) e = snd_pcm_sw_params_set_start_threshold(h, s, sw->start_threshold);
    // A threshold equal to the boundary tells alsa-lib never to stop on an underrun, so larger
    // requests are cut to exactly that value.
    if (e >= 0) e = snd_pcm_sw_params_set_stop_threshold(h, s, sw->stop_threshold < boundary ? sw->stop_threshold : boundary);
    if (e >= 0) e = snd_pcm_sw_params_set_silence_threshold(h, s, sw->silence_threshold);
    if (e >= 0) e = snd_pcm_sw_params_set_silence_size(h, s, sw->silence_size);
    if (e >= 0) e = snd_pcm_sw_params(h, s);
    snd_pcm_sw_params_free(s);
    if (e < 0) return e;
    // The caller learns the boundary through its own struct, while pcm keeps a private copy, so
    // the caller's struct need not outlive the call.
    sw->boundary = boundary;
    impl->sw = *sw;
    pcm->sw_p = &impl->sw;
    return 0;
}

void param_dump(pcm_hw_params* p) {
    if (p == nullptr) return;
    std::fprintf(stderr, "access %u format %u subformat %u sample_bits %u frame_bits %u channels %u rate %u\n",
                 p->access, p->format, p->subformat, p->sample_bits, p->frame_bits, p->channels, p->rate);
    std::fprintf(stderr, "period_time_min %u period_bytes_min %u buffer_bytes %lu period_bytes %lu\n",
                 p->period_time_min, p->period_bytes_min, p->buffer_bytes, p->period_bytes);
}

// Bytes, not frames, as last filled in by param_set_hw_refine or param_set_hw_params.
unsigned long pcm_buffer_size(pcm_hw_params* p) { return p != nullptr ? p->buffer_bytes : 0; }
unsigned long pcm_period_size(pcm_hw_params* p) { return p != nullptr ? p->period_bytes : 0; }

int pcm_prepare(pcm* pcm) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr) return -EINVAL;
    const int e = snd_pcm_prepare(impl->handle);
    if (e < 0) return e;
    // The stream counts from zero again, so the committed position and the caller's appl_ptr must
    // be cleared together. The pending region belonged to the old run and is dropped.
    impl->committed = 0;
    impl->pendingFrames = 0;
    impl->sync = {};
    return 0;
}

int pcm_start(pcm* pcm) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr) return -EINVAL;
    const snd_pcm_state_t state = snd_pcm_state(impl->handle);
    if (state == SND_PCM_STATE_RUNNING) return 0;
    // Not repaired here: the caller has to run pcm_prepare before it starts again.
    if (state == SND_PCM_STATE_XRUN) return -EPIPE;
    const int e = snd_pcm_start(impl->handle);
    return e < 0 ? e : 0;
}

int pcm_write(pcm* pcm, void* data, unsigned count) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr || data == nullptr) return -EINVAL;
    auto* bytes = static_cast<const char*>(data);
    // count is in bytes and only whole frames are sent: 4098 bytes at 4 a frame are 1024 frames.
    snd_pcm_uframes_t frames = count / impl->frameBytes;
    while (frames > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(impl->handle, bytes, frames);
        if (n == -EAGAIN) continue;
        if (n == -EPIPE || n == -ESTRPIPE) {
            // An underrun: the stream is prepared again and the rest goes on.
            ++pcm->underruns;
            // Handles both an underrun and a suspended device, and both add to underruns. bytes
            // and frames have not moved, so the loop offers the same data again.
            n = snd_pcm_recover(impl->handle, int(n), 1);
            if (n < 0) return int(n);
            continue;
        }
        if (n < 0) return int(n);
        // alsa-lib may take fewer frames than offered; the loop continues behind those it took.
        bytes += size_t(n) * impl->frameBytes;
        frames -= snd_pcm_uframes_t(n);
    }
    pcm->running = 1;
    return 0;
}

// Maps nothing itself: it only confirms that the installed access is memory-mapped interleaved.
// The addresses come from dst_address.
int mmap_buffer(pcm* pcm) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr) return -EINVAL;
    snd_pcm_access_t access{};
    snd_pcm_hw_params_t* hw = nullptr;
    if (snd_pcm_hw_params_malloc(&hw) < 0) return -ENOMEM;
    int e = snd_pcm_hw_params_current(impl->handle, hw);
    if (e >= 0) e = snd_pcm_hw_params_get_access(hw, &access);
    snd_pcm_hw_params_free(hw);
    if (e < 0) return e;
    return access == SND_PCM_ACCESS_MMAP_INTERLEAVED ? 0 : -EINVAL;
}

// Commits what the caller wrote, then refreshes the hardware position. If appl_ptr has not moved,
// only the refresh happens, so it can also be used to poll progress.
int sync_ptr(pcm* pcm) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr) return -EINVAL;
    const unsigned long appl = impl->sync.c.control.appl_ptr;
    if (appl > impl->committed) {
        snd_pcm_uframes_t frames = appl - impl->committed;
        // No more can be committed than dst_address handed out. If the caller moves 1024 frames on
        // but the region held 960, then 960 are committed.
        if (frames > impl->pendingFrames) frames = impl->pendingFrames;
        const snd_pcm_sframes_t n = snd_pcm_mmap_commit(impl->handle, impl->pendingOffset, frames);
        // Cleared even when the commit fails, so each region serves one commit and dst_address
        // must be called before the next.
        impl->pendingFrames = 0;
        if (n < 0) return n == -EPIPE ? -EPIPE : int(n);
        impl->committed += snd_pcm_uframes_t(n);
        // Written back so that a shortened commit shows in the caller's position and the next
        // difference starts from the right place.
        impl->sync.c.control.appl_ptr = impl->committed;
    }
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(impl->handle);
    if (avail < 0) return avail == -EPIPE ? -EPIPE : int(avail);
    // Frames still waiting are the buffer less the free space. alsa-lib can report more free space
    // than the buffer holds after an underrun, and the unsigned subtraction would then wrap, so
    // that case counts as 0.
    const snd_pcm_uframes_t queued = snd_pcm_uframes_t(avail) >= impl->bufferFrames ? 0 : impl->bufferFrames - snd_pcm_uframes_t(avail);
    // With 4096 frames committed, a 2048-frame buffer and 1536 free, 512 are queued and the
    // hardware stands at 3584. The limit keeps the position from wrapping below zero.
    impl->sync.s.status.hw_ptr = impl->committed - (queued < impl->committed ? queued : impl->committed);
    if (snd_pcm_state(impl->handle) == SND_PCM_STATE_XRUN) return -EPIPE;
    return 0;
}

// Free space in frames, or a negative error. It leaves hw_ptr as it was.
long pcm_avail(pcm* pcm) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr) return -EINVAL;
    return snd_pcm_avail_update(impl->handle);
}

// Hands out the next place to write and remembers it for sync_ptr. alsa-lib expects its view of
// the free space to be fresh here, which sync_ptr and pcm_avail both see to.
void* dst_address(pcm* pcm) {
    PcmImpl* impl = Impl(pcm);
    if (impl == nullptr || impl->handle == nullptr) return nullptr;
    const snd_pcm_channel_area_t* areas = nullptr;
    snd_pcm_uframes_t offset = 0, frames = impl->periodFrames;
    // frames goes in as one period and comes back as what is contiguous and free, which can be
    // less near the end of the ring: at offset 1920 of 2048 only 128 remain.
    if (snd_pcm_mmap_begin(impl->handle, &areas, &offset, &frames) < 0 || areas == nullptr) return nullptr;
    impl->pendingOffset = offset;
    impl->pendingFrames = frames;
    // first and step are in bits. With 32-bit frames, offset 256 is 1024 bytes in. The first
    // channel's area is enough because the samples are interleaved.
    return static_cast<char*>(areas[0].addr) + areas[0].first / 8 + offset * areas[0].step / 8;
}

int get_format(const char* name) {
    if (name == nullptr) return -1;
    const snd_pcm_format_t f = snd_pcm_format_value(name);
    return f == SND_PCM_FORMAT_UNKNOWN ? -1 : int(f);
}

const char* get_format_name(int format) {
    // The range test comes first because the int may be anything, including the -1 that get_format
    // returns for an unknown name.
    return format >= 0 && format <= SND_PCM_FORMAT_LAST ? snd_pcm_format_name(snd_pcm_format_t(format)) : nullptr;
}

const char* get_format_desc(int format) {
    return format >= 0 && format <= SND_PCM_FORMAT_LAST ? snd_pcm_format_description(snd_pcm_format_t(format)) : nullptr;
}

}  // extern "C"
