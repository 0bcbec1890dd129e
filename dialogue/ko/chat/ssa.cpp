// The sentence-structure analyser. A morpheme list (from tagged text) runs through the
// configuration's morpheme heuristics, which add and weigh items, and its sentence
// heuristics, which mark the main verb and reject what lacks essential words; the kept
// items, after any sentence-kind words, make the string the chat engine keys texts with.
#include <dialogue/ssa.h>

#include <dialogue/DB_manager.h>
#include <dialogue/chat_conf.h>
#include <dialogue/chat_containers.h>
#include <dialogue/chat_db.h>
#include <dialogue/codepage.h>
#include <dialogue/ko_pos.h>
#include <dialogue/ne_strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns text, or a ready morpheme list, into weighted items and those into one string.
// SSA_create_struct corrects and tags the text, gathers sentence information and hands the
// morphemes to SSA_create_with_mor, which runs the configured heuristics over them. Heuristics do
// not remove an item: they set its weight to 0, and SSA_Struct2String leaves it out, or returns
// null once a flag is set. A configuration is built first, then given its dictionaries, and these
// are closed before it is released.
constexpr size_t kTagListMax = 1023;

const char* const kEssential = "NPROPER,NQ,NCA,NCS,NC,PV,PA,PAD,UNDEFINED";

// Splits a comma-separated list into entries of at most SSA_TAG_LEN characters, "-1"
// after the last.
void SetTagList(char (*list)[SSA_TAG_LEN + 1], const char* text) {
    int n = 0;
    if (text != nullptr) {
        const std::string s(text, strnlen(text, kTagListMax));
        size_t start = 0;
        // The list needs SSA_TAGS_MAX + 1 rows, as the end mark takes one after the last entry.
        // Empty entries are skipped: "NC,,PV," gives NC, PV and "-1", the last round starting at
        // the text's end and finding nothing.
        while (n < SSA_TAGS_MAX && start <= s.size()) {
            size_t end = s.find(',', start);
            if (end == std::string::npos) end = s.size();
            // Spaces are not trimmed, so a tag written after a comma and a space does not compare
            // equal to the bare tag.
            const std::string entry = s.substr(start, std::min<size_t>(end - start, SSA_TAG_LEN));
            if (!entry.empty()) std::snprintf(list[n++], SSA_TAG_LEN + 1, "%s", entry.c_str());
            start = end + 1;
        }
    }
    std::snprintf(list[n], SSA_TAG_LEN + 1, "-1");
}

bool InTagList(const char (*list)[SSA_TAG_LEN + 1], const char* tag) {
    for (int i = 0; i <= SSA_TAGS_MAX && std::strcmp(list[i], "-1") != 0; ++i)
        if (std::strcmp(list[i], tag) == 0) return true;
    return false;
}

// Heuristics later run in the order they are added here. Once SSA_HEURISTICS_MAX are in, a further
// one is passed over without a report.
void AddMorph(SSA_Conf* c, SSA_MorphHeuristic h) {
    if (c->morph_count < SSA_HEURISTICS_MAX) c->morph[c->morph_count++] = h;
}

void AddSent(SSA_Conf* c, SSA_SentHeuristic h) {
    if (c->sent_count < SSA_HEURISTICS_MAX) c->sent[c->sent_count++] = h;
}

SSA_Conf* NewConf() {
    auto* c = static_cast<SSA_Conf*>(std::calloc(1, sizeof(SSA_Conf)));
    if (c != nullptr) {
        // Zeroed memory already means no heuristics, no dictionaries and all switches off, but a
        // zeroed row is an empty tag and not an end mark, so both lists get their "-1" here.
        SetTagList(c->pos_tags, nullptr);
        SetTagList(c->ess_tags, nullptr);
    }
    return c;
}

// A sound result keeps count below capacity, with at least one slot spare; every function that
// takes a result tests this before it touches the items.
bool Broken(const SSA_Struct* r) { return r == nullptr || r->items == nullptr || r->count >= r->capacity; }

int AddItem(SSA_Struct* r, const char* text, const char* tag, int morpheme) {
    if (Broken(r)) return -1;
    // Growing one slot early keeps the spare slot: with capacity 8 and count 7 the array doubles
    // to 16 before the eighth item goes in.
    if (r->count + 1 >= r->capacity) {
        auto* grown = static_cast<SSA_Item*>(std::realloc(r->items, sizeof(SSA_Item) * size_t(r->capacity) * 2));
        // A failed realloc leaves the old block valid and still held by r, so the result stays
        // usable without the new item.
        if (grown == nullptr) return -2;
        r->items = grown;
        r->capacity *= 2;
    }
    SSA_Item& item = r->items[r->count++];
    xstrncpy_whole(item.text, text, SSA_ITEM_TEXT);
    xstrncpy_whole(item.tag, tag, SSA_ITEM_TAG);
    // The index ties the item to its place in the morpheme list; ssa_mark_main_verb finds the
    // verb's item by it.
    item.morpheme = morpheme;
    item.weight = 1.0f;
    return 0;
}

const KnuMorItem* Morpheme(const KnuMor* list, int i) {
    // Any index outside the list gives null, so callers may ask for i - 1 at the first morpheme or
    // for a main verb still at -1.
    return list != nullptr && list->items != nullptr && i >= 0 && i < list->count ? &list->items[i] : nullptr;
}

// The rows of a virtual_dict look-up of morpheme/tag; rows is 0 for none.
int DictRows(sqlite3* db, const KnuMorItem* m, char*** table) {
    // The tag is part of the key, so the same spelling under another tag is another entry:
    // morpheme "abc" with tag NC is looked up as "abc/NC".
    const std::string key = std::string(m->morpheme) + "/" + m->tag;
    *table = nullptr;
    return DB_get_str(db, key.c_str(), table);
}

// A value of a BBT as text: it ends at its NUL or at the pool's end.
std::string ValueText(const BBT* bbt, const unsigned char* value) {
    const size_t room = size_t(bbt->pool + bbt->pool_size - value);
    return std::string(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value), room));
}

int32_t ReadInt(const unsigned char* p) {
    // Putting the bytes together one by one gives the same number on any host byte order and needs
    // no alignment of p.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Merges a sentence-information value (five little-endian int32) by the mask.
void MergeInfo(const BBT* bbt, const unsigned char* value, int mask, SSA_SentInfo* info) {
    // A value with fewer than 20 bytes left in the pool is passed over whole, before any field is
    // read.
    if (value + 20 > bbt->pool + bbt->pool_size) return;
    if (mask & SSA_INFO_WH) info->wh |= ReadInt(value);
    if (mask & SSA_INFO_TYPE) info->type |= ReadInt(value + 4);
    if (mask & SSA_INFO_TENSE) info->tense |= ReadInt(value + 8);
    if (mask & SSA_INFO_POLARITY) info->polarity |= ReadInt(value + 12);
    // Bits only accumulate over a sentence, and found is merged whatever the mask says.
    info->found |= ReadInt(value + 16);
}

void CollectSentenceInfo(const SSA_Conf* conf, const KnuMor* list, SSA_SentInfo* info) {
    for (int i = 0; i < list->count; ++i) {
        // The cursor carries the trie position from one morpheme to the next, so a key can span
        // several. For a key made of "aNC" and "bPV", the first search ends inside the key and the
        // second completes it from there. Each start i begins again at the root.
        int cursor = 0;
        for (int k = i; k < list->count; ++k) {
            const std::string unit = std::string(list->items[k].morpheme) + list->items[k].tag;
            int matched = 0;
            const unsigned char* v = searchBBT(conf->sentinfo, unit.c_str(), 1, &matched, &cursor);
            if (v == nullptr) break;
            if (v == BBT_PREFIX_ONLY) continue;
            MergeInfo(conf->sentinfo, v, conf->sentinfo_mask, info);
            // A value does not end the walk by itself, since a longer key may go on below it. It
            // ends when only part of the unit matched or the trie has no level left to go on from.
            if (size_t(matched) < unit.size() || cursor < 0) break;
        }
    }
}

// The text with the correction dictionary's longest matches replaced everywhere.
std::string Corrected(const BBT* dict, const char* text) {
    std::string work = std::string("\x02") + text + "\x05";
    const size_t n = std::strlen(text);
    int cursor = 0;
    // The scan runs over the original text while the replacements go into work, so p and n stay
    // valid when lengths change. A replacement's own text starts no new match, though a later
    // match also replaces its occurrences there.
    for (size_t p = 0; p < n;) {
        int matched = 0;
        const unsigned char* v = searchBBT(dict, text + p, 1, &matched, &cursor);
        if (v == BBT_PREFIX_ONLY) {
            // The rest of the text lies inside a key: the next position goes on below it.
            if (cursor < 0) cursor = 0;
        } else {
            cursor = 0;
            // Requiring a matched length above 0 keeps the loop moving, because p advances by that
            // length.
            if (v != nullptr && matched > 0) {
                const std::string from(text + p, size_t(matched));
                char* replaced = ReplaceStr(work.c_str(), from.c_str(), ValueText(dict, v).c_str());
                if (replaced != nullptr) {
                    work = replaced;
                    std::free(replaced);
                }
                p += size_t(matched);
                continue;
            }
        }
        // A byte with its high bit set starts a two-byte character, so the step is 2 and the next
        // search does not begin in the middle of one. A lone such byte at the end steps by 1.
        p += (static_cast<unsigned char>(text[p]) & 0x80) && p + 1 < n ? 2 : 1;
    }
    // Takes off the two marker bytes put around the text at the start.
    return work.size() >= 2 ? work.substr(1, work.size() - 2) : std::string();
}

bool Blank(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

// The whole value must be "YES" or "yes", whereas Has accepts the word anywhere in the value. A
// missing value counts as no in both.
bool Yes(const char* v) { return v != nullptr && (std::strcmp(v, "YES") == 0 || std::strcmp(v, "yes") == 0); }
bool Has(const char* v, const char* word) { return v != nullptr && std::strstr(v, word) != nullptr; }

}  // namespace

int ssa_keep_all_morphemes(SSA_Struct* r, const KnuMor* list, const SSA_Conf*, int i) {
    const KnuMorItem* m = Morpheme(list, i);
    return m != nullptr ? AddItem(r, m->morpheme, m->tag, i) : -1;
}

int ssa_keep_listed_tags(SSA_Struct* r, const KnuMor* list, const SSA_Conf* conf, int i) {
    const KnuMorItem* m = Morpheme(list, i);
    if (m == nullptr || conf == nullptr) return -1;
    // An unlisted tag is a normal outcome and gives 0; -1 is kept for a missing morpheme or
    // configuration.
    return InTagList(conf->pos_tags, m->tag) ? AddItem(r, m->morpheme, m->tag, i) : 0;
}

int ssa_merge_repeated_noun(SSA_Struct* r, const KnuMor* list, const SSA_Conf*, int i) {
    const KnuMorItem* m = Morpheme(list, i);
    const KnuMorItem* before = Morpheme(list, i - 1);
    if (m == nullptr || Broken(r)) return -1;
    // The last item is taken to be the current morpheme's, so a keeping heuristic has to come
    // earlier in the configuration. For the same noun three times in a row, the second and third
    // get weight 0 and the first stays.
    if (before != nullptr && r->count > 0 && std::strcmp(m->tag, before->tag) == 0 && m->tag[0] == 'N' &&
        std::strcmp(m->morpheme, before->morpheme) == 0)
        r->items[r->count - 1].weight = 0;
    return 0;
}

namespace {

// The rows of morpheme i in a dictionary the switch turns on; 0 rows when it is off.
int Lookup(SSA_Struct* r, const KnuMor* list, int i, int on, sqlite3* db, char*** table) {
    *table = nullptr;
    const KnuMorItem* m = Morpheme(list, i);
    if (m == nullptr || Broken(r)) return -1;
    // A dictionary that is off or absent counts as no rows and not as an error, so the calling
    // heuristic then leaves the items as they are.
    if (!on || db == nullptr || m->morpheme[0] == '\0') return 0;
    return DictRows(db, m, table);
}

}  // namespace

int ssa_drop_stop_word(SSA_Struct* r, const KnuMor* list, const SSA_Conf* conf, int i) {
    if (conf == nullptr) return -1;
    char** table = nullptr;
    const int rows = Lookup(r, list, i, conf->use_stop, conf->stop_db, &table);
    // Works on the item added last, so this too has to follow the heuristic that keeps the
    // morpheme.
    if (rows > 0 && r->count > 0) r->items[r->count - 1].weight = 0;
    free_db_table(table);
    return rows < 0 ? -1 : 0;
}

int ssa_replace_synonym(SSA_Struct* r, const KnuMor* list, const SSA_Conf* conf, int i) {
    if (conf == nullptr) return -1;
    char** table = nullptr;
    const int rows = Lookup(r, list, i, conf->use_normal, conf->synonym_db, &table);
    int rc = rows < 0 ? -1 : 0;
    if (rows > 0) {
        // The original item stays in the array with weight 0, and the synonym follows as a new
        // item with the same tag and morpheme index.
        if (r->count > 0) r->items[r->count - 1].weight = 0;
        // The dictionary holds UTF-8; the analyser's items are CP949 like the morphemes.
        const char* value = get_entity(table, 0, 0, rows);
        // The UTF-8 length is room enough, as a character takes no more bytes in CP949 than in
        // UTF-8: a Hangul syllable goes from three to two. Without a value the buffer holds only
        // its NUL.
        std::string cp949(value != nullptr ? std::strlen(value) + 1 : 1, '\0');
        if (value != nullptr) utf8_to_cp949(value, cp949.data());
        rc = AddItem(r, cp949.c_str(), list->items[i].tag, i);
    }
    free_db_table(table);
    return rc;
}

int ssa_mark_main_verb(SSA_Struct* r, const KnuMor* list, const SSA_Conf*, int j, int mode, SSA_SentState* s) {
    if (s == nullptr || Broken(r)) return -1;
    // The state arrives zeroed, and 0 would be a valid morpheme index for both fields, so the real
    // starting values are set on the first call.
    if (!s->started) {
        s->started = 1;
        s->a = -100;  // the last morpheme that ends a predicate run; -100 before any
        s->b = -1;    // the main verb
    }
    if (mode == 0) {
        const KnuMorItem* m = Morpheme(list, j);
        if (m == nullptr) return -1;
        // Only the first PA or PV of a run counts, because a is -1 until a tag outside P and E
        // ends the run. Each new run overwrites b, so the last run wins: PV, E, NC, PV sets b to 0
        // and then to 3, while PV, E, PV keeps 0.
        if ((s->a == -100 || s->a >= 0) && (std::strcmp(m->tag, "PA") == 0 || std::strcmp(m->tag, "PV") == 0)) {
            s->a = -1;
            s->b = j;
        }
        if (m->tag[0] != 'P' && m->tag[0] != 'E') s->a = j;
        return 0;
    }
    const KnuMorItem* verb = Morpheme(list, s->b);
    if (verb == nullptr) return 0;
    // Searching from the end finds the newest item of the verb, which is the synonym if one was
    // added after the original.
    for (int k = r->count - 1; k >= 0; --k) {
        if (r->items[k].morpheme == s->b) {
            r->items[k].weight = 0;
            break;
        }
    }
    // The marked item goes to the end of the list and takes its text from the morpheme list. It is
    // added even when no earlier heuristic kept the verb.
    return AddItem(r, (std::string("MV:") + verb->morpheme).c_str(), verb->tag, s->b);
}

int ssa_require_essential_tag(SSA_Struct* r, const KnuMor* list, const SSA_Conf* conf, int j, int mode,
                              SSA_SentState* s) {
    if (s == nullptr || conf == nullptr || Broken(r)) return -1;
    if (mode == 0) {
        const KnuMorItem* m = Morpheme(list, j);
        // The test looks at the morphemes themselves and not at the items, so it does not matter
        // whether an essential word was kept or later got weight 0.
        if (m != nullptr && InTagList(conf->ess_tags, m->tag)) s->a = 1;
    } else if (s->a == 0) {
        r->flags |= SSA_NO_ESSENTIAL;
    }
    return 0;
}

int ssa_require_item_count(SSA_Struct* r, const KnuMor*, const SSA_Conf* conf, int, int mode, SSA_SentState*) {
    if (conf == nullptr || Broken(r)) return -1;
    // Counted once, after the last morpheme. Items of weight 0 are included, and so is the main
    // verb's item when that heuristic comes earlier.
    if (mode == 1 && r->count < conf->min_items) r->flags |= SSA_TOO_FEW_ITEMS;
    return 0;
}

int SSA_set_Conf_norm(SSA_Conf** out, int setting) {
    if (out == nullptr) return -1;
    SSA_Conf* c = NewConf();
    *out = c;
    if (c == nullptr) return -1;
    c->min_items = 1;
    // Setting 0 keeps every morpheme and adds no sentence heuristic, so its results are never
    // flagged; settings 1 and 2 differ only in their tag lists. Any other setting still returns 0
    // but leaves a configuration without heuristics.
    if (setting == 0) {
        SetTagList(c->pos_tags, "ALL");
        SetTagList(c->ess_tags, kEssential);
        AddMorph(c, ssa_keep_all_morphemes);
    } else if (setting == 1 || setting == 2) {
        SetTagList(c->pos_tags, setting == 1 ? "MN,ENG,NBU,NPROPER,NCA,NCS,NC,PV,PA,PAD,NPD,NPP,NQ,UNDEFINED"
                                             : "ENG,NPROPER,NCA,NCS,NC,NQ,UNDEFINED");
        SetTagList(c->ess_tags, setting == 1 ? kEssential : "NPROPER,NCA,NCS,NC,NQ,UNDEFINED");
        AddMorph(c, ssa_keep_listed_tags);
        AddMorph(c, ssa_merge_repeated_noun);
        AddSent(c, ssa_mark_main_verb);
        AddSent(c, ssa_require_essential_tag);
        AddSent(c, ssa_require_item_count);
    }
    return 0;
}

// Releases a loaded configuration file. Conf_remove keeps an empty table (a file of
// comments only); it holds no pairs, so its two blocks are released here.
static void ReleaseConfFile(ConfTable* file) {
    if (Conf_remove(file) == -2002) {
        std::free(file->sections);
        std::free(file);
    }
}

int SSA_set_Conf(SSA_Conf** out, const char* path) {
    if (out == nullptr) return -1;
    *out = nullptr;
    ConfTable* file = nullptr;
    if (Conf_load(&file, path) != 0) return -2;
    SSA_Conf* c = NewConf();
    if (c == nullptr) {
        ReleaseConfFile(file);
        return -1;
    }
    if (Conf_IDcheck(file, "POS_TAG") == 1) {
        SetTagList(c->pos_tags, Conf_getValue(file, "POS_TAG", "LIST"));
        const char* num = Conf_getValue(file, "POS_TAG", "NUM");
        // Without this section or its NUM the minimum is 0, and the item count check can then flag
        // nothing.
        c->min_items = num != nullptr ? std::atoi(num) : 0;
    }
    if (Conf_IDcheck(file, "ESSPOS_TAG") == 1) SetTagList(c->ess_tags, Conf_getValue(file, "ESSPOS_TAG", "LIST"));
    c->use_stop = Yes(Conf_getValue(file, "DICINFO", "STOP"));
    c->use_normal = Yes(Conf_getValue(file, "DICINFO", "NORMAL"));
    c->use_wrong = Yes(Conf_getValue(file, "DICINFO", "WRONG"));
    c->use_sentinfo = Yes(Conf_getValue(file, "DICINFO", "SENTINFO"));
    const char* const bits[] = {"WHTYPE", "SENTTYPE", "TENSE", "NEGPOS", "CORRECT"};
    // The position in the array gives the bit, so TENSE at index 2 sets 4. The order must stay in
    // step with the SSA_INFO_ masks that are tested against it.
    for (int b = 0; b < 5; ++b)
        if (Has(Conf_getValue(file, "SH_I", bits[b]), "YES")) c->sentinfo_mask |= 1 << b;
    const char* check = Conf_getValue(file, "MORPHHEURI", "CHKMORPH");
    // The keeping heuristics are added before the stop word and synonym ones, which act on the
    // item added last. The order of lines in the configuration file has no influence.
    if (Has(check, "YES")) AddMorph(c, ssa_keep_listed_tags);
    if (Has(check, "ALL")) AddMorph(c, ssa_keep_all_morphemes);
    if (Has(Conf_getValue(file, "MORPHHEURI", "STOPWORD"), "YES")) AddMorph(c, ssa_drop_stop_word);
    if (Has(Conf_getValue(file, "MORPHHEURI", "NORMAL"), "YES")) AddMorph(c, ssa_replace_synonym);
    if (Has(Conf_getValue(file, "SH_M", "MAINVERB"), "YES")) AddSent(c, ssa_mark_main_verb);
    if (Has(Conf_getValue(file, "SH_M", "ESSMORPH"), "YES")) AddSent(c, ssa_require_essential_tag);
    if (Has(Conf_getValue(file, "SH_M", "CUTMORPHCNT"), "YES")) AddSent(c, ssa_require_item_count);
    // The tag lists were copied and the other values turned into numbers or switches, so the
    // configuration needs nothing from the file any more.
    ReleaseConfFile(file);
    *out = c;
    return 0;
}

int SSA_open_dicts(SSA_Conf* c, BBT* correction, const char* correction_path, BBT* sentinfo,
                   const char* sentinfo_path, sqlite3* synonym_db, const char* synonym_path, sqlite3* stop_db,
                   const char* stop_path) {
    if (c == nullptr) return -5;
    // The old pointers are overwritten without being closed, so dictionaries from an earlier call
    // have to go through SSA_close_dicts first.
    c->correction = c->sentinfo = nullptr;
    c->synonym_db = c->stop_db = nullptr;
    c->correction_owner = c->sentinfo_owner = c->synonym_owner = c->stop_owner = SSA_NONE;
    auto load = [](BBT* given, const char* path, BBT** slot, int32_t* owner, const char* init_msg,
                   const char* load_msg) {
        // A dictionary handed in takes precedence over the path and stays the caller's to release;
        // one loaded from the path is marked SSA_OPENED and belongs to the configuration.
        if (given != nullptr) {
            *slot = given;
            *owner = SSA_GIVEN;
        } else if (path != nullptr && path[0] != '\0') {
            BBT* bbt = nullptr;
            if (initloadBBT(&bbt) != 0) {
                std::fprintf(stderr, init_msg, path);
            } else if (loadBBT(bbt, path) != 0) {
                std::fprintf(stderr, load_msg, path);
                freeloadBBT(bbt);
            } else {
                *slot = bbt;
                *owner = SSA_OPENED;
            }
        }
    };
    load(correction, correction_path, &c->correction, &c->correction_owner,
         "SSA_open_dicts : can't initalize error (correction) : %s\n",
         "SSA_open_dicts : can't initalize error (correction) : %s\n");
    // A dictionary that could not be had turns its switch off, while the function still returns 0.
    // Switches are only ever cleared here, so a dictionary whose switch was off stays unused.
    if (c->correction == nullptr) c->use_wrong = 0;
    load(sentinfo, sentinfo_path, &c->sentinfo, &c->sentinfo_owner,
         "SSA_open_dicts : can't initalize error (sentence infomation) : %s\n",
         "SSA_open_dicts : can't initalize error (sentense infomation) : %s\n");
    if (c->sentinfo == nullptr) c->use_sentinfo = 0;
    // open_db writes into the slot itself, so a failed open sets it back to null, which the switch
    // test below relies on.
    auto open = [](sqlite3* given, const char* path, sqlite3** slot, int32_t* owner) {
        if (given != nullptr) {
            *slot = given;
            *owner = SSA_GIVEN;
        } else if (path != nullptr && path[0] != '\0' && open_db(slot, path) == 0) {
            *owner = SSA_OPENED;
        } else {
            *slot = nullptr;
        }
    };
    open(synonym_db, synonym_path, &c->synonym_db, &c->synonym_owner);
    if (c->synonym_db == nullptr) c->use_normal = 0;
    open(stop_db, stop_path, &c->stop_db, &c->stop_owner);
    if (c->stop_db == nullptr) c->use_stop = 0;
    return 0;
}

int SSA_close_dicts(SSA_Conf* c) {
    if (c == nullptr) return -1;
    if (c->correction_owner == SSA_OPENED) freeloadBBT(c->correction);
    if (c->sentinfo_owner == SSA_OPENED) freeloadBBT(c->sentinfo);
    if (c->synonym_owner == SSA_OPENED) close_db(c->synonym_db);
    if (c->stop_owner == SSA_OPENED) close_db(c->stop_db);
    // With the pointers and owners cleared, a second call finds nothing to close.
    c->correction = c->sentinfo = nullptr;
    c->synonym_db = c->stop_db = nullptr;
    c->correction_owner = c->sentinfo_owner = c->synonym_owner = c->stop_owner = SSA_NONE;
    return 0;
}

int SSA_reset_Conf(SSA_Conf** c) {
    if (c == nullptr) return -1;
    if (*c == nullptr) return -2;
    // Frees only the configuration block. Dictionaries it opened are reached through it, so
    // SSA_close_dicts has to come before.
    std::free(*c);
    *c = nullptr;
    return 0;
}

SSA_Struct* SSA_create_with_mor(const SSA_Conf* conf, const KnuMor* list) {
    if (conf == nullptr || list == nullptr || (list->count > 0 && list->items == nullptr)) return nullptr;
    auto* r = static_cast<SSA_Struct*>(std::calloc(1, sizeof(SSA_Struct)));
    if (r == nullptr) return nullptr;
    r->capacity = SSA_INITIAL_ITEMS;
    r->items = static_cast<SSA_Item*>(std::calloc(SSA_INITIAL_ITEMS, sizeof(SSA_Item)));
    if (r->items == nullptr) {
        std::free(r);
        return nullptr;
    }
    // A heuristic's refusal (a broken result, no memory for an item) is passed over.
    for (int i = 0; i < list->count; ++i)
        for (int h = 0; h < conf->morph_count; ++h) conf->morph[h](r, list, conf, i);
    // Each sentence heuristic has its own zeroed state, which lasts for one analysis; the
    // configuration is only read and holds nothing of a run.
    SSA_SentState states[SSA_HEURISTICS_MAX] = {};
    for (int j = 0; j < list->count; ++j)
        for (int h = 0; h < conf->sent_count; ++h) conf->sent[h](r, list, conf, j, 0, &states[h]);
    // The closing call, mode 1, comes once for each heuristic after all morphemes were seen, and
    // that is where verdicts and the main verb item are written.
    for (int h = 0; h < conf->sent_count; ++h) conf->sent[h](r, list, conf, list->count, 1, &states[h]);
    return r;
}

SSA_Struct* SSA_create_struct(const SSA_Conf* conf, const char* text) {
    if (conf == nullptr || text == nullptr || Blank(text)) return nullptr;
    // Correction needs the mask bit, the switch and a loaded dictionary; if one is lacking, the
    // text is tagged as it came.
    const std::string input = (conf->sentinfo_mask & SSA_INFO_CORRECT) && conf->use_wrong && conf->correction != nullptr
                                  ? Corrected(conf->correction, text)
                                  : std::string(text);
    // qz_pos_tag fills a buffer of its own fixed size, whatever the text's length.
    std::string tagged(KO_POS_TAGGED_SIZE, '\0');
    if (qz_pos_tag(input.c_str(), tagged.data()) < 1) return nullptr;
    KnuMor* list = knu_convKnuMor(tagged.c_str());
    if (list == nullptr) return nullptr;
    SSA_SentInfo info{};
    if (conf->use_sentinfo && conf->sentinfo != nullptr) CollectSentenceInfo(conf, list, &info);
    SSA_Struct* r = SSA_create_with_mor(conf, list);
    // The heuristics do not read the sentence information, so it can be attached after they ran.
    if (r != nullptr) r->info = info;
    knu_freeKnuMor(&list);
    return r;
}

char* SSA_Struct2String(const SSA_Struct* r) {
    // A rejected sentence gives null, which differs from the empty string of a sentence whose
    // items all have weight 0.
    if (Broken(r) || r->flags != 0) return nullptr;
    std::string s;
    struct Word { const int32_t SSA_SentInfo::*group; int32_t bits; const char* word; };
    static const Word kWords[] = {
        {&SSA_SentInfo::wh, 1, "WHO"},          {&SSA_SentInfo::wh, 2, "WHEN"},
        {&SSA_SentInfo::wh, 4, "WHERE"},        {&SSA_SentInfo::wh, 8, "WHAT"},
        {&SSA_SentInfo::wh, 16, "WHY"},         {&SSA_SentInfo::wh, 32, "HOW"},
        {&SSA_SentInfo::type, 4, "DECL"},       {&SSA_SentInfo::type, 8, "IMPE"},
        {&SSA_SentInfo::type, 3, "QUES"},       {&SSA_SentInfo::tense, 1, "PAST"},
        {&SSA_SentInfo::tense, 2, "PRESENT"},   {&SSA_SentInfo::tense, 4, "FUTURE"},
        {&SSA_SentInfo::polarity, 1, "NEGATIVE"}, {&SSA_SentInfo::polarity, 2, "POSITIVE"},
    };
    // The table's order is the order of the words in the string. QUES tests two bits at once, so
    // either one is enough.
    for (const Word& w : kWords) {
        if ((r->info.*w.group & w.bits) == 0) continue;
        // DECL follows the word before it without a comma: wh 1 with type 4 gives "WHODECL", wh 1
        // with type 8 gives "WHO,IMPE". Changing this would change the keys.
        if (!s.empty() && std::strcmp(w.word, "DECL") != 0) s += ',';
        s += w.word;
    }
    for (int i = 0; i < r->count; ++i)
        if (r->items[i].weight > 0) s += r->items[i].text;
    return CN_HT_strdup(s.c_str());
}

char* SSA_create_string_with_mor(const SSA_Conf* conf, const KnuMor* list) {
    // A null result needs no test, as both calls below accept it and the string is then null. No
    // sentence-kind words can appear on this path, because only SSA_create_struct fills in the
    // information.
    SSA_Struct* r = SSA_create_with_mor(conf, list);
    char* s = SSA_Struct2String(r);
    SSA_destroy_struct(&r);
    return s;
}

int SSA_destroy_struct(SSA_Struct** r) {
    if (r == nullptr || *r == nullptr) return -1;
    int rc = 0;
    // The codes only report a damaged result; its memory is released all the same.
    if ((*r)->items == nullptr) rc = -2;
    else if ((*r)->count >= (*r)->capacity) rc = -3;
    std::free((*r)->items);
    std::free(*r);
    *r = nullptr;
    return rc;
}

int SSA_destroy_string(char** text) {
    if (text == nullptr) return -2;
    // -1 means there was no string to release, as after a rejected sentence.
    if (*text == nullptr) return -1;
    std::free(*text);
    *text = nullptr;
    return 0;
}
