// A language database from arbitrary bytes, read as the engine reads it, whose lexicon
// objects and managers, compact letter-to-sound trees and syllabification table then
// pronounce and syllabify a sentence through the sentence controller; the same bytes are
// also added at run time as a text lexicon and as a compressed one, and looked up.
#include <mvtp/ccart.h>
#include <mvtp/lexmgr.h>
#include <mvtp/maxonset.h>
#include <mvtp/tpc.h>
#include <mvtp/tpdb.h>

#include <speech/tts_file.h>

#include "../scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

const char kSentence[] = "ba tokamo tsk basoba kalo ba\xe4\xb8\x80 zz";

void Exercise(MVTP_tpdb *db) {
    MVTP_tpc *c = MVTP_tpc_newtype(db, nullptr, 0, "fuzz", MVTP_TPC_SENTENCE);
    MVTP_tpc_process(c, kSentence, -1, 1);
    MVTP_tpc_delete(c);
    MVTP_lexmgr *m = MVTP_lexmgr_getlmgr(db);
    MVTP_complkp_lkp *state = MVTP_lexmgr_lkp_new(m);
    int len = 0;
    for (const char *w : {"ba", "tokamo", "a"}) {
        for (const char *e = MVTP_lexmgr_lookup(m, w, nullptr, nullptr, state, &len); e;
             e = MVTP_lexmgr_lookup(m, "", nullptr, nullptr, state, &len)) {
        }
        MVTP_lexmgr_lookup(m, w, nullptr, "reduced", state, &len);
    }
    len = -1;
    MVTP_lexmgr_longestword_lookup(m, "basobakalo", state, &len);
    MVTP_complkp_lkp_delete(state);
    // Trees that spell a letter they lack through the manager, and the table on its own.
    MVTP_ccart_test(db, "pakotsz", 0);
    if (auto *t = static_cast<MVTP_maxonset *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_SYLMAX:DEFAULT"))) {
        MVTP_array *phones = MVTP_phonearray_new();
        MVTP_dystr *work = MVTP_dystr_new("", 0);
        MVTP_phone_add_pron(phones, "k aa1 t ow0 s t r a1 n");
        MVTP_maxonset_syllabify(t, work, phones);
        MVTP_dystr_delete(work);
        MVTP_phonearray_delete(phones);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &path = WriteFuzzScratch("fuzz_lexicon", data, size);
    g_iorec_TagDict = {};
    g_iorec_TagDict.fp = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    g_iorec_TagDict.nSize = static_cast<int32_t>(size);
    MVTP_tpdb *db = MVTP_tpdb_new(nullptr);
    MVTP_tpdb_load(db, path.c_str());
    Exercise(db);
    MVTP_tpdb_add_lexicon_type(db, path.c_str(), "extra", 0, MVTP_LEX_HASH);
    MVTP_tpdb_add_lexicon_type(db, path.c_str(), "main", -1, MVTP_LEX_COMP);
    Exercise(db);
    MVTP_tpdb_delete(db);
    std::fclose(g_iorec_TagDict.fp);
    g_iorec_TagDict = {};
    return 0;
}
