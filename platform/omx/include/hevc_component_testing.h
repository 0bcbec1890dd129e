/* Test settings of the platform's HEVC decoder component stand-in. They apply to
 * components made after the call; hevc_component_reset_for_testing restores the
 * defaults (4 input buffers of 1 MiB, 8 output buffers, no error). */
#ifndef PLATFORM_OMX_HEVC_COMPONENT_TESTING_H
#define PLATFORM_OMX_HEVC_COMPONENT_TESTING_H

#include <OMX_Core.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HEVC_TESTING_EXPORT __attribute__((visibility("default")))

HEVC_TESTING_EXPORT void hevc_component_reset_for_testing(void);
/* Buffer count minimums of the input and output port, and the input buffer size. */
HEVC_TESTING_EXPORT void hevc_component_set_buffers_for_testing(uint32_t input_count, uint32_t output_count,
                                                                uint32_t input_size);
/* After that many coded frames, the component reports error once through its event
 * handler and decodes nothing until it is flushed. */
HEVC_TESTING_EXPORT void hevc_component_set_error_for_testing(uint32_t after_frames, OMX_ERRORTYPE error);
/* While held (non-zero), no component delivers output; decoding stops once a picture
 * waits. Applies at once, to every component. */
HEVC_TESTING_EXPORT void hevc_component_hold_output_for_testing(int hold);
/* The next picture delivered is followed by a FillBufferDone for a header the client
 * never gave the component. */
HEVC_TESTING_EXPORT void hevc_component_fill_foreign_for_testing(void);
/* Coded frames the components have received so far, OMX_Deinit calls. */
HEVC_TESTING_EXPORT uint32_t hevc_component_frames_for_testing(void);
HEVC_TESTING_EXPORT uint32_t hevc_component_deinits_for_testing(void);

#ifdef __cplusplus
}
#endif

#endif
