// Texts from the application and from resource databases go through the dialogue
// engine's code-page conversions: whatever the bytes, each conversion stays within the
// output size it documents, and CP949 -> UTF-8 -> CP949 gives back a prefix of the input.
#include <dialogue/codepage.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The conversions read NUL-terminated text: stop at the first NUL as a caller would.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const size_t n = text.size();

    // Exactly sized heap buffers, so any write past the documented size is caught.
    std::vector<char> cp949(n + 1);
    utf8_to_cp949(text.c_str(), cp949.data());

    std::vector<char> utf8(n * 3 / 2 + 1);
    cp949_to_utf8(text.c_str(), utf8.data());
    std::vector<char> again(std::strlen(utf8.data()) + 1);
    utf8_to_cp949(utf8.data(), again.data());
    if (text.compare(0, std::strlen(again.data()), again.data()) != 0) abort();

    std::vector<char> latin(n * 2 + 1);
    cp1252_to_utf8(text.c_str(), latin.data());
    return 0;
}
