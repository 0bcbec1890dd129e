// maxonset_words <nucleus and onset list> <word lines>
//
// Prints each line of words syllabified by the library, in the form the reference check
// prints: each word's pronunciation as the phone array gives it back, " / " between words.
#include <mvtp/maxonset.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: maxonset_words <list> <words>\n";
        return 1;
    }
    MVTP_maxonset *t = MVTP_maxonset_readtxt(argv[1]);
    std::ifstream in(argv[2]);
    if (!t || !in) return 1;
    MVTP_array *phones = MVTP_phonearray_new();
    MVTP_dystr *work = MVTP_dystr_new("", 0), *pron = MVTP_dystr_new("", 0);
    std::string line;
    while (std::getline(in, line)) {
        MVTP_phonearray_clear(phones);
        std::vector<int> starts;
        for (size_t at = 0;;) {
            size_t end = line.find(" / ", at);
            starts.push_back(MVTP_phonearray_sz(phones));
            MVTP_phone_add_pron(phones, line.substr(at, end == std::string::npos ? end : end - at).c_str());
            if (end == std::string::npos) break;
            at = end + 3;
        }
        MVTP_maxonset_syllabify(t, work, phones);
        for (size_t i = 0; i < starts.size(); ++i) {
            MVTP_phone_get_pron(phones, starts[i], pron);
            std::cout << (i ? " / " : "") << MVTP_dystr_cstr(pron);
        }
        std::cout << "\n";
    }
    MVTP_dystr_delete(work);
    MVTP_dystr_delete(pron);
    MVTP_phonearray_delete(phones);
    MVTP_maxonset_delete(t);
    return 0;
}
