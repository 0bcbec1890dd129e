#include "eng_dict_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "speech/tts_settings.h"

namespace kordict {

namespace {

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void Put32(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i) & 0xFF);
}

std::string Scrambled(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(Encryption(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::vector<Entry> ReadFestivalCmu(const std::string& path) {
    std::vector<Entry> entries;
    std::ifstream in(path);
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
        if (line.empty() || line[0] != '(' || q1 == std::string::npos || q2 == std::string::npos) continue;
        std::string word = line.substr(q1 + 1, q2 - q1 - 1);
        if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) continue;
        if (!seen.insert(Lower(word)).second) continue;  // the first pronunciation wins
        std::string rest = line.substr(q2 + 1);
        for (char& c : rest)
            if (c == '(' || c == ')') c = ' ';
        std::istringstream tokens(rest);
        std::string token, pos, pron;
        tokens >> pos;  // the part of speech
        while (tokens >> token) {
            if (std::isdigit(static_cast<unsigned char>(token[0]))) continue;  // stress
            std::string phone = token == "ax" ? "AH" : token;  // schwa is unstressed AH
            for (char& c : phone) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            pron += (pron.empty() ? "" : " ") + phone;
        }
        if (!pron.empty()) entries.push_back({word, pron});
    }
    return entries;
}

Files Build(std::vector<Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return Lower(a.word) < Lower(b.word); });
    Files f;
    int32_t first[26], last[26];
    std::fill(first, first + 26, 0);
    std::fill(last, last + 26, -1);
    std::string index_entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        int letter = std::tolower(static_cast<unsigned char>(e.word[0])) - 'a';
        if (letter >= 0 && letter < 26) {
            if (last[letter] < first[letter]) first[letter] = static_cast<int32_t>(i);
            last[letter] = static_cast<int32_t>(i);
        }
        Put32(index_entries, static_cast<int32_t>(e.word.size()));
        Put32(index_entries, static_cast<int32_t>(f.content.size()));
        f.content += Scrambled(e.word);
        Put32(index_entries, static_cast<int32_t>(e.pronunciation.size()));
        Put32(index_entries, static_cast<int32_t>(f.content.size()));
        f.content += Scrambled(e.pronunciation);
    }
    for (int l = 0; l < 26; ++l) {
        Put32(f.index, first[l]);
        Put32(f.index, last[l]);
    }
    f.index += index_entries;
    return f;
}

bool Write(const std::string& dir, std::vector<Entry> entries) {
    Files f = Build(std::move(entries));
    for (const auto& [name, bytes] : {std::pair{"kr_dic_eng1.dat", &f.content}, std::pair{"kr_dic_eng2.dat", &f.index}}) {
        std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
        out.close();
        if (!out) return false;
    }
    return true;
}

}  // namespace kordict
