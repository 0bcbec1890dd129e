/* Obfuscation of the dialogue resource files' text records (QZN.db, QZNZ.db, QZRA.db):
 * a reversible XOR over a seven-character key. It only keeps the texts from being read
 * at a glance; it is no protection, holds no secret and must never guard user data. */
#ifndef DIALOGUE_RESOURCE_SCRAMBLE_H
#define DIALOGUE_RESOURCE_SCRAMBLE_H

#include <cstddef>

/* The key: seven printable characters and a NUL, a build setting shared by the engine
 * and the tools that write the files. */
extern const char ES_DWT_PFYGGZATUI_NGM_FVYTBO[8];

/* Unscrambles one record in place up to the byte that becomes 0, never past size bytes:
 * 1 when that terminator lies inside the field, 0 for a null buffer or a record
 * without one (a damaged record). */
int char_decryption(char* buffer, size_t size);
/* Scrambles one NUL-terminated line in place, its terminator included; 1, or 0 for a
 * null buffer or a line with no terminator within size bytes. */
int char_encryption(char* buffer, size_t size);

#endif
