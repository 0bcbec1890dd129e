// tpc_run <database> <type> [text file]
//
// Runs a pipeline controller of the given type (full, sentence, server, tk, norm, spurt,
// abook, build, or its number) over a text (the file, else standard input) with a database
// that tpdb_build wrote, and prints what the controller returns, then one line per phrase
// the phrase callback receives ("PHRASE <spurt id>: <tokens>"), each followed by a line per
// token that carries a "lex" tag ("  <normalised text> lex <kind> {<attributes>}"). The
// database is read as
// the engine reads it: opened into the dictionary file record first. Input holding markup
// is read as XML when it begins with "<". Exit status 0, or 1 with a message.
#include <mvtp/cbout.h>
#include <mvtp/tpc.h>
#include <mvtp/tpdb.h>

#include <speech/tts_file.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

const char *const kTypes[] = {"full", "sentence", "server", "tk", "norm", "spurt", "abook", "build"};

int TypeOf(const char *name) {
    for (int i = 0; i < MVTP_TPC_NTYPES; ++i)
        if (std::strcmp(name, kTypes[i]) == 0) return i;
    char *end = nullptr;
    long n = std::strtol(name, &end, 10);
    return end != name && *end == '\0' ? static_cast<int>(n) : -1;
}

int Phrase(MVTP_cbout *, void *, MVTP_toxspurt *s, int32_t *, uint32_t *) {
    std::printf("PHRASE %d:", MVTP_cbout_sptid(s));
    MVTP_array *tokens = MVTP_cbout_tokens(s);
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i)
        std::printf(" %s", MVTP_toxtoken_get(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i))));
    std::printf("\n");
    MVTP_dystr *line = MVTP_dystr_new("", 0);
    for (int i = 0; line && i < MVTP_voidparray_sz(tokens); ++i) {
        auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i));
        MVTP_toxtag *lex = MVTP_toxtoken_gettag(t, "lex");
        if (!lex) continue;
        MVTP_dystr_clear(line);
        MVTP_toxtag_print(lex, line);
        std::printf("  %s %s\n", MVTP_toxtoken_getnorm(t), MVTP_dystr_cstr(line));
    }
    MVTP_dystr_delete(line);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: tpc_run <database> <type> [text file]\n");
        return 1;
    }
    int type = TypeOf(argv[2]);
    if (type < 0) {
        std::fprintf(stderr, "tpc_run: unknown type %s\n", argv[2]);
        return 1;
    }
    std::string text;
    if (argc == 4) {
        std::ifstream in(argv[3], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tpc_run: cannot read %s\n", argv[3]);
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    g_iorec_TagDict = {};
    g_iorec_TagDict.fp = std::fopen(argv[1], "rb");
    if (!g_iorec_TagDict.fp) {
        std::fprintf(stderr, "tpc_run: cannot open %s\n", argv[1]);
        return 1;
    }
    std::fseek(g_iorec_TagDict.fp, 0, SEEK_END);
    g_iorec_TagDict.nSize = static_cast<int32_t>(std::ftell(g_iorec_TagDict.fp));
    MVTP_tpdb *db = MVTP_tpdb_new(nullptr);
    int status = 0;
    if (!MVTP_tpdb_load(db, argv[1])) {
        std::fprintf(stderr, "tpc_run: %s is not a language database\n", argv[1]);
        status = 1;
    } else {
        int xml = !text.empty() && text[0] == '<';
        MVTP_tpc *c = MVTP_tpc_newtype(db, nullptr, xml, "tpc_run", type);
        MVTP_tpc_set_phrase_callback(c, Phrase, nullptr, nullptr, nullptr);
        std::string out = MVTP_tpc_process(c, text.data(), static_cast<int>(text.size()), 1);
        std::fputs(out.c_str(), stdout);
        MVTP_tpc_delete(c);
    }
    MVTP_tpdb_delete(db);
    std::fclose(g_iorec_TagDict.fp);
    return status;
}
