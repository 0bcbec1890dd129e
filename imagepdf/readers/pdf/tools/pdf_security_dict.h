// The caller of the security handler that the reader itself does not have: reads the
// trailer's standard security dictionary (V 1, 2 and 4, revisions 2 to 4), makes the file
// key from the passwords and hands it to the table. Used by pdf_dump and the tests.
// Handlers past revision 4 (AES-256, V 5) are not read: they give kPDFSecurityUnsupported.
#pragma once

#include <pdfreader/pdf_xref.h>

#include <cstdint>

enum PDFSecurityResult {
    kPDFSecurityNone = 0, kPDFSecurityOpened = 1, kPDFSecurityRefused = 2, kPDFSecurityUnsupported = 3,
};

struct PDFSecurityInfo {
    uint8_t key[16];
    int key_length;
    int revision;
    bool owner;   // the owner password opened it
};

// info (may be null) receives the file key for a caller that checks it.
int PDFOpenSecurity(PDFXRef* xref, const char* owner_password, const char* user_password, PDFSecurityInfo* info);
