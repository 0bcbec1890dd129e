// The content engine's pointer array (see krv_ptr_array.h); its growth rule keeps the
// number of reallocations small when contents append many clips or effects.
#include <krv/krv_ptr_array.h>

#include <cstdlib>
#include <cstring>

// Keeps a growable block of untyped pointers, where m_nSize slots are in use out of m_nMaxSize
// allocated. Every change of length upwards goes through SetSize, which reports nothing: when
// memory runs out it leaves the array as it was, so the callers compare m_nSize afterwards. The
// destructor frees the block but not what the elements point to.
CKrvPtrArray::CKrvPtrArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}

CKrvPtrArray::~CKrvPtrArray() {
    std::free(m_pData);
}

void CKrvPtrArray::SetSize(int newSize, int growBy) {
    if (growBy >= 0) m_nGrowBy = growBy;
    if (newSize < 0) return;
    if (newSize == 0) {
        std::free(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
        return;
    }
    if (m_pData == nullptr) {
        auto* block = static_cast<void**>(std::calloc(static_cast<size_t>(newSize), sizeof(void*)));
        if (block == nullptr) return;
        m_pData = block;
        m_nSize = m_nMaxSize = newSize;
        return;
    }
    if (newSize <= m_nMaxSize) {
        for (int i = m_nSize; i < newSize; ++i) m_pData[i] = nullptr;
        m_nSize = newSize;
        return;
    }
    int step = m_nGrowBy;
    // Without a set step the array grows by an eighth, held between 4 and 1024: at size and
    // capacity 100, asking for 101 gives step 12 and room for 112.
    if (step == 0) {
        step = m_nSize / 8;
        if (m_nSize <= 31) step = 4;
        if (m_nSize >= 8200) step = 1024;
    }
    long long capacity = static_cast<long long>(m_nMaxSize) + step;
    if (capacity < newSize) capacity = newSize;
    // The sum is 64-bit so it cannot wrap; past the int range the slack is dropped and only
    // newSize slots are requested.
    if (capacity > 0x7FFFFFFF) capacity = newSize;
    auto* block = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (block == nullptr) return;
    std::memcpy(block, m_pData, static_cast<size_t>(m_nSize) * sizeof(void*));
    for (int i = m_nSize; i < newSize; ++i) block[i] = nullptr;
    std::free(m_pData);
    m_pData = block;
    m_nSize = newSize;
    m_nMaxSize = static_cast<int>(capacity);
}

void CKrvPtrArray::InsertAt(int index, void* element, int count) {
    if (index < 0 || count <= 0) return;
    // Inserting past the end leaves null slots between: size 3 with index 5 and count 2 gives size
    // 7, slots 3 and 4 null.
    if (index >= m_nSize) {
        SetSize(index + count, -1);
        if (m_nSize != index + count) return;
    } else {
        int oldSize = m_nSize;
        SetSize(m_nSize + count, -1);
        if (m_nSize != oldSize + count) return;
        std::memmove(m_pData + index + count, m_pData + index,
                     static_cast<size_t>(oldSize - index) * sizeof(void*));
        for (int i = index; i < index + count; ++i) m_pData[i] = nullptr;
    }
    for (int i = index; i < index + count; ++i) m_pData[i] = element;
}

// Opens the gap with copies of the other array's first element, then overwrites them one by one.
// An unchanged size means the insertion was refused.
void CKrvPtrArray::InsertAt(int startIndex, CKrvPtrArray* other) {
    if (other == nullptr || other->GetSize() <= 0 || other == this) return;
    int count = other->GetSize();
    int before = m_nSize;
    InsertAt(startIndex, other->GetAt(0), count);
    if (m_nSize == before) return;
    for (int i = 0; i < count; ++i) SetAt(startIndex + i, other->GetAt(i));
}

void CKrvPtrArray::SetAtGrow(int index, void* element) {
    if (index < 0) return;
    if (index >= m_nSize) SetSize(index + 1, -1);
    if (index < m_nSize) m_pData[index] = element;
}

int CKrvPtrArray::Add(void* element) {
    int index = m_nSize;
    SetAtGrow(index, element);
    return index < m_nSize ? index : -1;
}

// A range reaching past the end is refused whole, not trimmed. Capacity stays, so later additions
// reuse it.
void CKrvPtrArray::RemoveAt(int index, int count) {
    if (index < 0 || count <= 0 || index + count > m_nSize) return;
    int after = m_nSize - (index + count);
    if (after > 0)
        std::memmove(m_pData + index, m_pData + index + count,
                     static_cast<size_t>(after) * sizeof(void*));
    m_nSize -= count;
}
