// Parameter stores of the audio-zoom filters: a map from parameter id to value, filled
// from rows of the built-in default tables (default_tables.h). The factory builds one
// store per filter; filters read their settings from it and the engine writes id 47.
#ifndef AUDIOFX_ZOOMAUDIO_AUDIO_EFFECT_PARAM_H
#define AUDIOFX_ZOOMAUDIO_AUDIO_EFFECT_PARAM_H

#include "kx_params.h"

#include <map>
#include <string>
#include <vector>

namespace kxutil {

class AudioEffectParam {
public:
    // One row of a default table; a row with id kEndOfTable ends the table.
    struct AEParams {
        std::string group;  // e.g. "common", "zoom"
        std::string name;   // e.g. "time_smooth"
        int id;             // parameter id
        KxParams value;     // default value; its kind decides how the row prints
    };
    static constexpr int kEndOfTable = 1000;

    AudioEffectParam() = default;
    explicit AudioEffectParam(const AEParams* table) { put_params(table); }
    virtual ~AudioEffectParam() = default;

    // Fills the map from the rows. The path names a configuration that is never read.
    virtual void set_params(const std::string& path) = 0;

    // Appends the table's rows (terminator excluded) to the row list; the map is untouched.
    void put_params(const AEParams* table);

    // out receives the matching view of the id's value; an absent id leaves out as it was,
    // so callers preset out to their default.
    template <typename T>
    void Get(int id, T& out) const {
        auto it = values_.find(id);
        if (it != values_.end()) it->second.Get(out);
    }
    // The map entry for id becomes value.
    void Set(int id, const KxParams& value) { values_[id] = value; }
    bool Has(int id) const { return values_.count(id) != 0; }

    // One verbose line under "libkx" per row, in row order, with the current value.
    void print() const;
    void print_param(const AEParams& row) const;
    void print_params(const AEParams* table) const;

    const std::vector<AEParams>& rows() const { return rows_; }

protected:
    std::map<int, KxParams> values_;  // id -> current value
    std::vector<AEParams> rows_;      // rows in insertion order
};

// The store used everywhere: its values are the rows' defaults, later rows winning.
class DefaultParam : public AudioEffectParam {
public:
    DefaultParam() = default;
    explicit DefaultParam(const AEParams* table) : AudioEffectParam(table) {}

    void set_params(const std::string& path) override;  // every row of the list
    void set_params(const AEParams* table);             // every row of table
    void set_param(const AEParams& row);
};

}  // namespace kxutil

#endif
