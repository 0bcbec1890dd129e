// Builds configurations through the reader's element callbacks, as a parsed document would.
#pragma once

#include <mvtp/config.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using Attrs = std::vector<std::pair<std::string, std::string>>;

inline void StartElement(MVTP_config *c, const std::string &name, const Attrs &attrs) {
    std::vector<const char *> v;
    for (auto &a : attrs) {
        v.push_back(a.first.c_str());
        v.push_back(a.second.c_str());
    }
    // The reader's attribute lists end in a null pointer, so an empty Attrs still passes one
    // entry. The other pointers borrow from attrs and hold only while it lives.
    v.push_back(nullptr);
    MVTP_config_start_element(c, name.c_str(), v.data());
}

// For an element without children; one with children needs StartElement and its own end call
// around them.
inline void Element(MVTP_config *c, const std::string &name, const Attrs &attrs) {
    StartElement(c, name, attrs);
    MVTP_config_end_element(c, name.c_str());
}

// <root><log .../></root> with the given log attributes.
inline MVTP_config *LogConfig(const std::string &root, const Attrs &log) {
    // The caller owns the result, or passes it to MVTP_configsettings_new, after which the tests
    // delete only the settings.
    MVTP_config *c = MVTP_config_new(root.c_str(), static_cast<int>(root.size()));
    StartElement(c, root, {});
    Element(c, "log", log);
    MVTP_config_end_element(c, root.c_str());
    return c;
}
