// The tagger's model: the tag names, each tag's corpus frequency and the transition
// table. The trained transition values do not ship with the system; the table below is
// a placeholder, kept here and nowhere else, that respects the model's known values.
#include "english/eng_tagger.h"

extern "C" {

// The position in this list is the tag's number: "DT" is 10 and "NN" is 19. The first 48 names
// line up with the frequencies and with the transition rows and columns, so inserting or
// reordering a name means changing those too; "`" and "CS" come after them and have no model data.
// Seven bytes just hold "SBEGIN" and its terminator.
const char VWTAGSET[ENG_TAG_COUNT][7] = {
    "#",   "$",    "''",   "(",   ")",   ",",    ".",    ":",    "CC",     "CD",
    "DT",  "EX",   "FW",   "IN",  "JJ",  "JJR",  "JJS",  "LS",   "MD",     "NN",
    "NNP", "NNPS", "NNS",  "NULL", "PDT", "POS", "PRP",  "PRP$", "RB",     "RBR",
    "RBS", "RP",   "SBEGIN", "SEND", "SYM", "TO", "UH",  "VB",   "VBD",    "VBG",
    "VBN", "VBP",  "VBZ",  "WDT", "WP",  "WP$",  "WRB",  "``",   "`",      "CS",
};

// One count per model tag, in the order of the names. Being a macro, it fills both the exported
// array and the constexpr copy below, so the two cannot drift apart. "NULL" (23) has a count of 0.
#define TAG_FREQUENCIES                                                                     \
    1, 580, 5804, 2377, 2405, 46045, 38657, 8935, 30684, 13795, 96536, 1676, 1368, 114620,   \
        101754, 25187, 24156, 442, 11074, 197725, 96687, 6173, 106280, 0, 570, 4191, 29190,  \
        12129, 46733, 1708, 722, 1134, 177797, 177797, 1271, 21268, 631, 38876, 39153,       \
        23679, 35469, 16186, 29675, 4410, 3687, 230, 3442, 5524

const int32_t TagFreq[ENG_MODEL_TAGS] = {TAG_FREQUENCIES};

const int16_t TaggerTablog[33] = {
#define TABLOG_ENTRY(k) nven::eng::kTablog[k]
    TABLOG_ENTRY(0),  TABLOG_ENTRY(1),  TABLOG_ENTRY(2),  TABLOG_ENTRY(3),  TABLOG_ENTRY(4),
    TABLOG_ENTRY(5),  TABLOG_ENTRY(6),  TABLOG_ENTRY(7),  TABLOG_ENTRY(8),  TABLOG_ENTRY(9),
    TABLOG_ENTRY(10), TABLOG_ENTRY(11), TABLOG_ENTRY(12), TABLOG_ENTRY(13), TABLOG_ENTRY(14),
    TABLOG_ENTRY(15), TABLOG_ENTRY(16), TABLOG_ENTRY(17), TABLOG_ENTRY(18), TABLOG_ENTRY(19),
    TABLOG_ENTRY(20), TABLOG_ENTRY(21), TABLOG_ENTRY(22), TABLOG_ENTRY(23), TABLOG_ENTRY(24),
    TABLOG_ENTRY(25), TABLOG_ENTRY(26), TABLOG_ENTRY(27), TABLOG_ENTRY(28), TABLOG_ENTRY(29),
    TABLOG_ENTRY(30), TABLOG_ENTRY(31), TABLOG_ENTRY(32),
#undef TABLOG_ENTRY
};

}  // extern "C"

namespace {

constexpr int32_t kUniformRow = -2029530;   // ln 1/48: the start and end rows
constexpr int32_t kLowest = -6337814, kHighest = -44451;  // the model's range

// The constexpr functions below read the counts from this copy during constant evaluation.
constexpr int32_t kFrequency[ENG_MODEL_TAGS] = {TAG_FREQUENCIES};

constexpr int32_t FrequencyTotal() {
    int64_t sum = 0;
    for (int32_t f : kFrequency) sum += f;
    // The counts add up to 1,608,433, well inside 32 bits; larger counts must keep the total below
    // 2^31.
    return static_cast<int32_t>(sum);
}

// PLACEHOLDER transition model: every row is the unigram log probability of the column
// tag, held inside the model's range, except the transitions the model is known by.
constexpr int32_t PlaceholderTransition(int row, int column) {
    // This test comes first, so these two rows stay flat in every column.
    if (row == TAG_HASH || row == TAG_SEND) return kUniformRow;
    if (row == TAG_DT && column == TAG_NN) return -396324;
    if (row == TAG_SBEGIN && column == TAG_DT) return -851738;
    if (row == TAG_MD && column == TAG_VB) return -150474;
    if (row == TAG_NN && column == TAG_PERIOD) return -1151088;
    // A difference of logs is the log of count / total. For NN that is 197,725 / 1,608,433, about
    // 0.123, or near -1.1 million when scaled.
    int32_t v = nven::eng::LogE(kFrequency[column]) - nven::eng::LogE(FrequencyTotal());
    // The "#" column, with a count of 1, would fall near -7.5 million and is raised to kLowest.
    return v < kLowest ? kLowest : v > kHighest ? kHighest : v;
}

}  // namespace

extern "C" {

#define TRAN(r, c) PlaceholderTransition(r, c)
// The columns are written out as 0 to 47. If ENG_MODEL_TAGS grew, the new cells would silently
// become 0, which as a log means certainty, so extend this list and the row list together.
#define TRAN_ROW(r)                                                                          \
    {TRAN(r, 0),  TRAN(r, 1),  TRAN(r, 2),  TRAN(r, 3),  TRAN(r, 4),  TRAN(r, 5),  TRAN(r, 6),  \
     TRAN(r, 7),  TRAN(r, 8),  TRAN(r, 9),  TRAN(r, 10), TRAN(r, 11), TRAN(r, 12), TRAN(r, 13), \
     TRAN(r, 14), TRAN(r, 15), TRAN(r, 16), TRAN(r, 17), TRAN(r, 18), TRAN(r, 19), TRAN(r, 20), \
     TRAN(r, 21), TRAN(r, 22), TRAN(r, 23), TRAN(r, 24), TRAN(r, 25), TRAN(r, 26), TRAN(r, 27), \
     TRAN(r, 28), TRAN(r, 29), TRAN(r, 30), TRAN(r, 31), TRAN(r, 32), TRAN(r, 33), TRAN(r, 34), \
     TRAN(r, 35), TRAN(r, 36), TRAN(r, 37), TRAN(r, 38), TRAN(r, 39), TRAN(r, 40), TRAN(r, 41), \
     TRAN(r, 42), TRAN(r, 43), TRAN(r, 44), TRAN(r, 45), TRAN(r, 46), TRAN(r, 47)}

// The row is the earlier tag and the column the one that follows it: [DT][NN] holds -396324, a
// probability of about 0.47.
const int32_t TranProb[ENG_MODEL_TAGS][ENG_MODEL_TAGS] = {
    TRAN_ROW(0),  TRAN_ROW(1),  TRAN_ROW(2),  TRAN_ROW(3),  TRAN_ROW(4),  TRAN_ROW(5),
    TRAN_ROW(6),  TRAN_ROW(7),  TRAN_ROW(8),  TRAN_ROW(9),  TRAN_ROW(10), TRAN_ROW(11),
    TRAN_ROW(12), TRAN_ROW(13), TRAN_ROW(14), TRAN_ROW(15), TRAN_ROW(16), TRAN_ROW(17),
    TRAN_ROW(18), TRAN_ROW(19), TRAN_ROW(20), TRAN_ROW(21), TRAN_ROW(22), TRAN_ROW(23),
    TRAN_ROW(24), TRAN_ROW(25), TRAN_ROW(26), TRAN_ROW(27), TRAN_ROW(28), TRAN_ROW(29),
    TRAN_ROW(30), TRAN_ROW(31), TRAN_ROW(32), TRAN_ROW(33), TRAN_ROW(34), TRAN_ROW(35),
    TRAN_ROW(36), TRAN_ROW(37), TRAN_ROW(38), TRAN_ROW(39), TRAN_ROW(40), TRAN_ROW(41),
    TRAN_ROW(42), TRAN_ROW(43), TRAN_ROW(44), TRAN_ROW(45), TRAN_ROW(46), TRAN_ROW(47),
};

#undef TRAN_ROW
#undef TRAN

}  // extern "C"
