// The AWB movie filter: between the xy low-pass and the current white point of a video
// it holds the point through small drifts and through scene changes (a map-range
// switch, a jump in brightness) and glides to a new white point once the target holds.
#pragma once

#include <camera3a/AlAwb.h>

struct AwbMovie {
    int32_t alParam[ALAWB_MOVIE_PARAMS];
    uint32_t ulFrames, ulDelay;
    int32_t lWeight;
    uint32_t ulState, ulCounter, ulLimit;
    uint32_t ulPrimed;
    int32_t lOutX, lOutY;        // the filter's output: the current white point
    int32_t lStartX, lStartY;    // where the move began
    int32_t lTargetX, lTargetY;  // the averaged input
    int32_t lProgress;           // 0..1.0 of the way from start to target
    int64_t llSumX, llSumY;
    uint32_t ulSumN;
    uint32_t ulDvClass, ulRange;
    int32_t lDv;
    int32_t lLastDistance;
    uint32_t ulFlags;            // the last frame's change flags (8, 4, 2, 1)
};

void AwbMovieInit(AwbMovie* m);
void AwbMovieSetParams(AwbMovie* m, const int32_t* params16);
void AwbMovieSetSpeed(AwbMovie* m, uint32_t frames, int32_t weight, uint32_t delay);
// Restarts on the next input (the mode was switched on, or the input jumped).
void AwbMovieRestart(AwbMovie* m);
// One frame: the low-passed point and the map range; true when the move ended, when the
// xy filter restarts on the output.
bool AwbMovieStep(AwbMovie* m, int32_t x, int32_t y, uint32_t range);
// Distance between two points, Q16.
int32_t AwbMovieDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// 2^(-n / 2^shift) in Q16 from the table of 2^(-2^-(k+1)), k = 0..7.
int32_t AwbMovieDecay(uint32_t n, uint32_t shift);
