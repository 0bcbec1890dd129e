// What every codec body shares: the instance record, the handle table that turns records
// into the engine's instance numbers, the entry table GetHandle hands out, and the answers
// given for an unknown instance. Each body is its own library, so each has its own table.
#pragma once

#include <platform/handle_table.h>
#include <zupcalbody/zupCALBodyTable.h>

#include <cstdint>
#include <cstdlib>

namespace zupcalbody {

template <class Decoder>
struct CodecBodyHandle {
    uint32_t width;            // picture width reported by Init
    uint32_t height;
    uint32_t pitch;            // bytes between luma rows; chroma rows are half of it
    uint32_t timeStamp;        // time stamp GetOutput reports
    uint8_t* pendingY;         // picture GetOutput hands out next (bodies with reordering)
    uint8_t* pendingU;
    uint8_t* pendingV;
    Decoder* decoder;
};

template <class Handle>
platform::TypedHandleTable<Handle>& Instances() {
    static platform::TypedHandleTable<Handle> table;
    return table;
}

// Instance numbers are positive handle-table numbers; anything else names no instance.
inline bool IsInstanceNumber(uint32_t instance) { return instance != 0 && instance <= INT32_MAX; }

template <class Handle>
Handle* Lookup(uint32_t instance) {
    return IsInstanceNumber(instance) ? Instances<Handle>().Get(static_cast<int32_t>(instance)) : nullptr;
}

template <class Handle>
Handle* Remove(uint32_t instance) {
    return IsInstanceNumber(instance) ? Instances<Handle>().Remove(static_cast<int32_t>(instance)) : nullptr;
}

// Registers a fully set-up record and reports its geometry; 0 when the table is full.
template <class Handle>
bool Register(Handle* handle, int32_t* width, int32_t* height, int32_t* pitch, uint32_t* instance) {
    const int32_t id = Instances<Handle>().Add(handle);
    if (id <= 0) return false;
    if (width != nullptr) *width = static_cast<int32_t>(handle->width);
    if (height != nullptr) *height = static_cast<int32_t>(handle->height);
    if (pitch != nullptr) *pitch = static_cast<int32_t>(handle->pitch);
    if (instance != nullptr) *instance = static_cast<uint32_t>(id);
    return true;
}

inline void SetFailed(uint32_t* result) {
    if (result != nullptr) *result |= ZUPCAL_DEC_FAILED | ZUPCAL_DEC_CONSUMED;
}

inline void SetDone(uint32_t* result, uint32_t bits) {
    if (result != nullptr) *result = (*result & ~uint32_t{ZUPCAL_DEC_FAILED}) | bits;
}

// GetOutput's answer when there is no picture to hand out.
inline void NoOutput(uint8_t** y, uint8_t** u, uint8_t** v, uint32_t* time_stamp) {
    if (y != nullptr) *y = nullptr;
    if (u != nullptr) *u = nullptr;
    if (v != nullptr) *v = nullptr;
    if (time_stamp != nullptr) *time_stamp = 0;
}

// A malloc'ed copy of the body's entries (null when malloc fails), freed by CloseHandle.
inline zupCALBodyTable* NewEntryTable(const zupCALBodyTable& entries) {
    auto* table = static_cast<zupCALBodyTable*>(std::malloc(sizeof(zupCALBodyTable)));
    if (table != nullptr) *table = entries;
    return table;
}

}  // namespace zupcalbody
