// Reply texts shaped for the dialogue application: a random apology, addressed to the
// user by name about half the time; the user's name with its honorific in place of
// "당신"; and six lottery numbers in place of their placeholder.
#include <dialogue/chat_engine.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace {

// Three functions write into text buffers that the caller owns: one overwrites its buffer with an
// apology, the other two swap a marker in the text for a value. Those two share a helper that
// builds the new text on the heap and copies it back, and they return -1 when it gets none. The
// apology and the lottery draw both seed the shared lrand48 generator from the clock first.
const char* const kFailMessages[] = {
    "답변 할 수 없습니다.", "답변하기 힘든 질문입니다.", "어려운 질문입니다.",
    "말씀을 이해하지 못하겠습니다.", "이해하기 어렵습니다.", "",
};

constexpr const char* kHonorific = "님";
constexpr const char* kAddress = ", ";
constexpr const char* kYou = "당신";
constexpr const char* kNoName = "#*#";
constexpr const char* kLottoPlaceholder = "{{LOTTONUMBER}}";
constexpr size_t kApologyNameMax = 251;
constexpr size_t kReplacedNameMax = 253;

bool EndsWithHonorific(const std::string& name) {
    const size_t n = std::strlen(kHonorific);
    // The size test comes first because name.size() - n would wrap around for a shorter name.
    return name.size() >= n && name.compare(name.size() - n, n, kHonorific) == 0;
}

// Replaces every pattern in text with the replacement, in place.
int ReplaceInPlace(char* text, const char* pattern, const char* replacement) {
    // No size is passed along, so the buffer behind text must have room for the longer result.
    char* replaced = ReplaceStr(text, pattern, replacement);
    if (replaced == nullptr) return -1;
    std::memcpy(text, replaced, std::strlen(replaced) + 1);
    std::free(replaced);
    return 0;
}

}  // namespace

int gen_rand_fail_msg_KOR(char* out, const char* name) {
    if (out == nullptr) return 0;
    srand48(long(std::time(nullptr)));
    const long coin = lrand48() % 2;
    std::string prefix;
    // Both "민수" and "민수님" become "민수님, "; in every other case the prefix stays empty.
    if (name != nullptr && name[0] != '\0' && std::strstr(name, kNoName) == nullptr && coin == 0 &&
        std::strlen(name) <= kApologyNameMax) {
        prefix = name;
        if (!EndsWithHonorific(prefix)) prefix += kHonorific;
        prefix += kAddress;
    }
    // The empty last entry ends the list: count comes to 5, so the draw gives 0 to 4.
    int count = 0;
    while (kFailMessages[count][0] != '\0') ++count;
    const std::string text = prefix + kFailMessages[lrand48() % count];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

int replUserName_KOR(char* text, const char* name) {
    if (text == nullptr || name == nullptr || name[0] == '\0') return 0;
    if (std::strlen(name) > kReplacedNameMax) return -1;
    std::string replacement = name;
    if (!EndsWithHonorific(replacement)) replacement += kHonorific;
    return ReplaceInPlace(text, kYou, replacement.c_str());
}

int recommendLOTTO_KOR(char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    int numbers[45];
    for (int i = 0; i < 45; ++i) numbers[i] = i + 1;
    srand48(long(std::time(nullptr)));
    // Swapping keeps the array a permutation of 1 to 45, so the first six numbers differ whatever
    // is drawn.
    for (int k = 0; k < 45; ++k) {
        const long i = lrand48() % 45, j = lrand48() % 45;
        if (i != j) std::swap(numbers[i], numbers[j]);
    }
    char drawn[64];
    std::snprintf(drawn, sizeof drawn, "%d, %d, %d, %d, %d, %d", numbers[0], numbers[1], numbers[2], numbers[3],
                  numbers[4], numbers[5]);
    return ReplaceInPlace(text, kLottoPlaceholder, drawn);
}
