// Arbitrary bytes through the text-processing front ends, as the controllers run them: the
// sentence controller (light parser) and the norm controller (the XML front end) in every
// processing mode, whole and in small pieces.
#include <mvtp/tpc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char *const kModes[] = {"strict_utf8_xml", "strict_xml", "lax", "lax_iso"};

std::string ConfigFile(const char *mode) {
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_tokenise." + std::to_string(getpid()) + ".xml";
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) std::abort();
    std::fprintf(f, "<tpconfig><log log='False'/><tokenise processing_mode='%s'/></tpconfig>", mode);
    std::fclose(f);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    int len = static_cast<int>(size);
    MVTP_tpdb *db = MVTP_tpdb_new(nullptr);
    for (const char *mode : kModes) {
        std::string config = ConfigFile(mode);
        for (int type : {MVTP_TPC_SENTENCE, MVTP_TPC_NORM, MVTP_TPC_TK}) {
            for (int xml : {0, 1}) {
                MVTP_tpc *c = MVTP_tpc_newtype(db, config.c_str(), xml, "fuzz", type);
                MVTP_tpc_process(c, text, len, 1);
                for (int at = 0; at < len; at += 13) MVTP_tpc_process(c, text + at, len - at < 13 ? len - at : 13, 0);
                MVTP_tpc_process(c, "", 0, 1);
                MVTP_tpc_delete(c);
            }
        }
        std::remove(config.c_str());
    }
    MVTP_tpdb_delete(db);
    return 0;
}
