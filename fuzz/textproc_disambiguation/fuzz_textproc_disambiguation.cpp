// Arbitrary UTF-8 text through the sentence controller of a Japanese and a Chinese
// database, so that word disambiguation gathers, searches and merges whatever runs the
// text makes, whole and in pieces. The databases are written once, by the library's own
// writers, into scratch files removed at exit.
#include <mvtp/disamctxt.h>
#include <mvtp/nrules.h>
#include <mvtp/strutil.h>
#include <mvtp/tpc.h>
#include <mvtp/tpdb.h>

#include <speech/tts_file.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char kRules[] =
    "<rules>"
    "<regex name='alpha'><![CDATA[^\\p{L}$]]></regex>"
    "<regex name='punc_strip'><![CDATA[^([^\\p{L}\\p{N}]*)(.*?)([^\\p{L}\\p{N}]*)$]]></regex>"
    "<regex name='mvtp_disambiguation_space'><![CDATA[^\\s+$]]></regex>"
    "<regex name='mvtp_disambiguation_alpha'><![CDATA[^[A-Za-z]+$]]></regex>"
    "<regex name='mvtp_disambiguation_kanji'><![CDATA[^\\p{Han}+$]]></regex>"
    "<regex name='mvtp_disambiguation_symbol'><![CDATA[^[^\\p{L}\\p{N}\\s]+$]]></regex>"
    "<regex name='mvtp_disambiguation_numeric'><![CDATA[^[0-9]+$]]></regex>"
    "<regex name='mvtp_disambiguation_hiragana'><![CDATA[^\\p{Hiragana}+$]]></regex>"
    "<regex name='mvtp_disambiguation_katakana'><![CDATA[^[\\p{Katakana}ー]+$]]></regex>"
    "<ordering name='default' sequence=''/></rules>";
const char kLexicon[] =
    "fuzz words\n"
    "東京 t_o0_o2_ky_o2_o2 pos_名詞 weight_2600 ctxt_1 acon_C1@0\n"
    "東 h_i0_g_a2_sh_i2 pos_名詞 weight_3000 ctxt_1 acon_C1@0\n"
    "は w_a0 pos_助詞 weight_2000 ctxt_2 acon_名詞%F1@0/F2@1\n"
    "中国 zh_ong1_g_uo2 pos_n weight_2000 ctxt_99\n"
    "中 zh_ong1\n国 g_uo2\n人 r_en2\n";
const char kTable[] = "3\n0 0 1\n0 1 2\n0 2 3\n1 0 4\n1 1 5\n1 2 6\n2 0 7\n2 1 -8\n2 2 9\n3 0 0\n3 1 0\n3 2 0\n";
const char kConfig[] = "<tpconfig><log log='False'/><toxparselite max_token_length='3'/></tpconfig>";

std::string Scratch(const char *name) {
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_disam." + std::to_string(getpid()) + "." + name;
}

template <typename Write>
void Queue(MVTP_tpdb *db, const char *name, Write write) {
    int size = write(nullptr);
    MVTP_fixedbuf *b = size > 0 ? MVTP_fixedbuf_new(size) : nullptr;
    if (!b || !write(b->buf) || !MVTP_tpobj_serialisequeue(db, b, name)) std::abort();
}

void QueueText(MVTP_tpdb *db, const char *name, const char *text) {
    MVTP_fixedbuf *b = MVTP_fixedbuf_frombytes(text, static_cast<int>(std::strlen(text)));
    if (!b || !MVTP_tpobj_serialisequeue(db, b, name)) std::abort();
}

std::string WriteDatabase(const char *language) {
    std::string path = Scratch(language);
    MVTP_tpdb *db = MVTP_tpdb_new(nullptr);
    MVTP_nrules *rules = MVTP_deserialise_nrules(nullptr, kRules);
    MVTP_disamctxt *table = MVTP_deserialise_disamctxt(kTable);
    if (!db || !rules || !table) std::abort();
    MVTP_tpdb_header_setval(db, "LANGUAGE", 8, language, -1);
    QueueText(db, "TPOBJ_CONFIG:DEFAULT", kConfig);
    QueueText(db, "TPOBJ_LEXHASH:MAIN", kLexicon);
    QueueText(db, "TPOBJ_LEXMGR:DEFAULT", "main:0");
    Queue(db, "TPOBJ_NRULES:DEFAULT", [rules](char *dst) { return MVTP_tpobj_nrules_write(rules, dst, nullptr); });
    Queue(db, "TPOBJ_DISAMCTXT:DEFAULT", [table](char *dst) { return MVTP_disamctxt_write(table, dst, nullptr); });
    if (!MVTP_tpdb_write_serial(db, path.c_str())) std::abort();
    MVTP_nrules_delete(rules);
    MVTP_disamctxt_delete(table);
    MVTP_tpdb_delete(db);
    return path;
}

struct Databases {
    std::string paths[2] = {WriteDatabase("ja"), WriteDatabase("zh")};
    ~Databases() {
        for (const std::string &p : paths) std::remove(p.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Databases dbs;
    // The host hands the pipeline valid UTF-8 only.
    if (MVTP_check_utf8(reinterpret_cast<const char *>(data), static_cast<int>(size), nullptr) >= 0) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    for (const std::string &path : dbs.paths) {
        g_iorec_TagDict = {};
        g_iorec_TagDict.fp = std::fopen(path.c_str(), "rb");
        if (!g_iorec_TagDict.fp) std::abort();
        std::fseek(g_iorec_TagDict.fp, 0, SEEK_END);
        g_iorec_TagDict.nSize = static_cast<int32_t>(std::ftell(g_iorec_TagDict.fp));
        std::fseek(g_iorec_TagDict.fp, 0, SEEK_SET);
        MVTP_tpdb *db = MVTP_tpdb_new(nullptr);
        MVTP_tpdb_load(db, path.c_str());
        MVTP_tpc *c = MVTP_tpc_newtype(db, nullptr, 1, "fuzz", MVTP_TPC_SENTENCE);
        MVTP_tpc_process(c, text.c_str(), static_cast<int>(text.size()), 1);
        // In pieces: runs end at every piece, and the last three tokens wait.
        for (size_t at = 0; at < text.size();) {
            size_t end = std::min(text.size(), at + 24);
            while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xc0) == 0x80) ++end;
            MVTP_tpc_process(c, text.c_str() + at, static_cast<int>(end - at), 0);
            at = end;
        }
        MVTP_tpc_process(c, "", 0, 1);
        MVTP_tpc_delete(c);
        MVTP_tpdb_delete(db);
        std::fclose(g_iorec_TagDict.fp);
        g_iorec_TagDict = {};
    }
    return 0;
}
