// Reads a document's standard security dictionary and opens it with a password (see
// pdf_security_dict.h).
#include "pdf_security_dict.h"

#include <pdfreader/pdf_security.h>

#include <cstdio>
#include <cstring>

namespace {

// The string bytes of a dictionary entry into out (n bytes at most); their count, or -1.
int StringEntry(PDFObject* dict, const char* key, uint8_t* out, int n) {
    PDFObject v;
    dict->DictLookup(key, &v);
    int got = -1;
    if (v.IsString()) {
        // A longer string is cut, so a result of n means at least n bytes were there. An empty
        // string gives 0, distinct from the -1 of a missing or mistyped entry.
        got = v.GetString()->Length() < n ? v.GetString()->Length() : n;
        memcpy(out, v.GetString()->Text(), static_cast<size_t>(got));
    }
    v.Free();
    return got;
}

// A missing entry and one that is not an integer both give the fallback.
int IntEntry(PDFObject* dict, const char* key, int fallback) {
    PDFObject v;
    dict->DictLookup(key, &v);
    int r = v.IsInt() ? v.GetInt() : fallback;
    v.Free();
    return r;
}

}  // namespace

// Without an Encrypt dictionary it returns at once and leaves the table alone. The owner password
// comes before the user password in the arguments, and info is filled only when the result is
// kPDFSecurityOpened.
int PDFOpenSecurity(PDFXRef* xref, const char* owner_password, const char* user_password, PDFSecurityInfo* info) {
    PDFObject encrypt;
    xref->TrailerDict()->DictLookup("Encrypt", &encrypt);
    if (!encrypt.IsDict()) {
        encrypt.Free();
        return kPDFSecurityNone;
    }
    uint8_t o[32] = {}, u[32] = {}, id[64] = {};
    int revision = IntEntry(&encrypt, "R", 2), version = IntEntry(&encrypt, "V", 1);
    // Length is in bits here and the key length in bytes: 128 gives 16, the default 40 gives 5.
    int length = IntEntry(&encrypt, "Length", 40) / 8;
    int32_t permissions = IntEntry(&encrypt, "P", 0);
    if (version > 4 || revision > 4 || revision < 2) {
        encrypt.Free();
        fprintf(stderr, "the encryption (V %d, R %d) is not supported\n", version, revision);
        return kPDFSecurityUnsupported;
    }
    bool metadata = true;
    int algorithm = 0;
    PDFObject flag;
    encrypt.DictLookup("EncryptMetadata", &flag);
    if (flag.IsBool()) metadata = flag.GetBool();
    flag.Free();
    // For V 4 the key length comes from the filter and replaces the one computed above. The
    // algorithm stays 0 unless the method is AESV2. The InitNull calls give the objects a valid
    // kind when their parent is no dictionary, since they are tested and freed regardless.
    if (version == 4) {
        // The standard crypt filter names the method and the key length.
        PDFObject cf, std_cf, method;
        encrypt.DictLookup("CF", &cf);
        if (cf.IsDict()) cf.DictLookup("StdCF", &std_cf);
        else std_cf.InitNull();
        if (std_cf.IsDict()) std_cf.DictLookup("CFM", &method);
        else method.InitNull();
        if (method.IsName("AESV2")) algorithm = kPDFAlgorithmAES;
        if (std_cf.IsDict()) length = IntEntry(&std_cf, "Length", 16);
        // A value of 128 becomes 16, while 16 is already in bytes and stays.
        if (length > 16) length /= 8;   // some writers give bits here
        method.Free();
        std_cf.Free();
        cf.Free();
    }
    // Revision 2 has a fixed 40-bit key, whatever Length says.
    if (revision == 2) length = 5;
    // Both strings are copied out, so the dictionary can be freed here. If either has fewer than
    // 32 bytes, the file is refused below without trying a password.
    bool ok = StringEntry(&encrypt, "O", o, 32) == 32 && StringEntry(&encrypt, "U", u, 32) == 32;
    encrypt.Free();
    int id_length = 0;
    PDFObject ids;
    xref->TrailerDict()->DictLookup("ID", &ids);
    // Only the first ID string enters the key. A file without one goes on with a length of 0.
    if (ids.IsArray()) {
        PDFObject first;
        ids.ArrayGet(0, &first);
        if (first.IsString()) {
            id_length = first.GetString()->Length() < 64 ? first.GetString()->Length() : 64;
            memcpy(id, first.GetString()->Text(), static_cast<size_t>(id_length));
        }
        first.Free();
    }
    ids.Free();
    uint8_t key[16];
    bool owner = false;
    if (!ok || !PDFMakeFileKey(revision, length, o, u, permissions, id, id_length, owner_password, user_password,
                               metadata, key, &owner)) {
        fprintf(stderr, "the password does not open the file\n");
        return kPDFSecurityRefused;
    }
    xref->SetEncryption(key, length, version, revision, algorithm);
    xref->SetEncryptMetadata(metadata);
    if (info) {
        memcpy(info->key, key, static_cast<size_t>(length));
        info->key_length = length;
        info->revision = revision;
        info->owner = owner;
    }
    memset(key, 0, sizeof(key));
    return kPDFSecurityOpened;
}

