/* System properties. On this machine each property is a file named by its key in the
 * store directory "/data/property" (under DEVICE_ROOT when that is set), read afresh on
 * every call, so a test or the setprop program can change a value under a running
 * program. */
#ifndef CUTILS_PROPERTIES_H
#define CUTILS_PROPERTIES_H

#ifdef __cplusplus
extern "C" {
#endif

#define PROPERTY_KEY_MAX 32
#define PROPERTY_VALUE_MAX 92

/* Copies the value of key (or default_value, or "" when that is null) into value, which
 * holds PROPERTY_VALUE_MAX bytes; the length copied. */
int property_get(const char* key, char* value, const char* default_value);

/* 0 on success; -1 for a key that is not a plain name shorter than PROPERTY_KEY_MAX, a
 * value of PROPERTY_VALUE_MAX bytes or more, or a store that cannot be written. */
int property_set(const char* key, const char* value);

#ifdef __cplusplus
}
#endif

#endif
