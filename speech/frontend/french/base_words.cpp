// Where a French word missing from the tagger dictionary comes from: its adverb or
// adjective base, its verb base, or guesses from its ending. The tagger decides whether
// a base counts; these routines only derive it.
#include "base_words.h"

#include <cstring>

#include "english/eng_tagger.h"
#include "pos_codes.h"

namespace {

// One rewriting rule: a word that ends in ending loses those bytes and gets replacement instead,
// and code is the tagger code of the form as it stood, not of the base. The arrays leave room for
// nine and five bytes plus the NUL, which "geassions" and "trice" use up, so a longer string would
// not compile.
struct SuffixRule {
    char ending[10];
    int length;
    char replacement[6];
    int code;
};
// A group of rules of one ending length: rows first..last.
struct SuffixGroup {
    // Both bounds are inclusive row numbers of the rule list, written by hand: a row added or
    // removed there shifts the end of its group and the bounds of the groups after it.
    int length, first, last;
};
// A second of 0 means that the ending has a single guess, so code 0 cannot be given as a second
// guess.
struct UnknownEnding {
    char ending[5];
    int8_t first, second;
};

constexpr int AQS = FR_AQS, AQP = FR_AQP, PPS = FR_PPS, PPR = FR_PPR, VB = FR_VB, VFP = FR_VFP, VFS = FR_VFS;

// Rows run from the longest ending to the empty one, and inside a length they stand in strcmp
// order, where capitals come before small letters ("Dres" before "eurs"). The bisection needs that
// inner order. The empty ending in row 21 equals the empty tail of a word, so a word that fits no
// longer ending can still get a base: "grand" becomes "grande".
const SuffixRule adjectifList[] = {
    {"euses", 5, "euse", AQP},
    {"Dres", 4, "Dre", AQP}, {"eurs", 4, "euse", AQP}, {"lles", 4, "lle", AQP},
    {"nnes", 4, "nne", AQP}, {"sses", 4, "sse", AQP}, {"teur", 4, "trice", AQS},
    {"ers", 3, "Drse", AQP}, {"eur", 3, "euse", AQS}, {"ses", 3, "se", AQP},
    {"er", 2, "Dre", AQS}, {"es", 2, "e", AQP}, {"et", 2, "Dte", AQS}, {"ls", 2, "lle", AQP},
    {"ns", 2, "nne", AQP}, {"ou", 2, "olle", AQS},
    {"c", 1, "che", AQS}, {"f", 1, "ve", AQS}, {"l", 1, "lle", AQS}, {"n", 1, "nne", AQS},
    {"s", 1, "e", AQP},
    {"", 0, "e", AQS},
};
// The longer endings come first because the first match wins. "acteur" meets "teur" in rows 1 to 6
// and gives "ac" plus "trice", "actrice"; were length 3 tried before, "eur" in row 8 would give
// "acteuse".
const SuffixGroup adjectifInfo[] = {
   {5, 0, 0}, {4, 1, 6}, {3, 7, 9}, {2, 10, 15}, {1, 16, 20}, {0, 21, 21}};
// The base is a form in -e and not the infinitive: "finissons" matches "issons", keeps "fin" and
// becomes "finisse", and "parlons" matches "ons" and becomes "parle". As in adjectifList, each
// length is a run of its own in strcmp order.
const SuffixRule verbList[] = {
    {"geassions", 9, "ge", VB},
    {"Cassions", 8, "ce", VB}, {"ellerons", 8, "elle", VB}, {"elleront", 8, "elle", VFP},
    {"etterons", 8, "ette", VB}, {"etteront", 8, "ette", VFP}, {"geassent", 8, "ge", VFP},
    {"geassiez", 8, "ge", VB}, {"issaient", 8, "isse", VFP}, {"isseions", 8, "isse", VB},
    {"Cassent", 7, "ce", VFP}, {"Cassiez", 7, "ce", VB}, {"assions", 7, "e", VB},
    {"ellerai", 7, "elle", VB}, {"elleras", 7, "elle", VB}, {"ellerez", 7, "elle", VB},
    {"eraient", 7, "e", VFP}, {"etterai", 7, "ette", VB}, {"etteras", 7, "ette", VB},
    {"etterez", 7, "ette", VB}, {"geaient", 7, "ge", VFP}, {"geasses", 7, "ge", VB},
    {"iraient", 7, "isse", VFP}, {"issions", 7, "isse", VB},
    {"Caient", 6, "ce", VFP}, {"Casses", 6, "ce", VB}, {"assent", 6, "e", VFP},
    {"assiez", 6, "e", VB}, {"ellent", 6, "elle", VFP}, {"ellera", 6, "elle", VFS},
    {"erions", 6, "e", VB}, {"ettent", 6, "ette", VFP}, {"ettera", 6, "ette", VFS},
    {"geBmes", 6, "ge", VB}, {"geBtes", 6, "ge", VB}, {"geasse", 6, "ge", VB},
    {"irions", 6, "isse", VB}, {"issais", 6, "isse", VB}, {"issait", 6, "isse", VFS},
    {"issant", 6, "isse", PPR}, {"issent", 6, "isse", VFP}, {"issiez", 6, "isse", VB},
    {"issons", 6, "isse", VB},
    {"CBmes", 5, "ce", VB}, {"CBtes", 5, "ce", VB}, {"Casse", 5, "ce", VB}, {"Drent", 5, "e", VFP},
    {"aient", 5, "e", VFP}, {"asses", 5, "e", VB}, {"elles", 5, "elle", VB}, {"erais", 5, "e", VB},
    {"erait", 5, "e", VFS}, {"eriez", 5, "e", VB}, {"erons", 5, "e", VB}, {"eront", 5, "e", VFP},
    {"ettes", 5, "ette", VB}, {"geais", 5, "ge", VB}, {"geait", 5, "ge", VFS},
    {"geant", 5, "ge", PPR}, {"geons", 5, "ge", VB}, {"irais", 5, "isse", VB},
    {"irait", 5, "isse", VFS}, {"irent", 5, "isse", VFP}, {"iriez", 5, "isse", VB},
    {"irons", 5, "isse", VB}, {"iront", 5, "isse", VFP}, {"isses", 5, "isse", VB},
    {"issez", 5, "isse", VB},
    {"Bmes", 4, "e", VB}, {"Btes", 4, "e", VB}, {"Cais", 4, "ce", VB}, {"Cait", 4, "ce", VFS},
    {"Cant", 4, "ce", PPR}, {"Cons", 4, "ce", VB}, {"Hmes", 4, "isse", VB}, {"Htes", 4, "isse", VB},
    {"asse", 4, "e", VB}, {"eler", 4, "elle", VB}, {"erai", 4, "e", VB}, {"eras", 4, "e", VB},
    {"erez", 4, "e", VB}, {"eter", 4, "ette", VB}, {"geBt", 4, "ge", VFS}, {"geai", 4, "ge", VB},
    {"geas", 4, "ge", VB}, {"ions", 4, "e", VB}, {"irai", 4, "isse", VB}, {"iras", 4, "isse", VB},
    {"irez", 4, "isse", VB},
    {"CBt", 3, "ce", VFS}, {"Cai", 3, "ce", VB}, {"Cas", 3, "ce", VB}, {"ais", 3, "e", VB},
    {"ait", 3, "e", VFS}, {"ant", 3, "e", PPR}, {"ent", 3, "e", VFP}, {"era", 3, "e", VFS},
    {"gea", 3, "ge", VFS}, {"iez", 3, "e", VB}, {"ira", 3, "isse", VFS}, {"ons", 3, "e", VB},
    {"Bt", 2, "e", VFS}, {"Ca", 2, "ce", VFS}, {"Ht", 2, "isse", VFS}, {"ai", 2, "e", VB},
    {"as", 2, "e", VB}, {"er", 2, "e", VB}, {"es", 2, "e", VB}, {"ez", 2, "e", VB},
    {"ir", 2, "isse", VB}, {"is", 2, "isse", VB}, {"it", 2, "isse", VFS},
    {"E", 1, "e", PPS}, {"a", 1, "e", VFS}, {"i", 1, "isse", PPS},
};
// With the longer endings first, "mangeait" matches "geait" in row 57 and becomes "man" plus "ge",
// "mange"; the shorter "ait" in row 93 would have given "mange" plus one more "e".
const SuffixGroup verbInfo[] = {
    {9, 0, 0}, {8, 1, 9}, {7, 10, 23}, {6, 24, 42}, {5, 43, 67}, {4, 68, 88}, {3, 89, 100}, {2, 101, 111}, {1, 112, 114}};
// The rows form one run in strcmp order, capitals before small letters, since
// nVen_HandleUnk_French bisects all 525 of them at once; a row out of order could be missed. The
// numbers are tagger codes, as in "Cant" with 5 and 18. A new row must also raise the array size
// and the last index 524 used there; a row removed without lowering them would leave an empty one
// at the end, out of order.
const UnknownEnding suffix2pos_fr[525] = {
    {"Bmes", 31, 0}, {"Btes", 31, 0}, {"Cant", 5, 18}, {"Cois", 31, 0}, {"Coit", 33, 0},
    {"EEes", 17, 0}, {"Eaux", 6, 0}, {"Ebra", 33, 0}, {"EcVt", 33, 0}, {"Echa", 33, 0},
    {"Ecut", 33, 0}, {"EdBt", 33, 0}, {"EdEe", 17, 0}, {"Edai", 31, 0}, {"Edas", 31, 0},
    {"Eder", 31, 0}, {"Edez", 31, 0}, {"Eels", 6, 29}, {"Eent", 32, 0}, {"Eeux", 5, 6},
    {"Egea", 33, 0}, {"Eger", 31, 0}, {"Egez", 31, 0}, {"Egla", 33, 0}, {"Egra", 33, 0},
    {"Egua", 33, 0}, {"Eies", 17, 0}, {"ElBt", 33, 0}, {"Elai", 31, 0}, {"Elas", 31, 0},
    {"Eler", 31, 0}, {"Elez", 31, 0}, {"Elin", 5, 28}, {"EmBt", 33, 0}, {"Emai", 31, 0},
    {"Emet", 33, 0}, {"Emez", 31, 0}, {"EnBt", 33, 0}, {"Enai", 31, 0}, {"Enal", 5, 0},
    {"Enas", 31, 0}, {"Ener", 31, 0}, {"Enez", 31, 0}, {"Equa", 33, 0}, {"ErBt", 33, 0},
    {"ErEe", 17, 0}, {"Erai", 31, 0}, {"Eral", 5, 0}, {"Eras", 31, 0}, {"Erer", 31, 0},
    {"Erez", 31, 0}, {"Erir", 31, 0}, {"EsBt", 33, 0}, {"Esai", 31, 0}, {"Esas", 31, 0},
    {"Eser", 31, 0}, {"Esez", 31, 0}, {"EtBt", 33, 0}, {"EtEe", 17, 0}, {"Etai", 31, 0},
    {"Etas", 31, 0}, {"Eter", 31, 0}, {"Etez", 31, 0}, {"Etra", 33, 0}, {"FtEe", 17, 0},
    {"Hmes", 31, 0}, {"Htes", 31, 0}, {"Idal", 5, 0}, {"Vmes", 31, 0}, {"Vtes", 31, 0},
    {"acal", 5, 0}, {"adEe", 17, 0}, {"adEs", 17, 0}, {"adan", 5, 0}, {"agEe", 17, 0},
    {"agEs", 17, 0}, {"aira", 33, 0}, {"alEe", 17, 0}, {"alEs", 17, 0}, {"alVt", 33, 0},
    {"alez", 31, 0}, {"alut", 33, 0}, {"arVt", 33, 0}, {"arue", 17, 0}, {"arut", 33, 0},
    {"asEe", 17, 0}, {"asse", 31, 0}, {"atal", 5, 0}, {"atif", 5, 28}, {"avEe", 17, 0},
    {"ayEe", 17, 0}, {"ayez", 31, 0}, {"bEie", 17, 0}, {"bEis", 17, 31}, {"bEra", 33, 0},
    {"beux", 5, 6}, {"bial", 5, 0}, {"boit", 33, 0}, {"brBt", 33, 0}, {"bral", 5, 0},
    {"brer", 31, 0}, {"brez", 31, 0}, {"cEdE", 17, 0}, {"cEda", 33, 0}, {"cEra", 33, 0},
    {"cais", 31, 0}, {"cait", 33, 0}, {"cces", 31, 0}, {"cela", 33, 0}, {"cend", 33, 0},
    {"chBt", 33, 0}, {"chEe", 17, 0}, {"chVt", 33, 0}, {"chai", 31, 0}, {"chez", 31, 0},
    {"cial", 5, 0}, {"ciez", 31, 0}, {"clOt", 33, 0}, {"clVt", 33, 0}, {"clut", 33, 0},
    {"coud", 33, 0}, {"crVe", 17, 0}, {"crVt", 33, 0}, {"cris", 31, 0}, {"ctal", 5, 0},
    {"cuis", 31, 0}, {"dEen", 5, 28}, {"dEes", 17, 0}, {"dEra", 33, 0}, {"dait", 33, 0},
    {"daux", 6, 0}, {"dera", 33, 0}, {"deux", 5, 6}, {"diez", 31, 0}, {"dire", 31, 0},
    {"dort", 33, 0}, {"doyE", 17, 0}, {"doya", 33, 0}, {"drai", 31, 0}, {"dral", 5, 0},
    {"dras", 31, 0}, {"drez", 31, 0}, {"dues", 17, 0}, {"duis", 31, 0}, {"eais", 31, 0},
    {"eait", 33, 0}, {"ecal", 5, 0}, {"eiez", 31, 0}, {"elBt", 33, 0}, {"elEe", 17, 0},
    {"elai", 31, 0}, {"elas", 31, 0}, {"eler", 31, 0}, {"elez", 31, 0}, {"emer", 31, 0},
    {"enBt", 33, 0}, {"enai", 31, 0}, {"enas", 31, 0}, {"ends", 31, 0}, {"ener", 31, 0},
    {"enez", 31, 0}, {"enir", 31, 0}, {"enue", 17, 0}, {"eons", 31, 0}, {"erBt", 33, 0},
    {"erai", 31, 0}, {"eras", 31, 0}, {"erez", 31, 0}, {"erra", 33, 0}, {"esBt", 33, 0},
    {"esai", 31, 0}, {"esas", 31, 0}, {"eser", 31, 0}, {"esez", 31, 0}, {"etBt", 33, 0},
    {"etEe", 17, 0}, {"etai", 31, 0}, {"etas", 31, 0}, {"eter", 31, 0}, {"etez", 31, 0},
    {"evBt", 33, 0}, {"evai", 31, 0}, {"evas", 31, 0}, {"ever", 31, 0}, {"evez", 31, 0},
    {"evra", 33, 0}, {"fEra", 33, 0}, {"fais", 31, 0}, {"fend", 33, 0}, {"fera", 33, 0},
    {"ffEe", 17, 0}, {"fiEe", 17, 0}, {"fiez", 31, 0}, {"fire", 31, 0}, {"flEe", 17, 0},
    {"fois", 8, 0}, {"font", 32, 0}, {"gEes", 17, 0}, {"gEna", 33, 0}, {"gEra", 33, 0},
    {"geBt", 33, 0}, {"geai", 31, 0}, {"geas", 31, 0}, {"gela", 33, 0}, {"gera", 33, 0},
    {"geux", 5, 6}, {"gial", 5, 0}, {"giez", 31, 0}, {"glBt", 33, 0}, {"glai", 31, 0},
    {"gler", 31, 0}, {"glez", 31, 0}, {"grBt", 33, 0}, {"grai", 31, 0}, {"grer", 31, 0},
    {"grez", 31, 0}, {"guBt", 33, 0}, {"guEe", 17, 0}, {"guEs", 17, 0}, {"guai", 31, 0},
    {"gual", 5, 0}, {"guas", 31, 0}, {"guer", 31, 0}, {"guez", 31, 0}, {"hEen", 5, 28},
    {"hais", 31, 0}, {"hait", 33, 0}, {"hera", 33, 0}, {"heta", 33, 0}, {"hiEe", 17, 0},
    {"hiEs", 17, 0}, {"hial", 5, 0}, {"hiez", 31, 0}, {"hoit", 33, 0}, {"iEes", 17, 0},
    {"iEra", 33, 0}, {"iEta", 33, 0}, {"iaux", 6, 0}, {"ical", 5, 0}, {"idal", 5, 0},
    {"ient", 32, 0}, {"iert", 33, 0}, {"ilEe", 17, 0}, {"imEe", 17, 0}, {"imal", 5, 0},
    {"imum", 5, 28}, {"ipEe", 17, 0}, {"irai", 31, 0}, {"iras", 31, 0}, {"irez", 31, 0},
    {"isEe", 17, 0}, {"isEs", 17, 0}, {"itEe", 17, 0}, {"ixal", 5, 0}, {"jeta", 33, 0},
    {"lEal", 5, 0}, {"lEes", 17, 0}, {"lErE", 17, 0}, {"lEra", 33, 0}, {"lEsa", 33, 0},
    {"lEta", 33, 0}, {"laHt", 33, 0}, {"lais", 31, 0}, {"lait", 33, 0}, {"laux", 6, 0},
    {"lera", 33, 0}, {"leta", 33, 0}, {"leux", 5, 6}, {"leva", 33, 0}, {"lexs", 6, 0},
    {"lial", 5, 0}, {"liez", 31, 0}, {"lira", 33, 0}, {"lire", 31, 0}, {"llEe", 17, 0},
    {"llEs", 17, 0}, {"llin", 5, 0}, {"loya", 33, 0}, {"ltEe", 17, 0}, {"luEe", 17, 0},
    {"luEs", 17, 0}, {"mait", 33, 0}, {"maux", 6, 0}, {"mela", 33, 0}, {"mena", 33, 0},
    {"mera", 33, 0}, {"meus", 31, 0}, {"meut", 33, 0}, {"meux", 5, 6}, {"mial", 5, 0},
    {"miez", 31, 0}, {"mmEe", 17, 0}, {"mord", 33, 0}, {"moud", 33, 0}, {"moya", 33, 0},
    {"mpEe", 17, 0}, {"mpon", 5, 28}, {"mpue", 5, 0}, {"nCVt", 33, 0}, {"nCut", 33, 0},
    {"nEal", 5, 0}, {"nEes", 17, 0}, {"nEra", 33, 0}, {"nait", 33, 0}, {"ncEe", 17, 0},
    {"nchE", 5, 17}, {"ndEe", 17, 0}, {"ndra", 33, 0}, {"ndue", 17, 0}, {"nela", 33, 0},
    {"nera", 33, 0}, {"neux", 5, 6}, {"nial", 5, 0}, {"niez", 31, 0}, {"nmes", 31, 0},
    {"nnEe", 17, 0}, {"nnEs", 17, 0}, {"nnVt", 33, 0}, {"nnal", 5, 0}, {"nnut", 33, 0},
    {"noya", 33, 0}, {"ntEe", 17, 0}, {"ocal", 5, 0}, {"odal", 5, 0}, {"oira", 33, 0},
    {"omet", 33, 0}, {"omps", 31, 0}, {"ompt", 33, 0}, {"onal", 5, 0}, {"oral", 5, 0},
    {"otEe", 17, 0}, {"otEs", 17, 0}, {"ottE", 5, 17}, {"ouds", 31, 0}, {"oyBt", 33, 0},
    {"oyEe", 17, 0}, {"oyEs", 17, 0}, {"oyai", 31, 0}, {"oyal", 5, 0}, {"oyas", 31, 0},
    {"oyer", 31, 0}, {"oyez", 31, 0}, {"pErE", 17, 0}, {"pEra", 33, 0}, {"pEta", 33, 0},
    {"pais", 31, 0}, {"paru", 17, 0}, {"pela", 33, 0}, {"pend", 33, 0}, {"pesa", 33, 0},
    {"peux", 5, 6}, {"phal", 5, 0}, {"pien", 5, 28}, {"piez", 31, 0}, {"pira", 33, 0},
    {"plVt", 33, 0}, {"plut", 33, 0}, {"pond", 33, 0}, {"ppEe", 17, 0}, {"ppEs", 17, 0},
    {"ptEe", 17, 0}, {"ptif", 5, 28}, {"pues", 6, 17}, {"quBt", 33, 0}, {"quEe", 17, 0},
    {"quai", 31, 0}, {"quas", 31, 0}, {"quer", 31, 0}, {"quez", 31, 0}, {"rCVt", 33, 0},
    {"rCut", 33, 0}, {"rEel", 5, 28}, {"rEen", 5, 28}, {"rEna", 33, 0}, {"rEta", 33, 0},
    {"rVes", 17, 0}, {"rais", 31, 0}, {"rait", 33, 0}, {"raux", 6, 0}, {"rbal", 5, 0},
    {"rcEe", 17, 0}, {"rdEe", 17, 0}, {"rdEs", 17, 0}, {"rela", 33, 0}, {"rena", 33, 0},
    {"rend", 33, 0}, {"rent", 32, 0}, {"rera", 33, 0}, {"reta", 33, 0}, {"reux", 5, 6},
    {"reva", 33, 0}, {"rfin", 5, 0}, {"rgEe", 17, 0}, {"rial", 5, 0}, {"riez", 31, 0},
    {"rira", 33, 0}, {"rire", 31, 0}, {"rnEe", 17, 0}, {"rons", 31, 0}, {"ront", 32, 0},
    {"roya", 33, 0}, {"rrEe", 17, 0}, {"rrai", 31, 0}, {"rras", 31, 0}, {"rrez", 31, 0},
    {"rrie", 17, 0}, {"rtEe", 17, 0}, {"ruis", 31, 0}, {"sEes", 17, 0}, {"sEra", 33, 0},
    {"sais", 31, 0}, {"sait", 33, 0}, {"sela", 33, 0}, {"sent", 32, 0}, {"sera", 33, 0},
    {"sial", 5, 0}, {"sied", 33, 0}, {"siez", 31, 0}, {"sifs", 6, 0}, {"smal", 5, 0},
    {"smet", 33, 0}, {"sosu", 31, 0}, {"sout", 33, 0}, {"soya", 33, 0}, {"ssEe", 17, 0},
    {"ssif", 5, 28}, {"stEe", 17, 0}, {"stEs", 17, 0}, {"suel", 5, 28}, {"tEal", 5, 0},
    {"tEes", 17, 0}, {"tEra", 33, 0}, {"tHnt", 33, 0}, {"tacE", 5, 28}, {"tais", 31, 0},
    {"tait", 33, 0}, {"tela", 33, 0}, {"tend", 33, 0}, {"tera", 33, 0}, {"teux", 5, 6},
    {"thal", 5, 0}, {"tial", 5, 0}, {"tiel", 5, 28}, {"tiez", 31, 0}, {"tifs", 6, 0},
    {"tint", 33, 0}, {"tira", 33, 0}, {"tond", 33, 0}, {"tord", 33, 0}, {"toya", 33, 0},
    {"trBt", 33, 0}, {"trai", 31, 0}, {"tral", 5, 0}, {"trer", 31, 0}, {"trez", 31, 0},
    {"ttEs", 17, 0}, {"ttit", 33, 0}, {"uEes", 17, 0}, {"uait", 33, 0}, {"ucal", 5, 0},
    {"udEe", 17, 0}, {"udEs", 17, 0}, {"udra", 33, 0}, {"uera", 33, 0}, {"uetE", 17, 0},
    {"ueta", 33, 0}, {"ueux", 5, 6}, {"ugEe", 17, 0}, {"ugEs", 17, 0}, {"ugal", 5, 0},
    {"uien", 5, 28}, {"uiez", 31, 0}, {"uira", 33, 0}, {"uire", 31, 0}, {"ulEe", 17, 0},
    {"ulVt", 33, 0}, {"ulut", 33, 0}, {"unEe", 17, 0}, {"unEs", 17, 0}, {"unal", 5, 0},
    {"uons", 31, 0}, {"upEe", 17, 0}, {"urVt", 33, 0}, {"ural", 5, 0}, {"urir", 31, 0},
    {"urra", 33, 0}, {"urut", 33, 0}, {"usal", 5, 0}, {"utEe", 17, 0}, {"utif", 5, 28},
    {"uvez", 31, 0}, {"uvra", 33, 0}, {"uyBt", 33, 0}, {"uyai", 31, 0}, {"uyas", 31, 0},
    {"uyez", 31, 0}, {"vEal", 5, 0}, {"vEra", 33, 0}, {"vFts", 31, 0}, {"vHnt", 33, 0},
    {"vais", 31, 0}, {"vait", 33, 0}, {"vaut", 33, 0}, {"vela", 33, 0}, {"vend", 33, 0},
    {"venu", 17, 0}, {"veta", 33, 0}, {"vial", 5, 0}, {"viez", 31, 0}, {"vint", 33, 0},
    {"vira", 33, 0}, {"voit", 33, 0}, {"vons", 31, 0}, {"voya", 33, 0}, {"vrai", 31, 0},
    {"vras", 31, 0}, {"vrez", 31, 0}, {"xEes", 17, 0}, {"xial", 5, 0}, {"yEes", 17, 0},
    {"yais", 31, 0}, {"yait", 33, 0}, {"yant", 18, 0}, {"yiez", 31, 0}, {"yons", 31, 0},
};

// Looks in rows first to last, both inclusive, for an ending equal to the given text down to its
// NUL; a text that merely begins like a row does not match. The rows in that range must ascend in
// strcmp order. An empty range, first above last, gives -1.
template <class Row>
int Bisect(const Row* rows, const char* ending, int first, int last) {
    while (first <= last) {
        // Adding half the distance finds the middle without forming first + last. In rows 43 to 67
        // of verbList, "geait" is compared with rows 55, 61, 58 and 56 before it is found in row
        // 57.
        int mid = first + (last - first) / 2;
        int cmp = std::strcmp(ending, rows[mid].ending);
        if (cmp == 0) return mid;
        if (cmp < 0) last = mid - 1;
        else first = mid + 1;
    }
    return -1;
}

// The first group whose ending matches, leaving a stem of two bytes or more and a base
// that fits the 60-byte buffer, gives the base and its code.
template <size_t N>
int BaseByEndings(const char* word, char* base, const SuffixRule* rows, const SuffixGroup (&groups)[N]) {
    // The length stops at 59, but the comparison below runs on to the word's own NUL. In a longer
    // word the tail is therefore longer than the endings of the group, nothing matches, and the
    // result is 0.
    int length = static_cast<int>(strnlen(word, 59));
    for (const SuffixGroup& g : groups) {
        int stem = length - g.length;
        // A word shorter than the ending gives a negative stem, which must be skipped before word
        // + stem is formed. The bound also rules out stems of one byte: a three-byte word is tried
        // only with endings of one byte or none.
        if (stem < 2) continue;
        int row = Bisect(rows, word + stem, g.first, g.last);
        if (row < 0) continue;
        const SuffixRule& r = rows[row];
        // The base needs one more byte for its NUL, so 59 is the longest that fits. A base that
        // would be longer passes the word on to the shorter endings instead of ending the search.
        if (stem + static_cast<int>(std::strlen(r.replacement)) >= 60) continue;
        // The buffer is first written here, after the checks, so a result of 0 leaves base as the
        // caller had it. The stem is copied without a NUL, which strcpy then brings along with the
        // replacement.
        std::memcpy(base, word, static_cast<size_t>(stem));
        std::strcpy(base + stem, r.replacement);
        return r.code;
    }
    return 0;
}

}  // namespace

extern "C" {

// These three entry points take the range from the caller and check neither bound against the
// table. In adjectifList and verbList the range has to stay inside one group of adjectifInfo or
// verbInfo, as the order starts afresh with each length; suffix2pos_fr can be searched as a whole.
int search_adjective_suffix(const char* ending, int first, int last) { return Bisect(adjectifList, ending, first, last); }
int search_verb_suffix(const char* ending, int first, int last) { return Bisect(verbList, ending, first, last); }
int bin_search_suffix(const char* ending, int first, int last) { return Bisect(suffix2pos_fr, ending, first, last); }

int nVen_FindBaseWord_French(const char* word, char* base) {
    size_t length = strnlen(word, 59);
    // The adverb ending is tried before the adjective rules, because the empty ending there would
    // take such a word: "rapidement" would become "rapidemente" instead of "rapide". The length
    // test leaves at least one byte of base, so the word "ment" itself goes on to the adjective
    // rules.
    if (length > 4 && std::strcmp(word + length - 4, "ment") == 0) {
        std::memcpy(base, word, length - 4);
        base[length - 4] = '\0';
        return FR_AV;
    }
    return BaseByEndings(word, base, adjectifList, adjectifInfo);
}

int nVen_FindBaseWord_French2(const char* word, char* base) {
    // The verb rules have no empty ending, so a word can be left without a base: "table" ends in
    // none of them and gives 0.
    return BaseByEndings(word, base, verbList, verbInfo);
}

int nVen_HandleUnk_French(const char* word) {
    size_t length = strnlen(word, 59);
    // The result goes into the shared szTagSets, so each call overwrites the string of the one
    // before. A word ending in "Cant" gives T, byte 6, 1, byte 255, T, byte 19, 1 and the NUL,
    // eight bytes in all; a single guess takes four.
    char* out = szTagSets;
    // The code is stored plus one, because a byte of 0 would end the string and code 0 could not
    // be written as itself.
    auto item = [&](int code) {
        *out++ = 'T';
        *out++ = static_cast<char>(code + 1);
        *out++ = '1';
    };
    // The table holds endings of four bytes, so a shorter word skips it and is judged by its last
    // letter alone, like a word whose ending is not listed.
    int row = length > 3 ? bin_search_suffix(word + length - 4, 0, 524) : -1;
    if (row >= 0) {
        item(suffix2pos_fr[row].first);
        if (suffix2pos_fr[row].second != 0) {
            *out++ = static_cast<char>(0xFF);
            item(suffix2pos_fr[row].second);
        }
    } else {
        // An empty word has no last byte and reads as NUL here, which gives FR_NNS, the same as a
        // final letter other than s or x.
        char last = length ? word[length - 1] : '\0';
        item(last == 's' || last == 'x' ? FR_NNP : FR_NNS);
    }
    *out = '\0';
    return 1;
}

}  // extern "C"
