// CKrvEffectProtoType: the base of every drawing effect (transitions and screen effects).
// The frame renderer finds an effect through CKrvEffectMgr and calls Render once per frame;
// Start and Stop keep the frame size, the progress through the span and the last time, so
// a class can tell that its span started again.
#pragma once

class CKrvGrpBitmap;

class CKrvEffectProtoType {
public:
    CKrvEffectProtoType();
    // A class constructor names itself: display name (EUC-KR, < 40 bytes) and id (< 20).
    CKrvEffectProtoType(const char* name, const char* id);
    virtual ~CKrvEffectProtoType();
    CKrvEffectProtoType(const CKrvEffectProtoType&) = delete;
    CKrvEffectProtoType& operator=(const CKrvEffectProtoType&) = delete;

    // Draws the effect at t ms of a span of duration ms; the base draws nothing.
    virtual int Render(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int t, int duration);
    // Size from the picture; progress = t x 100 / duration (a span below 1000 ms counts
    // as 1000), at most 99. 0.
    virtual int Start(CKrvGrpBitmap* picture, int t, int duration);
    virtual int Stop(int t);  // keeps t as the last time; 0

    const char* GetName() const { return m_szName; }
    const char* GetID() const { return m_szID; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetProgress() const { return m_nProgress; }
    int GetLastTime() const { return m_nLastTime; }

protected:
    char m_szName[40];  // display name, EUC-KR, NUL-terminated
    char m_szID[20];    // 10-character effect id, NUL-terminated
    int m_nWidth;       // picture of the current frame (Start)
    int m_nHeight;
    int m_nProgress;    // percent of the span, 0 … 99 (Start)
    int m_nLastTime;    // t of the last Stop, -1 before the first
};
