// Tables of the fixed-point library (AlFixTables.cpp).
#pragma once

#include <stdint.h>

#define ALFIX_LOG2_TBL_NUM 1025
#define ALFIX_RSQRT_TBL_NUM 1025
#define ALFIX_POW2_TBL_NUM 16

// In C++ a const array has internal linkage unless an extern declaration comes first, so the
// defining source needs this header.
extern const int32_t gsqLog2Tbl[ALFIX_LOG2_TBL_NUM];
extern const int32_t gsqRsqrtTbl[ALFIX_RSQRT_TBL_NUM];
extern const uint32_t gulPow2Tbl[ALFIX_POW2_TBL_NUM];
