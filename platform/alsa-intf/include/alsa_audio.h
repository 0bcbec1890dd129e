/* The platform's ALSA interface library, as the PCM test program uses it: open a PCM by
 * name, set hardware and software parameters, and play in read/write or memory-mapped
 * interleaved mode. On this machine it runs over alsa-lib, so any alsa-lib PCM name
 * works ("hw:0,0", or a plugin defined in an asoundrc). Sizes are in bytes unless said. */
#ifndef ALSA_AUDIO_H
#define ALSA_AUDIO_H

#ifdef __cplusplus
extern "C" {
#endif

/* pcm_open flags. */
#define PCM_FLAG_DEBUG 0x00000001u
#define PCM_FLAG_MMAP 0x00010000u
#define PCM_FLAG_MONO 0x01000000u
#define PCM_FLAG_5POINT1 0x04000000u

/* Hardware parameters, by the kernel's numbering. */
enum pcm_hw_param {
    PCM_HW_PARAM_ACCESS = 0,
    PCM_HW_PARAM_FORMAT = 1,
    PCM_HW_PARAM_SUBFORMAT = 2,
    PCM_HW_PARAM_SAMPLE_BITS = 8,
    PCM_HW_PARAM_FRAME_BITS = 9,
    PCM_HW_PARAM_CHANNELS = 10,
    PCM_HW_PARAM_RATE = 11,
    PCM_HW_PARAM_PERIOD_TIME = 12,
    PCM_HW_PARAM_PERIOD_BYTES = 14,
};
#define PCM_ACCESS_MMAP_INTERLEAVED 0u
#define PCM_ACCESS_RW_INTERLEAVED 3u
#define PCM_FORMAT_S16_LE 2u
#define PCM_SUBFORMAT_STD 0u

struct pcm_hw_params {
    unsigned access, format, subformat;
    unsigned sample_bits, frame_bits, channels, rate;
    unsigned period_time_min;   /* microseconds, 0 when not set */
    unsigned period_bytes_min;  /* 0 when not set */
    /* Filled by param_set_hw_refine. */
    unsigned long buffer_bytes, period_bytes;
};

struct pcm_sw_params {
    int tstamp_mode;
    unsigned period_step;
    unsigned long avail_min, start_threshold, stop_threshold; /* frames */
    unsigned long xfer_align, silence_threshold, silence_size, boundary;
};

/* Positions in frames since the last prepare. */
struct pcm_sync_ptr {
    struct { struct { unsigned long hw_ptr; } status; } s;
    struct { struct { unsigned long appl_ptr; } control; } c;
};

struct pcm {
    int fd;                      /* a descriptor to poll for room, -1 when there is none */
    unsigned flags;
    int running;
    int underruns;
    unsigned long buffer_size;   /* bytes */
    unsigned long period_size;   /* bytes */
    unsigned period_cnt;
    struct pcm_sw_params* sw_p;
    struct pcm_sync_ptr* sync_ptr;
    void* impl;
};

/* Never null; pcm_ready tells whether the device opened. */
struct pcm* pcm_open(unsigned flags, const char* device);
int pcm_ready(struct pcm* pcm);
int pcm_close(struct pcm* pcm);

struct pcm_hw_params* param_init(void);
void param_set_mask(struct pcm_hw_params* p, int param, unsigned value);
void param_set_min(struct pcm_hw_params* p, int param, unsigned value);
void param_set_int(struct pcm_hw_params* p, int param, unsigned value);
/* Fits the parameters to the device, filling the buffer and period sizes; 0 or -errno. */
int param_set_hw_refine(struct pcm* pcm, struct pcm_hw_params* p);
int param_set_hw_params(struct pcm* pcm, struct pcm_hw_params* p);
int param_set_sw_params(struct pcm* pcm, struct pcm_sw_params* sw);
void param_dump(struct pcm_hw_params* p);
unsigned long pcm_buffer_size(struct pcm_hw_params* p);
unsigned long pcm_period_size(struct pcm_hw_params* p);

int pcm_prepare(struct pcm* pcm);
/* Starts the stream: what the start request on the PCM's descriptor does on the phone.
 * A stream already running counts as started. 0, -EPIPE after an underrun, or -errno. */
int pcm_start(struct pcm* pcm);
/* Read/write mode: plays count bytes; 0 or -errno. */
int pcm_write(struct pcm* pcm, void* data, unsigned count);

/* Memory-mapped mode. */
int mmap_buffer(struct pcm* pcm);
/* Commits the frames the caller added to c.control.appl_ptr since the last call and
 * reads back the hardware position; 0, -EPIPE after an underrun, or -errno. */
int sync_ptr(struct pcm* pcm);
/* Frames there is room for, or -errno. */
long pcm_avail(struct pcm* pcm);
/* Where the frames at the application position go (at most one period); null on failure. */
void* dst_address(struct pcm* pcm);

/* The library's format table: number by name (-1 when unknown), name and description by
 * number (null when there is none). */
int get_format(const char* name);
const char* get_format_name(int format);
const char* get_format_desc(int format);

#ifdef __cplusplus
}
#endif

#endif
