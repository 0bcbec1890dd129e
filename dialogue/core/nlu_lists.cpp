// Answers to a question, a select list or a yes/no question. Every count taken from the
// dialogue manager's records is held to the array it indexes.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_core.h>
#include <dialogue/rep_annot.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_ne.h>
#endif

#include <pcre.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

// The ordinals of a select answer: the Korean store's expressions in the Korean build, the
// entity dictionary's ordinal words in the others.
int FindOrdinals(const char* text, ENTITY_CAND_LIST* list) {
#if defined(DIALOG_BUILD_KO)
    return Find_Ordinal_NE_KOR(text, list);
#else
    return Find_Ordinal_NE_ENG(text, list);
#endif
}

int PreviousMainAction() { return new_dialog_info ? new_dialog_info->previous.main_action : 0; }

void AddQuestionName(const char* name) {
    NluInfo& info = *new_nlu_info;
    if (info.question_ne_count >= DM_NE_MAX) return;
    xstrncpy(info.question_ne[info.question_ne_count++], name, DM_NAME_SIZE);
}

std::string Folded(const char* text) {
    char buf[NE_TEXT_MAX];
    xstrncpy(buf, text, sizeof(buf));
    Remove_Space(buf);
    Lower_Ascii_Text(buf);
    return buf;
}

bool Matches(const char* expression, const char* text) {
    const char* error = nullptr;
    int offset = 0;
    pcre* re = pcre_compile(expression, PCRE_CASELESS, &error, &offset, nullptr);
    if (!re) return false;
    int ovector[20];
    const bool hit = pcre_exec(re, nullptr, text, static_cast<int>(strlen(text)), 0, 0, ovector, 20) >= 0;
    pcre_free(re);
    return hit;
}

void NewEntity(NluSentence* sentence, const char* ne_name, bool with_output) {
    ENTITY_CAND_LIST& list = new_nlu_info->cand;
    list = {};
    ENTITY_CAND& c = list.cand[0];
    xstrncpy_whole(c.txt, sentence->norm_text, sizeof(c.txt));
    xstrncpy(c.txt_ns, c.txt, sizeof(c.txt_ns));
    if (with_output) xstrncpy(c.txt_out, c.txt, sizeof(c.txt_out));
    xstrncpy_whole(c.ne_name, ne_name ? ne_name : "", sizeof(c.ne_name));
    c.start = 0;
    c.end = static_cast<int32_t>(strnlen(sentence->norm_text, DM_TEXT_SIZE));
    list.count = 1;
}

// The entity names an answer to each question may carry; a row with a previous main
// action comes before the general row of its question.
struct QuestionNames {
    int question;
    int after;  // the previous turn's main action, 0 any
    const char* names[10];
};
const QuestionNames kQuestionNames[] = {
    {1, 0, {"dt_year", "dt_month", "dt_week", "dt_weekend", "dt_week_day", "dt_day", "dt_lunar", "dt_solar",
            "dt_holiday", "dt_repeat"}},
    {2, 0, {"tm_hour", "tm_minute", "tm_second", "tm_others", "tm_allday"}},
    {3, 0, {"lc_wcity", "lc_city", "lc_country"}},
    {4, 0, {"lc_country"}},
    {5, 1071, {"vc_location"}},
    {5, 0, {"lc_do", "lc_city", "lc_gu", "lc_dong", "lc_poi"}},
    {6, 0, {"vc_contact"}},
    {8, 1021, {"vc_number"}},
    {8, 0, {"vc_number", "vc_shortcut"}},
    {9, 0, {"vc_contents"}},
    {10, 0, {"vc_apps"}},
    {13, 0, {"vc_email"}},
    {14, 0, {"vc_subject"}},
};

}  // namespace

const char search_yesno_no_expression[] =
    "\\b(no|cancelar|olvidate|para|paraunmomento|parar|pare|negativo|nah|espera|esperar|espere|esperaunmomento|"
    "lodudo|incorrecto|noescorrecto|espera|salir|cerrar)\\b";
const char search_yesno_yes_expression[] =
    "\\b(sí|si|ok|oka|okey|oki|enviar|mandar|guardar|almacenar|archivar|confirmar|registrar|agregar|añadir|"
    "adicionar|transferir|responder|contestar|llamar|ir|realizar|hacer|activar|iniciar|conectar|configurar|ajustar|"
    "eliminar|borrar|mover|gracias|afirmativo|confirmado|correcto|porsupuesto|claro|esoes|estodo|hacer|exactamente|"
    "absolutamente|definitivamente|correcto|verdad|sip|porfavor|actualizar)\\b";

int Make_Question_List(const int32_t* questions, int count) {
    if (!new_nlu_info) return 0;
    new_nlu_info->question_ne_count = 0;
    const int n = questions ? Bounded(count, DM_QUESTION_MAX) : 0;
    const int previous = PreviousMainAction();
    for (int q = 0; q < n; ++q) {
        for (const QuestionNames& row : kQuestionNames) {
            if (row.question != questions[q] || (row.after && row.after != previous)) continue;
            for (const char* name : row.names) {
                if (name) AddQuestionName(name);
            }
            break;  // the first fitting row: one for the previous action, else the general one
        }
    }
    return new_nlu_info->question_ne_count;
}

int NLU_Set_QuestionList(const int32_t* questions, int count) {
    Make_Question_List(questions, count);
    return 0;
}

int Get_New_Entity(NluSentence* sentence, const char* ne_name) {
    if (sentence && new_nlu_info) NewEntity(sentence, ne_name, true);
    return 1;
}

int Get_New_Entity_Country(NluSentence* sentence, const char* ne_name) {
    if (sentence && new_nlu_info) NewEntity(sentence, ne_name, false);
    return 1;
}

int Make_Select_List(const NeItem* list, int count) {
    if (!new_nlu_info) return 0;
    NluInfo& info = *new_nlu_info;
    info.select_count = list ? Bounded(count, DM_SELECT_MAX) : 0;
    for (int i = 0; i < info.select_count; ++i) {
        info.select_list[i] = {};
        xstrncpy(info.select_list[i].name, list[i].name, sizeof(info.select_list[i].name));
        xstrncpy(info.select_list[i].text, list[i].text, sizeof(info.select_list[i].text));
    }
    return info.select_count;
}

int NLU_Set_SelectList(const NeItem* list, int count) {
    Make_Select_List(list, count);
    return 0;
}

int Expand_Select_List(SelectEntries* entries, const NeItem* list, int count) {
    if (!entries) return 0;
    entries->count = 0;
    count = list ? Bounded(count, DM_SELECT_MAX) : 0;
    for (int i = 0; i < count; ++i) {
        auto add = [&](const char* text) {
            if (entries->count >= DM_SELECT_MAX) return;
            SelectEntry& e = entries->entry[entries->count++];
            xstrncpy(e.name, list[i].name, sizeof(e.name));
            xstrncpy(e.text, text, sizeof(e.text));
            e.item = static_cast<uint8_t>(i);
        };
        const char* forms[] = {Get_Foreign_Representative(list[i].text), Get_Local_Representative(list[i].text),
                               Get_Annot_Representative(list[i].text)};
        bool found = false;
        for (const char* form : forms) {
            if (!form) continue;
            add(form);
            found = true;
        }
        if (!found) add(list[i].text);
    }
    return 0;
}

int Search_Select_List(const NluSentence* sentence) {
    if (!sentence || !new_nlu_info) return -1;
    const NluInfo& info = *new_nlu_info;
    SelectEntries entries;
    Expand_Select_List(&entries, info.select_list, info.select_count);
    const std::string u = Folded(sentence->nospace_text);
    int result = -1;
    for (int i = 0; i < entries.count && result < 0; ++i) {
        if (Folded(entries.entry[i].text) == u) result = entries.entry[i].item;
    }
    for (int i = 0; i < entries.count && result < 0; ++i) {
        const std::string e = Folded(entries.entry[i].text);
        const bool found = e.size() >= u.size() ? e.find(u) != std::string::npos : u.find(e) != std::string::npos;
        if (found) result = entries.entry[i].item;
    }
    ENTITY_CAND_LIST ordinals = {};
    if (FindOrdinals(sentence->norm_text, &ordinals) > 0) {
        const char* out = ordinals.cand[0].txt_out;
        // "-" counts from the last item ("the last one" is -1, 뒤에서 두번째 -2).
        const bool from_last = out[0] == '-';
        const int n = atoi(out[0] == '+' || out[0] == '-' ? out + 1 : out);
        if (n >= 1 && n <= info.select_count) result = from_last ? info.select_count - n : n - 1;
    }
    if (result >= 0) return result;
    for (int i = 0; i < entries.count; ++i) {
        const int n = Find_Job_Position(entries.entry[i].text);
        if (n <= 3) continue;
        char spaced[NE_TEXT_MAX];
        xstrncpy(spaced, entries.entry[i].text, sizeof(spaced));
        Remove_Space(spaced);
        if (strlen(spaced) >= static_cast<size_t>(n) && u.size() >= static_cast<size_t>(n) &&
            strncmp(spaced, u.c_str(), n) == 0)
            return entries.entry[i].item;
    }
    return -1;
}

int Lower_Ascii_Text(char* text) {
    if (!text || !text[0]) return 1;
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (*p >= 0x80) {
            if (!p[1]) break;
            ++p;
        } else if (*p >= 'A' && *p <= 'Z') {
            *p = static_cast<unsigned char>(*p - 'A' + 'a');
        }
    }
    return 0;
}

int Search_YesNo_Words(const NluSentence* sentence, const YesNoWords& words) {
    if (!sentence) return -1;
    const std::string s(sentence->nospace_text, strnlen(sentence->nospace_text, DM_TEXT_SIZE));
    for (const char* const* w = words.yes; *w; ++w)
        if (s == *w) return 1;
    for (const char* const* w = words.no; *w; ++w)
        if (s == *w) return 0;
    const std::string n(sentence->norm_text, strnlen(sentence->norm_text, DM_TEXT_SIZE));
    if (Matches(words.no_expression, n.c_str())) return 0;
    return Matches(words.yes_expression, n.c_str()) ? 1 : -1;
}

int Search_YesNo_ES(const NluSentence* sentence) {
    static const char* const kYes[] = {"sí", "si", "c", "ok", "okey", "oka", "enviar", "mandar", "afirmativo",
                                       "confirmado", "aha", "ahap", "aja", "porsupuesto", "claro", "obvio",
                                       "porquéno", "porqueno", "absolutamente", "definitivamente", "correcto",
                                       "esverdad", "verdad", "deverdad", "sip", "porfavor", "actualizar", "llamar",
                                       nullptr};
    static const char* const kNo[] = {"no", "noo", "nop", "cancelar", "negativo", "nah", "nono", "espera",
                                      "para", "nolohaga", "porfavorno", "noporfavor", nullptr};
    return Search_YesNo_Words(sentence, {kYes, kNo, search_yesno_no_expression, search_yesno_yes_expression});
}
