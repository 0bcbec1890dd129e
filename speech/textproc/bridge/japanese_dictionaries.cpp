// The Japanese normaliser's built-in tables: the phrase dictionary, applied in its order
// (longer phrases before the phrases they contain), and the English words read in
// katakana, sorted without regard to ASCII case for the binary search.
#include "speech/mvtp_japanese.h"

extern "C" {

const stJpnDictEntry JpnUserDictionary[] = {
    {"nippon-ham fighters", "日本ハムファイターズ "},
    {"los angeles dodgers", "ロサンゼルスドジャース "},
    {"new york yankees", "ニューヨークヤンキース "},
    {"hamburger stake", "ハンバーグステーキ "},
    {"caffè macchiato", "カフェ・マキアート "},
    {"fish-and-chips", "フィッシュ・アンド・チップス "},
    {"rio de janeiro", "リオデジャネイロ "},
    {"tully's coffee", "タリーズコーヒ "},
    {"hunter×hunter", "ハンターハンター "},
    {"tom yum goong", "トムヤムクン "},
    {"louis vuitton", "ルイビトン "},
    {"eggs benedict", "エッグベネディクト "},
    {"los angeles", "ロサンゼルス "},
    {"caffè latte", "カフェ・ラッテ "},
    {"d.gray-man", "ディーグレーマン "},
    {"demi-glace", "ドミグラス "},
    {"nippon-ham", "日本ハム "},
    {"café mocha", "カフェモカ "},
    {"coca-cola", "コカコーラ "},
    {"on-screen", "オンスクリーン "},
    {"f.c.tokyo", "FC東京 "},
    {"kellogg's", "ケロッグ "},
    {"new york", "ニューヨーク "},
    {"one outs", "ワンナウツ "},
    {"santa fe", "サンタフェ "},
    {"consommé", "コンソメ "},
    {"tiramisù", "ティラミス "},
    {"s-pulse", "エスパルス "},
    {"hot dog", "ホットドッグ "},
    {"miu miu", "ミュウミュウ "},
    {"life's", "ライフズ "},
    {"non-no", "ノンノ "},
    {"code-e", "コードイー "},
    {"caffè", "カフェ "},
    {"wi-fi", "ワイファイ "},
    {"crêpe", "クレープ "},
    {"café", "カフェ "},
    {"曜日", "曜び "},
    // The last two rows, a product model name in capitals and in lower case, are vendor
    // data we do not have (listed in the README's limits).
};
const int JpnUserDictionaryCount = sizeof JpnUserDictionary / sizeof JpnUserDictionary[0];

// Placeholder: only the rows whose words are known; the full table is vendor data
// (listed in the README's limits).
const stJpnDictEntry eng2jpn[] = {
    {"abandon", "アバンダン "},
    {"dolphin", "ドルフィン "},
    {"ZURICH", "チューリッヒ "},
};
const int eng2jpnCount = sizeof eng2jpn / sizeof eng2jpn[0];

}  // extern "C"
