// The built-in record types of the container store: eleven schema families whose field
// lists (cntr_builtin_types.inc) are turned into field descriptors and registered when
// a session's store opens. In-memory records lay their fields out in order as a C
// struct would (inline fields in place, variable fields as pointers), so a struct with
// the same members in the same order matches a type's record.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../api/zqv_session.h"
#include "cntr_internal.h"

namespace {

struct BuiltinType {
    const char* family;
    const char* name;
    const char* fields;
};

const BuiltinType kBuiltinTypes[] = {
#include "cntr_builtin_types.inc"
};

struct ParsedField {
    Cntr_Field field;    // field.nested is set from `nested` when the type is made
    std::string nested;  // nested type name (kinds 11 and 12)
    uint32_t size;       // bytes in the record
    uint32_t align;
};

struct Layout {
    std::vector<ParsedField> fields;
    uint32_t size = 0;
    uint32_t align = 1;
    bool known = false;
};

const BuiltinType* FindBuiltin(const std::string& name) {
    for (const BuiltinType& t : kBuiltinTypes)
        if (name == t.name) return &t;
    return nullptr;
}

Layout LayoutOf(const BuiltinType& type);

// The record size and alignment of a nested type; an unknown name gives size 0, and
// the type's operations then fail with "not found" when they reach it.
void NestedLayout(const std::string& name, uint32_t* size, uint32_t* align) {
    const BuiltinType* t = FindBuiltin(name);
    if (t == nullptr) {
        *size = 0;
        *align = 1;
        return;
    }
    Layout l = LayoutOf(*t);
    *size = l.size;
    *align = l.align;
}

uint32_t ScalarSize(const std::string& word, Cntr_Kind* fixedKind) {
    static const struct { const char* word; Cntr_Kind kind; uint32_t size; } kScalars[] = {
        {"byte", CK_BYTES, 1}, {"int16", CK_INT16, 2}, {"int32", CK_INT32, 4},
        {"float", CK_FLOAT, 4}, {"double", CK_DOUBLE, 8},
    };
    for (const auto& s : kScalars)
        if (word == s.word) {
            *fixedKind = s.kind;
            return s.size;
        }
    DBPanic("unknown field kind %s in a built-in type", word.c_str());
}

// One field entry such as int16x6, int32[f7], "usearch/node5"[f0], nd(f0, f2).
ParsedField ParseSpec(const std::string& spec, const std::vector<ParsedField>& before) {
    ParsedField p{};
    Cntr_Field& f = p.field;
    if (spec.rfind("nd(f", 0) == 0) {
        int d = 0, x = 0;
        sscanf(spec.c_str(), "nd(f%d, f%d)", &d, &x);
        f.kind = CK_NDARRAY;
        f.word2 = d;
        f.word3 = x;
        const Cntr_Field& data = before[static_cast<size_t>(x)].field;
        static const uint32_t kElem[] = {1, 1, 2, 2, 4, 4, 4, 4, 8, 8};
        f.word4 = kElem[data.kind];
        p.size = p.align = sizeof(void*);
        return p;
    }
    std::string base = spec, suffix;
    size_t cut = spec.find_first_of("x[", spec[0] == '"' ? spec.find('"', 1) + 1 : 0);
    if (cut != std::string::npos) {
        base = spec.substr(0, cut);
        suffix = spec.substr(cut);
    }
    bool isArray = !suffix.empty() && suffix[0] == '[';
    int number = suffix.empty() ? 1 : atoi(suffix.c_str() + (isArray ? 2 : 1));
    if (base[0] == '"') {
        std::string nested = base.substr(1, base.size() - 2);
        uint32_t nsize = 0, nalign = 1;
        NestedLayout(nested, &nsize, &nalign);
        p.nested = nested;
        f.word4 = nsize;
        if (isArray) {
            f.kind = CK_RECORD_ARRAY;
            f.word3 = number;
            p.size = p.align = sizeof(void*);
        } else {
            f.kind = CK_RECORDS;
            f.word3 = number;
            p.size = nsize * static_cast<uint32_t>(number);
            p.align = nalign;
        }
        return p;
    }
    Cntr_Kind fixed = CK_BYTES;
    uint32_t elem = ScalarSize(base, &fixed);
    if (isArray) {
        f.kind = static_cast<Cntr_Kind>(fixed + 1);
        f.word2 = number;
        p.size = p.align = sizeof(void*);
    } else {
        f.kind = fixed;
        f.word2 = number;
        p.size = elem * static_cast<uint32_t>(number);
        p.align = elem;
    }
    return p;
}

Layout LayoutOf(const BuiltinType& type) {
    Layout l;
    std::string list = type.fields;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find("; ", at);
        std::string entry = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? list.size() : end + 2;
        int first = 0, last = 0;
        size_t space = entry.find(' ');
        if (sscanf(entry.c_str(), "%d-%d", &first, &last) != 2) last = first;
        std::string spec = entry.substr(space + 1);
        for (int n = first; n <= last; ++n) {
            ParsedField p = ParseSpec(spec, l.fields);
            l.size = (l.size + p.align - 1) / p.align * p.align;
            p.field.offset = l.size;
            l.size += p.size;
            if (p.align > l.align) l.align = p.align;
            l.fields.push_back(p);
        }
    }
    l.size = (l.size + l.align - 1) / l.align * l.align;
    l.known = true;
    return l;
}

// Copies a layout into a type record on the library's allocator.
zqvTypeSchema* MakeType(const BuiltinType& t, const Layout& l) {
    auto* type = static_cast<zqvTypeSchema*>(DBCalloc(sizeof(zqvTypeSchema)));
    size_t nameBytes = strlen(t.name) + 1;
    type->name = static_cast<char*>(DBMalloc(nameBytes));
    memcpy(type->name, t.name, nameBytes);
    type->recordSize = l.size;
    type->numFields = static_cast<uint32_t>(l.fields.size());
    if (type->numFields != 0)
        type->fields = static_cast<Cntr_Field*>(DBCalloc(sizeof(Cntr_Field) * type->numFields));
    for (uint32_t i = 0; i < type->numFields; ++i) {
        type->fields[i] = l.fields[i].field;
        const std::string& nested = l.fields[i].nested;
        if (!nested.empty()) {
            char* copy = static_cast<char*>(DBMalloc(nested.size() + 1));
            memcpy(copy, nested.c_str(), nested.size() + 1);
            type->fields[i].nested = copy;
        }
    }
    return type;
}

}  // namespace

int Cntr_RegisterBuiltinTypes(zqvSession* s) {
    for (const BuiltinType& t : kBuiltinTypes) {
        Layout l = LayoutOf(t);
        zqvTypeSchema* type = MakeType(t, l);
        if (Cntr_RegisterType(s, type, t.family) != 0) return 1;
    }
    return 0;
}
