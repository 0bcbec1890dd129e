/*
 * Builds the test surroundings in two layers. KoHooks supplies a zeroed global engine record,
 * points the global dialog pointer at its own dialog_, and offers helpers that fill tokens,
 * entities and store words by hand. KoRootFiles runs the build tools and the sqlite3 program to
 * put real databases into a temporary resource root. SetUp of the first layer must run before
 * Sentence, which writes through new_nlu_info; teardown goes the other way and releases loaded
 * resources before the record.
 */
#include "ko_understanding_fixture.h"

#include <dialogue/core_hooks.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/nlu_create.h>
#include <dialogue/ko_ne.h>
#include <dialogue/ne_strings.h>

#include <platform/test_support.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

void KoHooks::SetUp() {
    // The zeroing matters: the counts start at 0 and the handles at null, which AddToken,
    // AddEntity and TearDown rely on.
    new_nlu_info = static_cast<NluInfo*>(calloc(1, sizeof(NluInfo)));
    ASSERT_NE(new_nlu_info, nullptr);
    xstrncpy(new_nlu_info->resource_root, g_test_root.c_str(), sizeof(new_nlu_info->resource_root));
    xstrncpy(dialog_.resource_root, g_test_root.c_str(), sizeof(dialog_.resource_root));
    new_dialog_info = &dialog_;
}

void KoHooks::TearDown() {
    // Frees the record alone, not what it points to; after NLU_Terminate the pointer is null and
    // this does nothing. dialog_ is a member, so its pointer is just cleared.
    free(new_nlu_info);
    new_nlu_info = nullptr;
    new_dialog_info = nullptr;
}

NluSentence& KoHooks::Sentence(const std::string& text) {
    SetSentenceText(new_nlu_info->sentence, text);
    return new_nlu_info->sentence;
}

void KoHooks::AddToken(NluSentence& s, const std::string& text, const std::string& tag, int start, int end) {
    PosWord& w = s.pos_words[s.pos_word_count++];
    w = {};
    xstrncpy(w.text, text.c_str(), sizeof(w.text));
    xstrncpy(w.tag, tag.c_str(), sizeof(w.tag));
    w.start = start;
    w.end = end;
}

void KoHooks::AddEntity(NluSentence& s, const std::string& name, const std::string& text, int start) {
    NeSpan& ne = s.ne[s.ne_count++];
    ne = {};
    xstrncpy(ne.name, name.c_str(), sizeof(ne.name));
    xstrncpy(ne.text, text.c_str(), sizeof(ne.text));
    xstrncpy(ne.annotation, text.c_str(), sizeof(ne.annotation));
    ne.start = start;
    // The end is exclusive and counted in bytes: 엄마 at 5 has four bytes in CP949 and ends at 9.
    ne.end = start + static_cast<int>(text.size());
}

void KoHooks::AddStoreWord(const std::string& text, const std::string& cls, int value) {
    // A refused word leaves the helper here, before the class info is remade, though the calling
    // test goes on.
    ASSERT_EQ(Push_Dict(text.c_str(), cls.c_str(), value), 1) << cls;
    Make_NE_Class_Info();
}

std::string KoRootFiles::DataText(const std::string& name) {
    const testsupport::Bytes b = testsupport::ReadFile(std::string(KO_DATA_DIR) + "/" + name);
    EXPECT_FALSE(b.empty()) << name;
    return std::string(b.begin(), b.end());
}

int KoRootFiles::Sql(const std::string& db, const std::string& sql) const {
    testsupport::ScratchDir tmp;
    // The statement goes through a file, so quotes and line breaks in it need no shell escaping;
    // -bail stops at the first SQL error with a non-zero status.
    const std::string script = tmp.Path("run.sql");
    testsupport::WriteFile(script, testsupport::Bytes(sql.begin(), sql.end()));
    return testsupport::RunCommand(Quote(SQLITE3_PROGRAM) + " -bail " + Quote(root_.DbPath(db)) + " < " + Quote(script) +
                                   " > /dev/null");
}

void KoRootFiles::BuildClassifierDb(const std::string& rules, const std::string& exceptions) const {
    namespace fs = std::filesystem;
    testsupport::ScratchDir work;
    for (const char* model : {"domain.model", "dial_act.model", "mobile.model", "pool.txt"}) {
        fs::copy_file(std::string(SVM_DIR) + "/" + model, work.Path(model));
    }
    const std::string r = Cp(rules), e = Cp(exceptions);
    ASSERT_TRUE(testsupport::WriteFile(work.Path("sentence_state_rule.list"), testsupport::Bytes(r.begin(), r.end())));
    ASSERT_TRUE(testsupport::WriteFile(work.Path("sentence_state_except.list"), testsupport::Bytes(e.begin(), e.end())));
    // The sqlite3 program would open an existing file and run the script over its tables, so the
    // old database is removed first.
    fs::remove(root_.DbPath("QZE.db"));
    // The script runs from the work directory, so a relative file name in it resolves to the
    // models and lists placed there.
    ASSERT_EQ(testsupport::RunCommand("cd " + Quote(work.path()) + " && " + Quote(SQLITE3_PROGRAM) + " -bail " +
                                      Quote(root_.DbPath("QZE.db")) + " < " + Quote(std::string(KO_DATA_DIR) + "/qze_kor.sql")),
              0);
}

void KoRootFiles::SetUp() {
    KoHooks::SetUp();
    ASSERT_EQ(root_.BuildStore(), 0);
    root_.PutList("norm_rules.txt", "norm_rules.txt");
    ASSERT_EQ(root_.RunTool(QZNZ_BUILD, "norm_rules.txt", "QZNZ.db"), 0);
    root_.PutList("rep_annot.txt", "rep_annot.txt");
    ASSERT_EQ(root_.RunTool(QZRA_BUILD, "rep_annot.txt", "QZRA.db"), 0);
    ASSERT_EQ(testsupport::RunCommand(Quote(KO_POSDICT_BUILD) + " " + Quote(KO_MORPHEMES) + " " +
                                      Quote(root_.DbPath("QZP.db"))),
              0);
    // The entity tagger's model under both of its names, from the hand-set contact model.
    const std::string model_text = root_.DbPath("crf_model.txt");
    ASSERT_EQ(testsupport::RunCommand(std::string(ICONV_PROGRAM) + " -f UTF-8 -t CP949 " + Quote(CRF_CONTACT_MODEL) +
                                      " > " + Quote(model_text)),
              0);
    ASSERT_EQ(testsupport::RunCommand(Quote(CRF_MODEL_BUILD) + " " + Quote(model_text) + " " +
                                      Quote(root_.DbPath("QZNM.db"))),
              0);
    std::filesystem::remove(model_text);
    // Creation checks for both files, so one model serves under two names.
    std::filesystem::copy_file(root_.DbPath("QZNM.db"), root_.DbPath("QZXXXXXXX.db"));
    BuildClassifierDb(DataText("sentence_state_rule.list"), DataText("sentence_state_except.list"));
    ASSERT_EQ(Sql("QZD.db",
                  "CREATE TABLE CACHING (PARTS TEXT, USER_UTTER TEXT, DOMAIN TEXT, MAIN_ACTION TEXT, "
                  "DIALOG_ACT TEXT, NE TEXT, SYSTEM_ACTION TEXT, SYSTEM_UTTER TEXT);"),
              0);
}

void KoRootFiles::TearDown() {
    // A created engine is terminated by its test; the record of a failed creation stays.
    if (new_nlu_info && created_) NLU_Terminate();
    // Covers tests that opened the classifier without a created engine; after NLU_Terminate the
    // record is null and this is skipped.
    if (new_nlu_info && new_nlu_info->classifier_db) Classifier_Resource_UnLoad();
    KoHooks::TearDown();
}
