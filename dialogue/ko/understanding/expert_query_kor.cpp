// The Korean side of the domain expert's full-text query: the pattern input loses its
// particle and ending items before the core's query builder turns its words into phrases
// (bound as parameters, never pasted into the statement).
#include <dialogue/ko_understanding.h>

#include <cstring>

std::string Remove_Pattern_Items_KOR(const char* words) {
    std::string out;
    if (!words) return out;
    for (const char* p = words; *p;) {
        if (p[0] == '@' && (p[1] == 'j' || p[1] == 'e')) {
            const char* space = strchr(p, ' ');
            if (!space) break;
            p = space + 1;
            continue;
        }
        out += *p++;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}
