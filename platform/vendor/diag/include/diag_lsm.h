/* The modem diagnostic library, as far as the on-device logger uses it: the flag that
 * keeps the library's messages off the console. */
#ifndef DIAG_LSM_H
#define DIAG_LSM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero: messages meant for the console are only logged. */
extern int diag_disable_console;

#ifdef __cplusplus
}
#endif

#endif
