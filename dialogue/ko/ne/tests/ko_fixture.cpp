#include "ko_fixture.h"

#include <dialogue/ko_ne.h>

#include <gtest/gtest.h>

#include <cstring>

std::string Cp(const std::string& utf8) { return InBuildEncoding(utf8); }

std::string Utf8(const std::string& cp949) {
    testsupport::ScratchDir tmp;
    const std::string in = tmp.Path("in");
    testsupport::WriteFile(in, testsupport::Bytes(cp949.begin(), cp949.end()));
    return testsupport::CommandOutput(std::string(ICONV_PROGRAM) + " -f CP949 -t UTF-8 " + Quote(in));
}

namespace {
const char* const kLists[] = {"ko_norm.txt", "ko_dict.txt", "ko_annot.txt", "ko_regex.txt"};
}

KoStoreRoot::KoStoreRoot() {
    // The table is process state; a test starts from an empty one however it is run.
    std::memset(&DictList, 0, sizeof(DictList));
    std::memset(&DictClass, 0, sizeof(DictClass));
    for (const char* name : kLists) {
        const testsupport::Bytes source = testsupport::ReadFile(std::string(KO_LIST_DIR) + "/" + name);
        EXPECT_FALSE(source.empty()) << name;
        PutListText(std::string(source.begin(), source.end()), name);
    }
}

int KoStoreRoot::BuildStore(const std::string& db_name) const {
    return testsupport::RunCommand(Quote(KO_STORE_BUILD) + " " + Quote(g_test_root) + " " + Quote(db_name) +
                                   " norm:ko_norm.txt dict:ko_dict.txt:1 annot:ko_annot.txt regex:ko_regex.txt" +
                                   " >/dev/null");
}

void KoStoreRoot::LoadListsHere() const {
    ASSERT_GT(NormFile_Load("ko_norm.txt"), 0);
    Make_NE_Class_Info();
    ASSERT_GT(DictFile_Load("ko_dict.txt", "", 1), 0);
    Make_NE_Class_Info();
    ASSERT_GT(AnnotFile_Load("ko_annot.txt"), 0);
    Make_NE_Class_Info();
    ASSERT_EQ(RegexFile_Load("ko_regex.txt"), 1);
    Make_NE_Class_Info();
    NE_DictList_Update_KOR();
    DictList.base_end = DictList.stored;
}
