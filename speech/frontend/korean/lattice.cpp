// Sentence analysis: the characters of a prepared sentence are classed into tokens, each
// Hangul word's morpheme pool becomes lattice nodes, and the path of the best emission
// and transition scores through the lattice is the sentence's morpheme sequence.
#include <climits>
#include <cstdio>
#include <cstring>

#include "korean_morph.h"

namespace {

// Step by which the recorded pool size grows. The size is only a figure kept in sizeOfSenPool; no
// storage is allocated when it changes.
constexpr int kPoolStep = 50;

// Copies at most KOR_MA_MORPH_TEXT - 1 bytes and terminates them, so text may be a slice of the
// sentence with no NUL of its own; a longer run is cut.
void SetText(char* out, const char* text, int length) {
    int n = length < KOR_MA_MORPH_TEXT - 1 ? length : KOR_MA_MORPH_TEXT - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void EndLinks(int16_t* list) { list[0] = -1; }

// Link lists end at the first negative entry or at KOR_MA_LINKS, so a completely full list needs
// no terminator to be counted.
int Links(const int16_t* list) {
    int n = 0;
    while (n < KOR_MA_LINKS && list[n] >= 0) ++n;
    return n;
}

// Resets a node before it is filled. Zeroed link lists would name node 0, a real node, so both are
// ended with -1 explicitly; nSlot starts at KOR_DICT_SLOTS, the value the dictionary returns for a
// key it does not have.
stKorMANode& NewNode(stKorMA* ma, int index) {
    stKorMANode& node = ma->astNode[index];
    node = stKorMANode{};
    node.nBack = -1;
    node.nSlot = KOR_DICT_SLOTS;
    EndLinks(node.anSucc);
    EndLinks(node.anPred);
    return node;
}

// Tags are characters counted from '0', so '0' gives row 0 of the transition table. A tag outside
// the table falls back to the final tag's row instead of indexing past it.
int TagIndex(char tag) {
    int t = static_cast<unsigned char>(tag) - '0';
    return t >= 0 && t < KOR_TAGS ? t : _FINAL_ - '0';
}

}  // namespace

extern "C" {

// One buffer shared by all calls of GetBestPath: a path has to be used up before the next one is
// asked for.
int g_bestpath[KOR_BEST_PATH];

// Class letters are not the characters themselves: '$' is classed '!', while a real '!' is classed
// '?'. GetLattice joins neighbours of the same class into one token and GetPos turns the class
// into a tag, so a new class needs a case there too.
char CharTag(unsigned char c) {
    if (c >= 0x80) return 'H';
    if (c == '\n') return '#';
    if (c >= '0' && c <= '9') return 'N';
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 'E';
    if (c == ' ') return 'S';
    // strchr also finds the terminating NUL, so without the test of c a zero byte would be classed
    // as a comma.
    if (c && std::strchr(",:/", c)) return ',';
    if (c == '!' || c == '?') return '?';
    if (c == '.') return '.';
    if (c && std::strchr("`<({[", c)) return 'O';
    if (c && std::strchr("'\">)}]", c)) return 'C';
    if (c == '-' || c == '~') return '-';
    if (c == '%') return '@';
    if (c == '$') return '!';
    return '*';
}

// Takes a class from CharTag, not a character: '!' here stands for a dollar sign. An unlisted
// class gets the final tag.
char GetPos(char t) {
    switch (t) {
    case '!': return _SSY_;
    case '*': return _SSO_;
    case ',': return _SCO_;
    case '-': return _SCN_;
    case '.':
    case '?': return _SCL_;
    case '@': return _SSU_;
    case 'C': return _SRQ_;
    case 'E': return _FW_;
    case 'N': return _SNB_;
    case 'O': return _SLQ_;
    case '$': return _INITI_;
    default: return _FINAL_;
    }
}

// Reclasses separators by their neighbours so that GetLattice keeps them in one token. In "3.14"
// the point lies between two N and becomes N, giving one number token; "10:30" joins likewise,
// since ':' is classed as a comma. In "..." the second point turns the first two into '*', and the
// third then follows a '*' and joins them. It looks one class ahead, so the '#' after the last
// character must already be set.
void TagAdjust(int count, stKorMA* ma) {
    char* t = ma->acCharTag;
    for (int i = 1; i < count; ++i) {
        if ((t[i] == ',' || t[i] == '.') && t[i - 1] == 'N' && t[i + 1] == 'N') t[i] = 'N';
        else if (t[i] == '.' && t[i - 1] == '*') t[i] = '*';
        else if (t[i] == '.' && t[i - 1] == '.') t[i] = t[i - 1] = '*';
    }
}

// Restarts the lattice with the start node alone. Its successor 1 is a promise: the next node
// written takes index 1, and if that is a Hangul word HanguelProcess replaces the link with the
// word's real first morphemes.
void AllocateSenPool(stKorMA* ma) {
    stKorMANode& ini = NewNode(ma, 0);
    ini.cEojeolEnd = 'x';
    std::strcpy(ini.szText, "INI");
    ini.cTag = _INITI_;
    ini.anSucc[0] = 1;
    ini.anSucc[1] = -1;
    ma->sizeOfSenPool = kPoolStep;
    ma->nNodeCnt = 1;
}

// Adjusts the recorded size and reports an excess, but does not stop the caller, which has to test
// its own limit before writing nodes.
void ResizeSenPool(int size, stKorMA* ma) {
    if (size >= ma->sizeOfSenPool - 1) ma->sizeOfSenPool = size + kPoolStep;
    if (size > KOR_MA_NODES) std::printf("ERROR: expectedSize(%d) > 1000  in macptr->sizeOfSenPool \n", size);
}

// Larger values come first. The subtraction is done in int, so two int16_t values cannot overflow
// it.
int cmp(const void* a, const void* b) { return *static_cast<const int16_t*>(b) - *static_cast<const int16_t*>(a); }

// last is the index of the last entry, -1 for an empty list, and not a count. A value already
// present is not added again; the caller's array must have room for one more.
void PutIdx(int16_t* list, int* last, int index) {
    for (int i = 0; i <= *last; ++i)
        if (list[i] == index) return;
    list[++*last] = static_cast<int16_t>(index);
}

// The list ends with 0. A value that is absent, or 0 itself, gives the position of that
// terminator.
int Index(const int16_t* list, int value) {
    int i = 0;
    for (; list[i] != 0; ++i)
        if (list[i] == value) return i;
    return i;
}

// Heap sort into descending order.
void qsort2(int16_t* a, int n) {
    // Keeps the smallest value at the root. The loop below moves that root to the end each time,
    // which leaves the array descending: {3,1,2} becomes the heap {1,3,2}, then {2,3,1}, then
    // {3,2,1}.
    auto sift = [a](int root, int size) {
        for (int child; (child = 2 * root + 1) < size; root = child) {
            if (child + 1 < size && a[child + 1] < a[child]) ++child;
            if (a[root] <= a[child]) return;
            int16_t t = a[root];
            a[root] = a[child];
            a[child] = t;
        }
    };
    for (int i = n / 2 - 1; i >= 0; --i) sift(i, n);
    for (int end = n - 1; end > 0; --end) {
        int16_t t = a[0];
        a[0] = a[end];
        a[end] = t;
        sift(0, end);
    }
}

// Gathers the pool morphemes that can be reached from the word-start morpheme on top of the pool,
// without duplicates, in descending pool order. The result is the index of the last entry, not the
// count, and -1 when no chain reaches morpheme 0, the word's end. On success out[last] is
// therefore 0.
int CollectIndices(int16_t* out, stKorMA* ma) {
    if (ma->morPtr < 0) return -1;
    bool seen[KOR_MA_POOL] = {};
    int last = -1;
    const stKorMorph& start = ma->astMorph[ma->morPtr];
    for (int k = 0; k < KOR_MA_LINKS && start.anSucc[k] >= 0; ++k)
        if (start.anSucc[k] < ma->morPtr && !seen[start.anSucc[k]]) {
            seen[start.anSucc[k]] = true;
            out[++last] = start.anSucc[k];
        }
    if (last < 0) return -1;
    // Breadth first through the successor lists; every successor has a lower index.
    for (int i = 0; i <= last; ++i) {
        const stKorMorph& m = ma->astMorph[out[i]];
        for (int k = 0; k < KOR_MA_LINKS && m.anSucc[k] >= 0; ++k) {
            int s = m.anSucc[k];
            // Only links to lower indices are followed and each morpheme is entered once, so the
            // walk ends and out cannot outgrow the pool.
            if (s >= out[i] || seen[s]) continue;
            seen[s] = true;
            out[++last] = static_cast<int16_t>(s);
        }
    }
    if (!seen[0]) return -1;  // no chain reaches the word's end
    // Descending pool order puts each morpheme before its successors, which gives the lattice
    // nodes the forward order that PutBackLink and Viterbi depend on.
    qsort2(out, last + 1);
    return last;
}

// Analyses one Hangul run and appends its morphemes as nodes. Each return of 0 comes before a node
// is written and leaves nNodeCnt alone, so the word is dropped and links that already point at
// index count lead to whatever node is added next.
int HanguelProcess(int start, int end, char following, stKorMA* ma) {
    char word[KOR_MA_TEXT], letters[3 * KOR_MA_TEXT + 1];
    int length = end - start < KOR_MA_TEXT - 1 ? end - start : KOR_MA_TEXT - 1;
    std::memcpy(word, ma->acSentence + start, length);
    word[length] = '\0';
    if (!han2kimmo(word, letters)) return 0;
    PreMorphAn(letters, ma);
    if (ma->morPtr + 1 >= KOR_MA_POOL) std::printf("ERROR: (macptr->morPtr + 1) > 500  ");
    int16_t order[KOR_MA_POOL];
    int d = CollectIndices(order, ma);
    if (d < 0) return 0;
    int count = ma->nNodeCnt;
    ResizeSenPool(count + d, ma);
    if (count + d > KOR_MA_HANGUL_NODES) return 0;
    int16_t node_of[KOR_MA_POOL];
    // The word's end, order[d], is mapped to count + d but gets no node: that index belongs to the
    // next token. With count 5 and order {7,4,2,0}, the morphemes become nodes 5, 6 and 7, and a
    // link to morpheme 0 becomes a link to node 8.
    for (int j = 0; j <= d; ++j) node_of[order[j]] = static_cast<int16_t>(count + j);
    for (int j = 0; j < d; ++j) {
        const stKorMorph& m = ma->astMorph[order[j]];
        stKorMANode& node = NewNode(ma, count + j);
        int n = Links(m.anSucc);
        // A morpheme closes the eojeol only if its last successor is the word's end and a space or
        // the sentence end follows. Before a comma it gets 'x', and the comma's own node can close
        // the eojeol instead.
        node.cEojeolEnd = n > 0 && m.anSucc[n - 1] == 0 && following == 'S' ? 'o' : 'x';
        node.nTextStart = start;
        node.nTextEnd = end - 1;
        node.nMorStart = m.nStart;
        node.nMorEnd = m.nEnd;
        node.nOwn = m.nScore;
        std::memcpy(node.szText, m.szText, sizeof node.szText);
        node.cTag = m.cTag;
        node.nSlot = m.nSlot;
        for (int k = 0; k < n; ++k) node.anSucc[k] = node_of[m.anSucc[k]];
        node.anSucc[n] = -1;
    }
    // The word's first morphemes follow whatever led to its first node.
    const stKorMorph& head = ma->astMorph[ma->morPtr];
    int16_t initial[KOR_MA_LINKS];
    int n = Links(head.anSucc);
    for (int k = 0; k < n; ++k) initial[k] = node_of[head.anSucc[k]];
    initial[n] = -1;
    // Replaces the single placeholder link to index count with all the morphemes that can begin
    // this word.
    auto relink = [&](stKorMANode& node) { std::memcpy(node.anSucc, initial, sizeof initial); };
    if (static_cast<unsigned char>(ma->astNode[count - 1].cTag) < static_cast<unsigned char>(_NC_))
        relink(ma->astNode[count - 1]);
    for (int i = 0; i < count; ++i)
        if (ma->astNode[i].anSucc[0] == count) relink(ma->astNode[i]);
    ma->nNodeCnt = count + d;
    return 1;
}

// Derives predecessor lists from the finished successor lists, so it runs after the last
// relinking. Links that do not point forward to an existing node are ignored. One place is kept
// for the -1, and predecessors beyond that are dropped; those kept stand in ascending order.
void PutBackLink(stKorMA* ma) {
    for (int i = 0; i < ma->nNodeCnt - 1; ++i) {
        const stKorMANode& node = ma->astNode[i];
        for (int k = 0; k < KOR_MA_LINKS && node.anSucc[k] >= 0; ++k) {
            int s = node.anSucc[k];
            if (s <= i || s >= ma->nNodeCnt) continue;
            int16_t* pred = ma->astNode[s].anPred;
            int p = Links(pred);
            if (p >= KOR_MA_LINKS - 1) continue;
            pred[p] = static_cast<int16_t>(i);
            pred[p + 1] = -1;
        }
    }
}

// Cuts the sentence into runs of one class: Hangul runs go through the morpheme analysis, spaces
// make no node, and any other run becomes a single node. The '#' written by MAT ends both loops.
int GetLattice(stKorMA* ma) {
    AllocateSenPool(ma);
    const char* tags = ma->acCharTag;
    int result = 1;
    int i = 0;
    while (tags[i] != '#') {
        if (tags[i] == 'S') {
            ++i;
            continue;
        }
        int next = i + 1;
        while (tags[next] == tags[i]) ++next;
        // The end of the sentence counts as a space, so the last token also closes its eojeol.
        char after = tags[next] == '#' ? 'S' : tags[next];
        if (tags[i] == 'H') {
            result = HanguelProcess(i, next, after, ma);
        } else if (ma->nNodeCnt < KOR_MA_NODES - 1) {  // the end node always has its place
            ResizeSenPool(ma->nNodeCnt + 1, ma);
            int index = ma->nNodeCnt++;
            stKorMANode& node = NewNode(ma, index);
            node.nTextStart = i;
            node.nTextEnd = next - 1;
            SetText(node.szText, ma->acSentence + i, next - i);
            node.cEojeolEnd = after == 'S' ? 'o' : 'x';
            node.cTag = GetPos(tags[i]);
            // Points at the node to come, whether that is another token, the first node of a
            // Hangul word or the final node.
            node.anSucc[0] = static_cast<int16_t>(index + 1);
            node.anSucc[1] = -1;
        }
        i = next;
    }
    // The final node has to be the last one: GetBestPath starts its walk from index nNodeCnt - 1.
    stKorMANode& fin = NewNode(ma, ma->nNodeCnt++);
    fin.nTextStart = fin.nTextEnd = i;
    std::strcpy(fin.szText, "FIN");
    fin.cEojeolEnd = 'o';
    fin.cTag = _FINAL_;
    PutBackLink(ma);
    return result;
}

// One forward sweep is enough, because every predecessor has a lower index and is already settled.
// A node's score is the predecessor's best plus the transition plus its own score: predecessors at
// -10 and -8 with transitions -5 and -9 and an own score of -3 give -18 and -20, so the first
// wins. On a tie the lower index stays. A node with nBack -1, other than node 0, is unreachable.
void Viterbi(stKorMA* ma) {
    stKorMANode* nodes = ma->astNode;
    nodes[0].nBest = 0;
    nodes[0].nBack = -1;
    for (int k = 1; k < ma->nNodeCnt; ++k) {
        stKorMANode& node = nodes[k];
        node.nBack = -1;
        long long best = LLONG_MIN;
        for (int q = 0; q < KOR_MA_LINKS && node.anPred[q] >= 0; ++q) {
            int p = node.anPred[q];
            // A node no path reaches has no score to pass on.
            if (p != 0 && nodes[p].nBack < 0) continue;
            // Summed in 64 bits so that adding three scores cannot overflow; the result is clamped
            // from below when it is stored.
            long long candidate = static_cast<long long>(nodes[p].nBest) +
                                  tranprob[TagIndex(nodes[p].cTag)][TagIndex(node.cTag)] + node.nOwn;
            if (candidate > best) {
                best = candidate;
                node.nBack = p;
            }
        }
        if (node.nBack < 0) continue;
        node.nBest = best < INT_MIN ? INT_MIN : static_cast<int32_t>(best);
    }
}

// Walks back from the final node, so the path is in reverse order and holds neither the start nor
// the final node. If the final node was not reached the length is 0. When the buffer fills up, the
// nodes nearest the sentence end are the ones kept.
int* GetBestPath(int* length, stKorMA* ma) {
    int n = 0;
    int last = ma->nNodeCnt - 1;
    for (int k = last > 0 ? ma->astNode[last].nBack : 0; k > 0; k = ma->astNode[k].nBack) {
        if (n >= KOR_BEST_PATH) {
            std::printf("ERROR: sizepath > 500  in bestpath ");
            break;
        }
        g_bestpath[n++] = k;
    }
    *length = n;
    return g_bestpath;
}

// Resets the analysis state, then copies and classes the sentence up to a line break or the
// buffer's end; half a character at the end is dropped. Classes must be adjusted before the
// lattice is built, and the lattice built before it is scored. GetTextAnalysis reads the result
// from ma.
stKorMA* MAT(const char* sentence, stKorMA* ma) {
    ma->nNodeCnt = 1;
    ma->morPtr = -1;
    ma->nWSMTop = -1;
    ma->nReadingCnt = -1;
    int n = 0;
    while (n < KOR_MA_TEXT - 1 && sentence[n] && sentence[n] != '\r' && sentence[n] != '\n') {
        // A Hangul character's two bytes stay together (a Johab trail byte may be ASCII).
        if (static_cast<unsigned char>(sentence[n]) >= 0x80) {
            char trail = sentence[n + 1];
            if (n + 1 >= KOR_MA_TEXT - 1 || !trail || trail == '\r' || trail == '\n') break;
            ma->acSentence[n] = sentence[n];
            ma->acSentence[n + 1] = trail;
            ma->acCharTag[n] = ma->acCharTag[n + 1] = 'H';
            n += 2;
            continue;
        }
        ma->acSentence[n] = sentence[n];
        ma->acCharTag[n] = CharTag(static_cast<unsigned char>(sentence[n]));
        ++n;
    }
    ma->acSentence[n] = '\0';
    ma->acCharTag[n] = '#';
    TagAdjust(n, ma);
    GetLattice(ma);
    Viterbi(ma);
    return ma;
}

// Writes the best path out as morphemes grouped by eojeol. The pointers placed in ta lead into
// arrays of ma, so ta is usable only while ma exists and until the next call on the same ma.
void GetTextAnalysis(stKorMA* ma, stKorTextAnalysis* ta) {
    int length = 0;
    int* path = GetBestPath(&length, ma);
    if (length >= KOR_MA_PATH) std::printf("ERROR: (pathlen+1) > 200  ");
    int written = length < KOR_MA_PATH ? length : KOR_MA_PATH;
    int eojeols = 0;
    ma->anEojeolEnd[0] = 0;
    for (int i = 0; i < written; ++i) {
        // The path runs backwards, so it is read from its far end to get sentence order.
        const stKorMANode& node = ma->astNode[path[length - 1 - i]];
        char* out = ma->aszMorph[i];
        char text[2 * KOR_MA_MORPH_TEXT + 1];
        // Tags from _NC_ upwards carry their text as letters, which are turned back into
        // syllables; other nodes, and letters that do not convert, are copied as they are.
        if (static_cast<unsigned char>(node.cTag) >= static_cast<unsigned char>(_NC_) && kimmo2han(node.szText, text)) {
            // Cut on a whole two-byte character.
            int n = static_cast<int>(std::strlen(text));
            if (n > KOR_MA_MORPH_TEXT - 1) n = (KOR_MA_MORPH_TEXT - 1) & ~1;
            SetText(out, text, n);
        } else {
            std::memcpy(out, node.szText, KOR_MA_MORPH_TEXT);
        }
        int tag = TagIndex(node.cTag);
        std::snprintf(ma->aszTag[i], sizeof ma->aszTag[i], "%s", posTags[tag]);
        ma->anTagIdx[i] = tag;
        ma->anSlot[i] = node.nSlot;
        // Entry k is the number of morphemes up to the end of eojeol k, so its morphemes run from
        // entry k - 1 up to but not including entry k. Closings at morphemes 2 and 4 give {0,3,5}:
        // one eojeol of three and one of two.
        if (node.cEojeolEnd == 'o' && eojeols < KOR_MA_EOJEOLS && eojeols < KOR_MA_PATH - 1)
            ma->anEojeolEnd[++eojeols] = i + 1;
    }
    ta->nEojeolCnt = eojeols;

    // The splitting below writes NULs over the spaces, so it works on a copy and acSentence stays
    // whole.
    std::memcpy(ma->acAnalText, ma->acSentence, KOR_MA_TEXT);
    int words = 0;
    for (int i = 0; ma->acAnalText[i];) {
        if (ma->acAnalText[i] == ' ') {
            ma->acAnalText[i++] = '\0';
            continue;
        }
        if (words < KOR_MA_EOJEOLS) ta->apszEojeol[words++] = ma->acAnalText + i;
        while (ma->acAnalText[i] && ma->acAnalText[i] != ' ')
            i += static_cast<unsigned char>(ma->acAnalText[i]) >= 0x80 && ma->acAnalText[i + 1] ? 2 : 1;
    }
    for (int k = words; k < KOR_MA_EOJEOLS; ++k) ta->apszEojeol[k] = nullptr;
    for (int k = 1; k <= eojeols; ++k) {
        int first = ma->anEojeolEnd[k - 1];
        stKorEojeolMorphs& e = ta->astEojeol[k - 1];
        e.nMorphCnt = ma->anEojeolEnd[k] - first;
        e.pszMorph = ma->aszMorph + first;
        e.pszTag = ma->aszTag + first;
        e.pnTagIdx = ma->anTagIdx + first;
        e.pnSlot = ma->anSlot + first;
    }
}

}  // extern "C"
