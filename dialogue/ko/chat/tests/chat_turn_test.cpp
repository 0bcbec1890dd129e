#include "chat_fixture.h"

#include <cstdio>

TEST_F(ChatFixture, Probe) {
    for (const char* s : {"나는 학교에 가요", "오늘 날씨가 좋아요", "친구와 밥을 먹었어요", "너는 누구야", "사과 사과 먹어요", "노래를 불러요", "이야기 해 줘", "있어요", "하늘이 맑다", "집에 가고 싶어"}) {
        printf("%s => %s\n", ToUtf8(s).c_str(), ToUtf8(Tagged(s)).c_str());
    }
}
