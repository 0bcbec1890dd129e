// engfe_numbers: reads lines "cardinal N", "ordinal N", "yearstyle N" (a number read in
// the year style) or "year N" (a calendar year) from standard input and
// prints the number reader's reading of N, its words separated by single spaces. Fed by
// the num2words comparison in tests/.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "english/eng_text.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string kind, digits;
        if (!(in >> kind >> digits)) return 2;
        char out[ENG_READ_BUF];
        out[0] = '\0';
        if (kind == "cardinal") nVen_read_number(digits.c_str(), out, 1, 0);
        else if (kind == "ordinal") nVen_read_number(digits.c_str(), out, 0, 0);
        else if (kind == "yearstyle") nVen_read_number(digits.c_str(), out, 1, 1);
        else if (kind == "year") nVen_read_year(digits.c_str(), out);
        else return 2;
        std::istringstream words(out);
        std::string word, joined;
        while (words >> word) joined += (joined.empty() ? "" : " ") + word;
        std::printf("%s\n", joined.c_str());
    }
    return 0;
}
