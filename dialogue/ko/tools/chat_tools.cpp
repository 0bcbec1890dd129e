// chat_tools ROOT OPTION ...: the chat engine's offline and test entries over a resource
// root (the tagger reads ROOT/db/ko_KR/QZP.db):
//   -mdb CORPUS DB      builds QZC.db DB from CORPUS and its "_dial.txt" file
//   -norm CORPUS OUT    writes the normalised corpus
//   -index PAIRS DB     builds the pair index of DB from a file of exchanges
//   -chat [DB]          console chat (DB defaults to ROOT/db/ko_KR/QZC.db)
//   -file IN OUT [DB]   file chat: each line of IN and its reply into OUT
#include <dialogue/chat_engine.h>

#include <dialogue/dialog_build.h>
#include <dialogue/nlu_create.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s ROOT -mdb CORPUS DB | -norm CORPUS OUT | -index PAIRS DB | -chat [DB] | -file IN OUT [DB]\n",
                 program);
    return 2;
}

}  // namespace

int Run(int argc, char** argv, const char* root, const std::string& option);

int main(int argc, char** argv) {
    if (argc < 3) return Usage(argv[0]);
    const char* root = argv[1];
    const std::string option = argv[2];
    // The tagger finds QZP.db under the understanding core's root.
    const std::string rooted = root[0] == '\0' || root[std::strlen(root) - 1] == '/' ? std::string(root)
                                                                                   : std::string(root) + "/";
    if (rooted.empty() || rooted.size() > DIALOG_ROOT_MAX || Alloc_Memory() != 1) {
        std::fprintf(stderr, "%s: bad root %s\n", argv[0], root);
        return 2;
    }
    Set_NLU_Path_Configuration(rooted.c_str());
    const int status = Run(argc, argv, rooted.c_str(), option);
    Free_Memory();
    return status;
}

int Run(int argc, char** argv, const char* root, const std::string& option) {
    if (option == "-index") {
        if (argc != 5) return Usage(argv[0]);
        return indexing_pairUtt(argv[3], argv[4]) == 0 ? 0 : 1;
    }
    const char* db = nullptr;
    if (option == "-chat" && argc == 4) db = argv[3];
    else if (option == "-file" && argc == 6) db = argv[5];
    else if ((option == "-mdb" || option == "-norm") && argc != 5) return Usage(argv[0]);
    else if (option == "-file" && argc != 5 && argc != 6) return Usage(argv[0]);
    else if (option == "-chat" && argc != 3 && argc != 4) return Usage(argv[0]);
    // The builders open their target themselves; the environment only needs the analysers.
    ChatEnv* env = nullptr;
    if (loadChatEnv(root, db, &env, 0) != 0) {
        std::fprintf(stderr, "%s: cannot make the chat environment over %s\n", argv[0], root);
        return 1;
    }
    int rc = -1;
    if (option == "-mdb" || option == "-norm") rc = manage_db(option.c_str(), argv[3], argv[4], env);
    else if (option == "-chat") rc = interactive_chat(env);
    else if (option == "-file") rc = file_based_chat(argv[3], argv[4], env);
    else {
        freeChatEnv(env);
        return Usage(argv[0]);
    }
    freeChatEnv(env);
    if (rc != 0) std::fprintf(stderr, "%s %s: failed (%d)\n", argv[0], option.c_str(), rc);
    return rc == 0 ? 0 : 1;
}
