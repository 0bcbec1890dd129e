// Parameter stores and their printing (see audio_effect_param.h): filled from the
// default tables by the factory, read by every filter, printed by kestrindale_print.
#include "audio_effect_param.h"

#include <android/log.h>

namespace kxutil {

namespace {
constexpr const char* kTag = "libkx";
}

// Copies rows up to the one with id kEndOfTable, so a table lacking that row would be read past
// its end. Putting the same table twice lists, and prints, its rows twice.
void AudioEffectParam::put_params(const AEParams* table) {
    if (table == nullptr) return;
    for (const AEParams* row = table; row->id != kEndOfTable; ++row) rows_.push_back(*row);
}

// The row's default picks the format, while the printed value comes from the map. An id not in the
// map prints as a default-constructed KxParams, not as the row's default.
void AudioEffectParam::print_param(const AEParams& row) const {
    auto it = values_.find(row.id);
    const KxParams current = it != values_.end() ? it->second : KxParams();
    const char* group = row.group.c_str();
    const char* name = row.name.c_str();
    switch (row.value.Type()) {
        case KxParams::kInt:
            __android_log_print(ANDROID_LOG_VERBOSE, kTag, "%s : %s = %d", group, name,
                                current.Int());
            break;
        case KxParams::kText:
            __android_log_print(ANDROID_LOG_VERBOSE, kTag, "%s : %s = %s", group, name,
                                current.Str().c_str());
            break;
        default:
            __android_log_print(ANDROID_LOG_VERBOSE, kTag, "%s : %s = %.3f", group, name,
                                static_cast<double>(current.Float()));
            break;
    }
}

void AudioEffectParam::print() const {
    for (const AEParams& row : rows_) print_param(row);
}

void AudioEffectParam::print_params(const AEParams* table) const {
    __android_log_print(ANDROID_LOG_VERBOSE, kTag, " ");
    if (table != nullptr)
        for (const AEParams* row = table; row->id != kEndOfTable; ++row) print_param(*row);
    __android_log_print(ANDROID_LOG_VERBOSE, kTag, " ");
}

void DefaultParam::set_params(const std::string& /*path*/) {
    // Replays the rows in order, so the last row of an id wins, and a value written earlier
    // through Set is overwritten if its id has a row.
    for (const AEParams& row : rows_) set_param(row);
}

// Changes the map only: the rows are not added to rows_, so print() does not list them.
void DefaultParam::set_params(const AEParams* table) {
    if (table == nullptr) return;
    for (const AEParams* row = table; row->id != kEndOfTable; ++row) set_param(*row);
}

void DefaultParam::set_param(const AEParams& row) {
    // Keeps a terminator row handed in directly from becoming a value.
    if (row.id == kEndOfTable) return;
    values_[row.id] = row.value;
}

}  // namespace kxutil
