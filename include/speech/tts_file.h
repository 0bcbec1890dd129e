// The engine file record stIORec, the one read path of every dictionary, database and
// model reader, and the per-language opening and closing of the voice data files. Paths
// are device paths (the data directory plus a file name), mapped under DEVICE_ROOT.
#pragma once

#include <cstdint>
#include <cstdio>

extern "C" {

struct stIORec {
    FILE* fp;          // open file, or null
    int32_t nPos;      // byte position as the record tracks it
    int32_t nSize;     // file size, measured when opened
    char szMode[5];    // the open mode text
    uint8_t bTextMode; // 1 when the last mode asked for was a text mode
};

extern stIORec g_iorec_TagDict;  // front-end dictionary of the language
extern stIORec g_iorec_HTS;      // parametric model
extern stIORec g_iorec_DB;       // unit waveform file
extern stIORec g_iorec_IDX;      // unit index file
extern stIORec g_iorec_SDICT;    // unit dictionary file
extern stIORec g_iorec_LTS;      // UK letter-to-sound file
extern stIORec g_iorec_UserDic;  // user dictionary
extern stIORec g_iorec_CMUDict;  // English-in-Korean dictionaries
extern stIORec g_iorec_CMUInfo;
extern stIORec g_iorec_RuleEtc;  // named, never opened
extern stIORec g_iorec_TagHash;
extern stIORec g_iorec_TagCont;
extern stIORec g_iorec_TagKey;

enum { TTS_FILE_PATH_SIZE = 100 };
extern char g_szTTSFilePath[TTS_FILE_PATH_SIZE]; // last composed data-file path

// 1 opened, 0 refused (text mode, no path) or failed.
int nVen_TTS_fopen(stIORec* rec, const char* path, const char* mode);
// 0 when the record had no file, else fclose's result (0 or -1); the handle is cleared.
int nVen_TTS_fclose(stIORec* rec);
// fseek's result; the record's position becomes the file's position.
int nVen_TTS_fseek(stIORec* rec, long offset, int whence);
// Items read; the position advances by size x count, clamped to the file size.
size_t nVen_TTS_fread(void* buffer, size_t size, size_t count, stIORec* rec);
// Seek, then read: the one read path of all data readers. Items read.
size_t nVen_TTS_fseek_fread(stIORec* rec, long offset, int whence, void* buffer, size_t size,
                            size_t count);
// Items written; seeks only when whence is not SEEK_SET or the offset differs from the
// record's position.
size_t nVen_TTS_fseek_fwrite(stIORec* rec, long offset, int whence, const void* data,
                             size_t size, size_t count);
// The whole file of a record open for reading only ("rb"), mapped read-only for a reader
// that keeps its blocks in place of a copy: the mapping outlives the record's close and
// goes with nVen_TTS_funmap. Null (read through the record instead) for any other mode,
// the user dictionary, an empty file or a failed mapping.
const unsigned char* nVen_TTS_fmap(const stIORec* rec, size_t* size);
void nVen_TTS_funmap(const unsigned char* base, size_t size);
// 1 or -1: close any file of the record, then open the path.
int nVen_do_open_process(stIORec* rec, const char* path, const char* mode);

// Opening and closing one language's data (1 or 0 with nErrCode set). An open that fails
// releases exactly what it had acquired; a close does nothing while nothing is open.
int nVen_TTS_OpenDB_US(void);
int nVen_TTS_OpenDB_French(void);
int nVen_TTS_OpenDB_UK(void);
int nVen_TTS_OpenDB_MVTP(void);  // languages 3 to 5 and 7 to 13
int nVen_TTS_OpenDB_Kor(void);
int nVen_TTS_CloseDB_French(void); // also the US English close
int nVen_TTS_CloseDB_US(void);
int nVen_TTS_CloseDB_UK(void);
int nVen_TTS_CloseDB_MVTP(void);
int nVen_TTS_CloseDB_Kor(void);
// Dispatch by cLanguage. nVen_TTS_OpenDB turns a failure into nErrCode 2 and reports it.
int nVen_TTS_OpenDB(void);
int nVen_TTS_CloseDB(void);
// Reopen and reload, or unload and close, the Korean parametric model alone.
int nVen_TTS_OpenHTSDB(void);
int nVen_TTS_CloseHTSDB(void);
// The US English set with the "sms_etts" unit voice; no request path uses it.
int nVen_TTS_OpenDB_ELSE(void);
int nVen_TTS_CloseDB_ELSE(void);

}  // extern "C"
