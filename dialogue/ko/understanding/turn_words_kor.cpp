// The Korean words the dialogue manager tests an utterance against: cancel phrases
// (whole utterance), yes and no answers (space-free normalised text) and the call and
// message words that switch the dialogue mode.
#include <dialogue/ko_understanding.h>

#include <cstring>

namespace {

const char* const kCancelPhrases[] = {
    "그만해", "그만해라", "그만하자", "그만둬", "취소", "하지마", "하기싫어", "하기싫다", "취소해", "취소해라",
    "취소해줘", "취소하자", "그만 해", "그만 해라", "그만 하자", "그만 둬", "하지 마", "하기 싫어", "하기 싫다",
    "취소 해", "취소 해라", "취소 해줘", "취소 해 줘", "취소 하자", "관둬", "관두자", "cancel", "캔슬", nullptr};

const char* const kExactYes[] = {"예", "옙", "네", "에", "애", "얘", "해", "그래", "어", "엇", "업", "엉", "예스",
                                 "yes", "ok", "okay", "send", "웅", "잉", "업데이트", "업뎃", "응", nullptr};
const char* const kExactNo[] = {"아니오", "아니요", "아뇨", "아니", "취소", "no", "cancel", "nope", "노", nullptr};
const char* const kContainedNo[] = {"아니", "아냐", "아닐", "안된", "안되", "안해", "싫어", "싫다", "취소", "거절",
                                    "꺼져", "그만", "받지마", "안보내", "지마", "하지마", nullptr};
const char* const kContainedYes[] = {"그래", "그려", "그럼", "알았", "알겠", "오케이", "예스", "yes", "ok", "okay",
                                     "send", "저장", "확인", "등록", "추가", "전송", "답장", "받아", "통화", "전화",
                                     "보내", "학인", "전달", "실행", "동작", "연결", "이동", "설정", "확정", "삭제",
                                     "좋아", "좋다", "해라", "하라", "해봐", "당연", "업데이트", "업뎃", "그렇", nullptr};

const char* const kCallWords[] = {"전화", "통화", "연결", "메시지", "문자", "연락처", nullptr};

bool Equals(const char* text, const char* const* words) {
    for (; *words; ++words) {
        if (strcmp(text, *words) == 0) return true;
    }
    return false;
}

bool Contains(const char* text, const char* const* words) {
    for (; *words; ++words) {
        if (strstr(text, *words)) return true;
    }
    return false;
}

}  // namespace

int Check_Cancel_Text_KOR(const char* text) { return text && Equals(text, kCancelPhrases) ? 1 : 0; }

int Search_YesNo_KOR(const NluSentence* sentence) {
    if (!sentence) return -1;
    const char* text = sentence->nospace_text;
    // Contained no words come first: a refusal often carries a yes word ("아니 좋아").
    if (Equals(text, kExactYes)) return 1;
    if (Equals(text, kExactNo)) return 0;
    if (Contains(text, kContainedNo)) return 0;
    if (Contains(text, kContainedYes)) return 1;
    return -1;
}

int IsExist_Call_Dial_Word_KOR(const char* text) { return text && Contains(text, kCallWords) ? 1 : 0; }
