// Edits the application makes to the current turn's entities (a contact picked from a
// list, a number typed in), kept in step with the understanding core's own copy.
#include <dialogue/dialog_turn.h>

#include <android/log.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_create.h>
#include <dialogue/normalize_eng.h>

#include <cstring>
#include <string>

namespace {

// A normalised copy of an entity text, in the buffer size the normaliser works in.
struct Normalised {
    char text[NE_TEXT_MAX];
    // Works on a copy, so the caller's text stays as it was and can still be passed on
    // unnormalised.
    explicit Normalised(const char* from) {
        xstrncpy(text, from, sizeof(text));
        Normalize_Text_ENG(text);
    }
};

}  // namespace

// Changes the first entity with this name and leaves later ones of the same name alone. The slots
// need no update, since the set of names stays the same.
int DM_Change_NE(const char* name, const char* text, int attr) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr || name == nullptr || text == nullptr) return DM_ERR_FAILURE;
    SentenceInfo& current = info->current;
    const Normalised normalised(text);
    int result = DM_ERR_FAILURE;
    for (int i = 0; i < DM_Bounded_Count(current.ne_count, DM_NE_MAX); ++i) {
        NeItem& item = current.ne[i];
        if (std::strcmp(item.name, name) != 0) continue;
        xstrncpy_whole(item.text, normalised.text, sizeof(item.text));
        xstrncpy_whole(item.annotation, normalised.text, sizeof(item.annotation));
        item.attr = attr;
        result = DM_OK;
        break;
    }
    // The core is told even if no entity matched here, and it gets the text as the caller wrote
    // it. DM_ERR_FAILURE therefore does not mean that the core was left out.
    NLU_Change_NE(name, text, attr);
    return result;
}

// Appends without looking for an entity of the same name, so duplicates are possible. The text is
// kept as given, unlike in DM_Change_NE; only the annotation lookup uses the normalised form.
int DM_Add_NE(const char* name, const char* text, int attr) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr || name == nullptr || text == nullptr) return DM_ERR_FAILURE;
    SentenceInfo& current = info->current;
    // A full list is refused before the core hears of the entity, so neither copy gets ahead of
    // the other.
    if (current.ne_count < 0 || current.ne_count >= DM_NE_MAX) return DM_ERR_FAILURE;
    const Normalised normalised(text);
    NeItem& item = current.ne[current.ne_count++];
    // DM_Delete_NE and DM_Reset_NE only lower the count, so this entry may still hold an old
    // entity's fields.
    item = {};
    xstrncpy_whole(item.name, name, sizeof(item.name));
    xstrncpy_whole(item.text, text, sizeof(item.text));
    Find_Annot_Eng(name, normalised.text, item.annotation);
    item.attr = attr;
    NLU_Add_NE(name, text, attr);
    Update_Slot(info);
    return DM_OK;
}

// Removes every entity with this name by closing the gaps in place, which keeps the order.
// Deleting a from a, b, a, c moves b to 0 and c to 1 and leaves a count of 2. Having nothing to
// delete is still DM_OK.
int DM_Delete_NE(const char* name) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr || name == nullptr) return DM_OK;
    SentenceInfo& current = info->current;
    const int count = DM_Bounded_Count(current.ne_count, DM_NE_MAX);
    if (count == 0) return DM_OK;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(current.ne[i].name, name) == 0) continue;
        // kept never passes i, so the copy cannot overwrite an entry that is still to be read.
        if (kept != i) current.ne[kept] = current.ne[i];
        ++kept;
    }
    current.ne_count = kept;
    NLU_Delete_NE(name);
    // The slot string is built from the remaining entities, so this has to follow the new count.
    Update_Slot(info);
    return DM_OK;
}

int DM_Reset_NE() {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_OK;
    info->current.ne_count = 0;
    NLU_Reset_NE();
    Update_Slot(info);
    return DM_OK;
}

// Rewrites only the utterance text; the entity list is not touched. With the pattern "call
// <vc_contact> now", the name vc_contact and the text "Mom", the pieces "call ", "vc_contact" and
// " now" give "call Mom now". The name "ALL" replaces the whole utterance.
int DM_Change_UserUtterance(const char* name, const char* text) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr || text == nullptr || text[0] == '\0' || name == nullptr || name[0] == '\0') {
        return DM_ERR_FAILURE;
    }
    SentenceInfo& current = info->current;
    if (DM_Is_Cancel_Utterance(current.user_utterence) == 1) return DM_ERR_FAILURE;
    const bool whole = std::strcmp(name, "ALL") == 0;
    if (!whole && std::strcmp(name, "vc_contact") != 0 && std::strcmp(name, "vc_number") != 0) {
        return DM_ERR_FAILURE;
    }
    DIALOG_LOG_PERSONAL("DM_Change_UserUtterance : contact = %s (len = %d) \n", text,
                        static_cast<int>(std::strlen(text)));
    DIALOG_LOG_PERSONAL("DM_Change_UserUtterance : txt_pattern = %s (len = %d) \n", current.ne_pattern,
                        static_cast<int>(strnlen(current.ne_pattern, DM_TEXT_SIZE)));

    std::string result;
    if (whole) {
        result = text;
    } else {
        // The pattern text writes each entity as <name>; every piece between the
        // brackets that is the edited name becomes the text.
        const std::string pattern(current.ne_pattern, strnlen(current.ne_pattern, DM_TEXT_SIZE));
        bool any_piece = false;
        size_t start = 0;
        // At start == size the round yields an empty piece, which is skipped, and sets start to
        // size + 1, which ends the loop.
        while (start <= pattern.size()) {
            size_t end = pattern.find_first_of("<>", start);
            if (end == std::string::npos) end = pattern.size();
            const std::string piece = pattern.substr(start, end - start);
            start = end + 1;
            if (piece.empty()) continue;
            any_piece = true;
            const bool replaced = piece == name;
            result += replaced ? std::string(text) : piece;
            if (replaced) {
                DIALOG_LOG_PERSONAL("DM_Change_UserUtterance(1) : user_utterence = %s (len = %d) \n",
                                    result.c_str(), static_cast<int>(result.size()));
            } else {
                DIALOG_LOG_PERSONAL("DM_Change_UserUtterance(2) : user_utterence = %s (len = %d) \n",
                                    result.c_str(), static_cast<int>(result.size()));
            }
        }
        // A pattern that is empty or holds only brackets leaves the utterance unchanged and still
        // counts as success.
        if (!any_piece) return DM_OK;
    }
    // A longer utterance would be cut mid-word or mid-character; the turn keeps the old one.
    if (result.size() >= DM_TEXT_SIZE) return DM_ERR_FAILURE;
    // The length check above leaves room for the terminating zero that the + 1 copies.
    std::memcpy(current.user_utterence, result.c_str(), result.size() + 1);
    return DM_OK;
}
