// CKrvPtrArray: the growable array of untyped pointers that holds every collection of the
// content engine (clips, effects, texts, bundle entries, sticker parts). It never owns
// what its slots point to; the owner deletes each element and then calls RemoveAll.
#pragma once

class CKrvPtrArray {
public:
    CKrvPtrArray();
    ~CKrvPtrArray();
    CKrvPtrArray(const CKrvPtrArray&) = delete;
    CKrvPtrArray& operator=(const CKrvPtrArray&) = delete;

    int GetSize() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize == 0; }

    // Indexes are the caller's to keep inside 0 … GetSize() - 1.
    void* GetAt(int index) const { return m_pData[index]; }
    void SetAt(int index, void* element) { m_pData[index] = element; }
    void*& ElementAt(int index) { return m_pData[index]; }
    void* operator[](int index) const { return GetAt(index); }
    void*& operator[](int index) { return ElementAt(index); }

    // A growBy below 0 keeps the stored grow step; 0 means automatic (size / 8, between
    // 4 and 1024). When memory runs out the array is left as it was.
    void SetSize(int newSize, int growBy = -1);
    void InsertAt(int index, void* element, int count = 1);
    void InsertAt(int startIndex, CKrvPtrArray* other);
    void SetAtGrow(int index, void* element);
    // Index of the new slot, or -1 when the array could not grow.
    int Add(void* element);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { SetSize(0, -1); }

    int GetCapacity() const { return m_nMaxSize; }

private:
    void** m_pData;  // slot block, null exactly when m_nMaxSize is 0
    int m_nSize;     // slots in use, 0 … m_nMaxSize
    int m_nMaxSize;  // slots allocated
    int m_nGrowBy;   // slots added per growth; 0 = automatic
};
