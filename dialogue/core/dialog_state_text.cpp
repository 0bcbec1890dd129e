// The dialogue state as text for the application to keep while the engine is gone.
// Ids travel as names where a name table exists, so that a kept state still reads
// after the tables gain rows.
#include <dialogue/dialog_state_text.h>

#include <dialogue/dialog_manager.h>
#include <dialogue/name_tables.h>

#include "text_fields.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kCandidateMax = DM_TURN_CANDIDATES_MAX;

// Appends formatted lines to the caller's buffer and stops, keeping whole lines, when
// the next one would not fit.
class StateWriter {
public:
    explicit StateWriter(char* out) : out_(out) { out_[0] = '\0'; }

    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (full_) return;
        char line[DM_STATE_TEXT_SIZE];
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        if (length < 0 || used_ + static_cast<size_t>(length) >= DM_STATE_TEXT_SIZE) {
            full_ = true;
            return;
        }
        std::memcpy(out_ + used_, line, static_cast<size_t>(length) + 1);
        used_ += static_cast<size_t>(length);
    }

private:
    char* out_;
    size_t used_ = 0;
    bool full_ = false;
};

// A field written into the text: tabs and line ends inside it would split the line, so
// they travel as spaces.
template <size_t N>
std::string Field(const char (&text)[N]) {
    std::string field(text, strnlen(text, N - 1));
    for (char& c : field) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return field;
}

std::string Score(double score) {
    char number[400];  // the largest double in fixed notation has 309 digits
    const auto result = std::to_chars(number, number + sizeof(number), score, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(number, result.ptr) : std::string("0.000000");
}

// The pieces of a line between tabs; empty pieces are kept so that fields keep their
// places.
std::vector<std::string> SplitTabs(const char* line) {
    std::vector<std::string> pieces;
    const char* start = line;
    for (;;) {
        const char* tab = std::strchr(start, '\t');
        if (tab == nullptr) {
            pieces.emplace_back(start);
            return pieces;
        }
        pieces.emplace_back(start, tab);
        start = tab + 1;
    }
}

int Decimal(const std::string& text) { return std::atoi(text.c_str()); }

// get1line over a text whose length is known, so that a text of many short lines is
// not measured again for each of them.
int NextLine(const char* text, size_t length, char* line, int* pos, int* end) {
    if (*pos < 0 || static_cast<size_t>(*pos) >= length) return 0;
    const char* start = text + *pos;
    const size_t rest = length - static_cast<size_t>(*pos);
    const void* stop = std::memchr(start, '\n', rest);
    const size_t taken = stop != nullptr ? static_cast<size_t>(static_cast<const char*>(stop) - start) : rest;
    const size_t kept = taken < DM_STATE_LINE_SIZE - 1 ? taken : DM_STATE_LINE_SIZE - 1;
    std::memcpy(line, start, kept);
    line[kept] = '\0';
    *end = *pos + static_cast<int>(taken);
    *pos = *end + 1;
    return 1;
}

// Reads the state text line by line into the dialogue state.
class StateReader {
public:
    StateReader(const char* text, DialogInfo& info) : text_(text), length_(std::strlen(text)), info_(info) {}

    void Run() {
        while (Next()) {
            const std::vector<std::string> pieces = SplitTabs(line_);
            if (pieces.size() < 2 || pieces[0].empty()) continue;
            if (!Key(pieces)) return;
        }
    }

    // True when an id or mode was one the setters refuse; it was read as 0.
    bool Refused() const { return refused_; }

private:
    bool Next() { return NextLine(text_, length_, line_, &pos_, &end_) == 1; }

    // The domain, main action and mode ids the setters accept, 0 for any other.
    int Checked(const std::string& value, bool (*valid)(int)) {
        const int id = Decimal(value);
        if (id == 0 || valid(id)) return id;
        refused_ = true;
        return 0;
    }
    static bool Domain(int id) { return std::strcmp(DM_Get_Domain_Name(id), "none") != 0; }
    static bool MainAction(int id) { return std::strcmp(DM_Get_MainAction_Name(id), "none") != 0; }
    static bool Mode(int id) { return id >= 0 && id <= 4; }

    // The count of a list's item lines, limited to the list.
    static int Count(const std::string& value, int limit) { return DM_Bounded_Count(Decimal(value), limit); }

    // False when a list's item lines ran out.
    bool Key(const std::vector<std::string>& pieces) {
        SentenceInfo& previous = info_.previous;
        const std::string& key = pieces[0];
        const std::string& value = pieces[1];
        if (key == "[user_utterence]") {
            CopyText(previous.user_utterence, value);
        } else if (key == "[slot_temp]") {
            CopyText(previous.slot_temp, value);
        } else if (key == "[slot]") {
            CopyText(previous.slot, value);
        } else if (key == "[user_multiact]") {
            CopyText(previous.user_multiact, value);
        } else if (key == "[domain]") {
            previous.domain = DM_Get_Domain_Type(value.c_str());
        } else if (key == "[main_action]") {
            previous.main_action = DM_Get_MainAction_Type(value.c_str());
        } else if (key == "[dialog_act]") {
            previous.dialog_act = DM_Get_DialogAct_Type(value.c_str());
        } else if (key == "[system_action]") {
            previous.system_action = DM_Get_SystemAction_Type(value.c_str());
        } else if (key == "[ne]") {
            previous.ne_count = Count(value, DM_NE_MAX);
            for (int i = 0; i < previous.ne_count; ++i) {
                if (!Next()) return false;
                std::vector<std::string> fields = SplitTabs(line_);
                fields.resize(4);
                NeItem& item = previous.ne[i];
                item = {};
                CopyText(item.name, fields[0]);
                CopyText(item.text, fields[1]);
                CopyText(item.annotation, fields[2]);
                item.attr = DM_Get_Attr_Type(fields[3].c_str());
            }
        } else if (key == "[question]") {
            previous.question_count = Count(value, DM_QUESTION_MAX);
            for (int i = 0; i < previous.question_count; ++i) {
                if (!Next()) return false;
                previous.question[i] = DM_Get_Question_Type(line_);
            }
        } else if (key == "[select]") {
            previous.select_count = Count(value, DM_SELECT_MAX);
            for (int i = 0; i < previous.select_count; ++i) {
                if (!Next()) return false;
                previous.select[i] = {};
                CopyText(previous.select[i].text, std::string(line_));
            }
        } else if (key == "[action_candidate]") {
            previous.action_candidate_count = Count(value, kCandidateMax);
            for (int i = 0; i < previous.action_candidate_count; ++i) {
                if (!Next()) return false;
                std::vector<std::string> fields = SplitTabs(line_);
                fields.resize(4);
                TurnActionCandidate& candidate = previous.action_candidate[i];
                candidate.dialog_act = Decimal(fields[0]);
                candidate.domain = Checked(fields[1], Domain);
                candidate.main_action = Checked(fields[2], MainAction);
                candidate.score = do_strtod(fields[3].c_str());
            }
        } else if (key == "[ambiguity]") {
            previous.ambiguity = Decimal(value);
        } else if (key == "[chat_suttid]") {
            previous.chat_suttid = Decimal(value);
        } else if (key == "[select_type]") {
            previous.select_type = Decimal(value);
        } else if (key == "[tm]") {
            std::vector<std::string> fields(pieces.begin() + 1, pieces.end());
            fields.resize(7);
            TaskManagerRecord& tm = previous.tm;
            tm.tm_change_action = Decimal(fields[0]);
            tm.tm_duplication = Decimal(fields[1]);
            tm.tm_error = Decimal(fields[2]);
            tm.tm_change_domain = static_cast<uint8_t>(Decimal(fields[3]));
            tm.tm_before_domain = Decimal(fields[4]);
            tm.tm_change_main_action = static_cast<uint8_t>(Decimal(fields[5]));
            tm.tm_before_main_action = Decimal(fields[6]);
        } else if (key == "[dialog_count]") {
            info_.dialog_count = Decimal(value);
        } else if (key == "[sentence_count]") {
            info_.sentence_count = Decimal(value);
        } else if (key == "[successive]") {
            info_.successive = Decimal(value);
        } else if (key == "[same_question_count]") {
            info_.same_question_count = Decimal(value);
        } else if (key == "[config.mode]") {
            info_.mode = Checked(value, Mode);
        } else if (key == "[config.domain]") {
            info_.domain = Checked(value, Domain);
        } else if (key == "[config.main_action]") {
            info_.main_action = Checked(value, MainAction);
        } else if (key == "[config.dialConfirm]") {
            info_.dialConfirm = Decimal(value);
        }
        return true;
    }

    const char* text_;
    size_t length_;
    DialogInfo& info_;
    bool refused_ = false;
    char line_[DM_STATE_LINE_SIZE];
    int pos_ = 0;
    int end_ = 0;
};

}  // namespace

int get1line(const char* text, char* line, int* pos, int* end) {
    return NextLine(text, std::strlen(text), line, pos, end);
}

double do_strtod(const char* text) {
    if (text == nullptr) return 0.0;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    double value = 0.0;
    const auto result = std::from_chars(text, text + std::strlen(text), value);
    return result.ec == std::errc() ? value : 0.0;
}

int DM_Get_PrevSentenceInfo(char* out) {
    DialogInfo* info = new_dialog_info;
    if (out == nullptr) return DM_ERR_BAD_ARGUMENT;
    out[0] = '\0';
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    SentenceInfo& previous = info->previous;
    if (previous.user_utterence[0] == '\0') std::strcpy(previous.user_utterence, " ");

    StateWriter w(out);
    w.Line("[user_utterence]\t%s\n", Field(previous.user_utterence).c_str());
    w.Line("[domain]\t%s\n", DM_Get_Domain_Name(previous.domain));
    w.Line("[main_action]\t%s\n", DM_Get_MainAction_Name(previous.main_action));
    w.Line("[dialog_act]\t%s\n", DM_Get_DialogAct_Name(previous.dialog_act));
    const int ne_count = DM_Bounded_Count(previous.ne_count, DM_NE_MAX);
    w.Line("[ne]\t%d\n", ne_count);
    for (int i = 0; i < ne_count; ++i) {
        const NeItem& item = previous.ne[i];
        w.Line("%s\t%s\t%s\t%s\n", Field(item.name).c_str(), Field(item.text).c_str(), Field(item.annotation).c_str(),
               DM_Get_Attr_Name(item.attr));
    }
    w.Line("[slot_temp]\t%s\n", Field(previous.slot_temp).c_str());
    w.Line("[slot]\t%s\n", Field(previous.slot).c_str());
    w.Line("[system_action]\t%s\n", DM_Get_SystemAction_Name(previous.system_action));
    const int question_count = DM_Bounded_Count(previous.question_count, DM_QUESTION_MAX);
    w.Line("[question]\t%d\n", question_count);
    for (int i = 0; i < question_count; ++i) w.Line("%s\n", DM_Get_Question_Name(previous.question[i]));
    const int select_count = DM_Bounded_Count(previous.select_count, DM_SELECT_MAX);
    w.Line("[select]\t%d\n", select_count);
    for (int i = 0; i < select_count; ++i) w.Line("%s\n", Field(previous.select[i].text).c_str());
    const int candidate_count = DM_Bounded_Count(previous.action_candidate_count, kCandidateMax);
    w.Line("[action_candidate]\t%d\n", candidate_count);
    for (int i = 0; i < candidate_count; ++i) {
        const TurnActionCandidate& c = previous.action_candidate[i];
        w.Line("%d\t%d\t%d\t%s\n", c.dialog_act, c.domain, c.main_action, Score(c.score).c_str());
    }
    w.Line("[ambiguity]\t%d\n", previous.ambiguity);
    w.Line("[chat_suttid]\t%d\n", previous.chat_suttid);
    w.Line("[select_type]\t%d\n", previous.select_type);
    if (previous.user_multiact[0] != '\0') w.Line("[user_multiact]\t%s\n", Field(previous.user_multiact).c_str());
    w.Line("[select_type]\t%d\n", previous.select_type);
    const TaskManagerRecord& tm = previous.tm;
    w.Line("[tm]\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", tm.tm_change_action, tm.tm_duplication, tm.tm_error,
           tm.tm_change_domain, tm.tm_before_domain, tm.tm_change_main_action, tm.tm_before_main_action);
    w.Line("[dialog_count]\t%d\n", info->dialog_count);
    w.Line("[sentence_count]\t%d\n", info->sentence_count);
    w.Line("[successive]\t%d\n", info->successive);
    w.Line("[same_question_count]\t%d\n", info->same_question_count);
    w.Line("[config.mode]\t%d\n", info->mode);
    w.Line("[config.domain]\t%d\n", info->domain);
    w.Line("[config.main_action]\t%d\n", info->main_action);
    w.Line("[config.dialConfirm]\t%d\n", info->dialConfirm);
    return DM_OK;
}

int DM_Set_PrevSentenceInfo(const char* text) {
    if (text == nullptr || text[0] == '\0') return DM_ERR_FAILURE;
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    if (std::strcmp(text, "[init]") == 0) return DM_Dialog_Initialize();
    if (strnlen(text, 20) <= 19) return DM_ERR_FAILURE;
    StateReader reader(text, *new_dialog_info);
    reader.Run();
    return reader.Refused() ? DM_ERR_BAD_ARGUMENT : DM_OK;
}
