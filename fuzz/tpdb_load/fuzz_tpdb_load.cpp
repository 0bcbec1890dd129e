// A language database from arbitrary bytes: loaded through the engine's dictionary record
// with every prefix of the registry, then read and rewritten by the file tools. The tools
// work on paths, so the bytes go to a scratch file that is removed afterwards.
#include <mvtp/tpdb.h>
#include <mvtp/tpdb_io.h>

#include <speech/tts_file.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string Scratch() {
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_tpdb." + std::to_string(getpid());
}

// Every prefix loads, and the logger stays quiet.
const char kConfig[] =
    "<dbconfig><log log='False'/><general tpdata='TPOBJ_ TPOBJ_CONFIG:'/>"
    "<normalise custom_abbreviations='a.txt'/></dbconfig>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string dir = Scratch();
    std::string db = dir + ".dat", out = dir + ".out", config = dir + ".xml";
    FILE *c = std::fopen(config.c_str(), "wb");
    FILE *f = std::fopen(db.c_str(), "wb");
    if (!c || !f) std::abort();
    std::fputs(kConfig, c);
    std::fwrite(data, 1, size, f);
    std::fclose(c);
    std::fclose(f);

    g_iorec_TagDict = {};
    g_iorec_TagDict.fp = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    g_iorec_TagDict.nSize = static_cast<int32_t>(size);
    MVTP_tpdb *t = MVTP_tpdb_new(config.c_str());
    MVTP_tpdb_load(t, db.c_str());
    MVTP_tpdb_get_tpdata(t, "TPOBJ_CONFIG:DEFAULT");
    MVTP_tpdb_delete(t);
    std::fclose(g_iorec_TagDict.fp);
    g_iorec_TagDict = {};

    MVTP_fixedbuf_delete(MVTP_tpdb_io_get_header(db.c_str()));
    MVTP_fixedbuf_delete(MVTP_tpdb_io_get_index(db.c_str()));
    MVTP_fixedbuf *names = MVTP_tpdb_io_search(db.c_str(), "", nullptr, nullptr, nullptr, nullptr);
    std::string first = names && names->size > 0 ? std::string(names->buf) : "TPOBJ_CONFIG:DEFAULT";
    MVTP_fixedbuf_delete(names);
    MVTP_tpdb_obj_extract(db.c_str(), first.c_str(), out.c_str());
    MVTP_tpdb_obj_modify(config.c_str(), first.c_str(), db.c_str(), out.c_str());
    MVTP_tpdb_obj_modify(nullptr, first.c_str(), db.c_str(), out.c_str());
    MVTP_tpdb_obj_modify(config.c_str(), "TPOBJ_NEW:X", db.c_str(), out.c_str());
    std::remove(db.c_str());
    std::remove(out.c_str());
    std::remove(config.c_str());
    return 0;
}
