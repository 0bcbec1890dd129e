// Writes the Korean entity store "QZN.db" from the text lists of the build path:
//   ko_store_build ROOT DB_NAME LIST...
// each LIST read from ROOT/list/ko_KR/ as one of
//   dict:NAME[:VALUE]  entity words ("<ne> class" headers), entries given VALUE (default 0)
//   annot:NAME         annotations ("<an> class" headers, "entity$annotation" lines)
//   norm:NAME          normalisation pairs ("<nr> class" headers, "source$replacement")
//   regex:NAME         entity expressions ("<ne> class" headers, pattern TAB annot$name TAB group)
// in the order given; the image goes to ROOT/db/ko_KR/DB_NAME.
#include "../../ne/tools/tool_hooks.h"

#include <dialogue/ko_ne.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage(const char* self) {
    fprintf(stderr, "usage: %s ROOT DB_NAME {dict:NAME[:VALUE]|annot:NAME|norm:NAME|regex:NAME}...\n", self);
    return 2;
}

bool LoadList(const std::string& list) {
    const size_t colon = list.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = list.substr(0, colon);
    std::string name = list.substr(colon + 1);
    if (kind == "dict") {
        int value = 0;
        const size_t second = name.find(':');
        if (second != std::string::npos) {
            value = std::atoi(name.c_str() + second + 1);
            name.resize(second);
        }
        return DictFile_Load(name.c_str(), "", value) > 0;
    }
    if (kind == "annot") return AnnotFile_Load(name.c_str()) > 0;
    if (kind == "norm") return NormFile_Load(name.c_str()) > 0;
    if (kind == "regex") return RegexFile_Load(name.c_str()) == 1;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage(argv[0]);
    SetToolRoot(argv[1]);
    // Normalisation pairs loaded earlier already rewrite the entries of later lists.
    for (int i = 3; i < argc; ++i) {
        if (!LoadList(argv[i])) {
            fprintf(stderr, "%s: cannot load %s\n", argv[0], argv[i]);
            return 1;
        }
        Make_NE_Class_Info();
    }
    NE_DictList_Update_KOR();
    DictList.base_end = DictList.stored;
    if (!DictFile_Save_Binary(argv[2])) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    printf("%s: %d entries, %d classes\n", argv[2], DictList.stored, Make_NE_Class_Info());
    return 0;
}
