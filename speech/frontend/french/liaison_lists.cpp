// The French word lists that forbid a liaison: words with a consonantal "y", stems with
// an aspirated "h", and words after which no liaison is made. The liaison consults all
// three; mute-e deletion keeps a schwa before an aspirated "h".
#include <cstring>

#include "french_internal.h"
#include "phrasing.h"

extern "C" {

// Answers whether a word belongs to one of three fixed-width word tables, by binary search. The
// rows must stay in byte order, or entries can no longer be found. The first two tables match by
// beginning, so one row covers a whole family, while the third accepts only the complete word.
const char fw_y_list[][FR_LIST_ROW] = {
    "yachmak", "yacht", "yacht-club", "yachting", "yachtman", "yachtmen", "yachtwoman", "yachtwomen", "yack",
    "yak", "yamen", "yang", "yankee", "yaourt", "yaourtiere", "yard", "yatagan", "yaw", "yearling", "yeble",
    "yelek", "yemenite", "yen", "yeoman", "yeomanry", "yeomen", "yeuse", "yeye", "yiddish", "yin", "yo-yo",
    "yoga", "yogi", "yogourt", "yohimbine", "yole", "yom", "yougoslave", "youpin", "youpine", "yourak",
    "yourte", "youyou", "yuan", "yucca",
};

// Stems stand for their families: "haut" also catches "haute" and "hauteur".
const char aspire_h_list[][FR_LIST_ROW] = {
    "hache", "hagard", "haie", "haillon", "haine", "hair", "hall", "halo", "halte", "hamac", "hamburger",
    "hameau", "hanche", "handicap", "hangar", "hanter", "happer", "harceler", "hardi", "harem", "hareng",
    "harfang", "hargne", "haricot", "harnais", "harpe", "hasard", "hate", "hausse", "haut", "havre",
    "hennir", "herisser", "hernie", "heron", "heros", "hetre", "heurter", "hibou", "hic", "hideur",
    "hierarchie", "hieroglyph", "hippie", "hisser", "hobby", "hocher", "hockey", "hollande", "homard",
    "honte", "hoquet", "horde", "hors", "houblon", "houle", "housse", "huard", "hublot", "huche", "huer",
    "huit", "humer", "hurler", "huron", "husky", "hutte", "hyene",
};

// Compared as complete words, so "certain" and "certains" each need a row.
const char liaison_imp_list[][FR_LIST_ROW] = {
    "ailleurs", "alors", "assez", "auparavant", "aussitOt", "autant", "avant", "cependant", "certain",
    "certains", "chacun", "debout", "dedans", "dehors", "demain", "dessous", "dessus", "devant", "enfin",
    "loin", "longtemps", "maintenant", "plusieurs", "pourtant", "quelqu", "selon", "sinon", "soudain", "tard",
};

// Compares only as many characters as the row has. For "yens" among rows 0 to 44 the first probe
// is row 22, "yen", and its three letters match. When several rows fit, the one returned depends
// on the probes, so callers test only for a result of 0 or more.
int Bin_Search_Ncompare(const char* key, int first, int last, const char (*table)[FR_LIST_ROW]) {
    while (first >= 0 && first <= last) {
        const int mid = (first + last) / 2;
        const char* row = table[mid];
        const int cmp = std::strncmp(row, key, strnlen(row, FR_LIST_ROW));
        if (cmp == 0) return mid;
        if (cmp < 0) first = mid + 1;
        else last = mid - 1;
    }
    return -1;
}

int Bin_Search_Compare(const char* key, int first, int last, const char (*table)[FR_LIST_ROW]) {
    // A key as long as a row or longer cannot equal a padded row, so it is refused before the
    // search.
    if (first < 0 || strnlen(key, FR_LIST_ROW) >= FR_LIST_ROW) return -1;
    return fr::SearchRows(table[0], FR_LIST_ROW, FR_LIST_ROW, key, first, last);
}

int fw_y(const char* text) {
    return Bin_Search_Ncompare(text, 0, sizeof fw_y_list / FR_LIST_ROW - 1, fw_y_list) >= 0 ? 1 : 0;
}

int aspire_h(const char* text) {
    return Bin_Search_Ncompare(text, 0, sizeof aspire_h_list / FR_LIST_ROW - 1, aspire_h_list) >= 0 ? 1 : 0;
}

int liaisonImp(const char* text) {
    return Bin_Search_Compare(text, 0, sizeof liaison_imp_list / FR_LIST_ROW - 1, liaison_imp_list) >= 0 ? 1 : 0;
}

}  // extern "C"
