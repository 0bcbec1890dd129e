/*
 * Holds the definition of the console flag, which starts at zero.
 */
#include "diag_lsm.h"

int diag_disable_console = 0;
