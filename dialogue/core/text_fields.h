// Copies into the fixed text fields of the dialogue records: cut to the field and
// always ended, whatever the source holds.
#ifndef DIALOGUE_CORE_TEXT_FIELDS_H
#define DIALOGUE_CORE_TEXT_FIELDS_H

#include <cstring>
#include <string>

template <size_t N>
void CopyText(char (&to)[N], const char* from) {
    const size_t length = from != nullptr ? strnlen(from, N - 1) : 0;
    std::memcpy(to, from != nullptr ? from : "", length);
    to[length] = '\0';
}

template <size_t N>
void CopyText(char (&to)[N], const std::string& from) {
    const size_t length = from.size() < N - 1 ? from.size() : N - 1;
    std::memcpy(to, from.data(), length);
    to[length] = '\0';
}

#endif
