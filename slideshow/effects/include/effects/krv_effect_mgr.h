// CKrvEffectMgr: the registry of the 126 drawing effects of one content. It creates one
// object of every effect class in the registry order and finds an effect by the key a
// content stores (display name first, then id). Every content object owns its own.
#pragma once

#include <effects/krv_effect_prototype.h>
#include <krv/krv_ptr_array.h>

enum {
    KRV_EFFECT_SCREEN = 2,      // screen effect list
    KRV_EFFECT_TRANSITION = 3,  // transition list
};

class CKrvEffectMgr {
public:
    CKrvEffectMgr();  // builds both lists (LoadEffects)
    virtual ~CKrvEffectMgr();
    CKrvEffectMgr(const CKrvEffectMgr&) = delete;
    CKrvEffectMgr& operator=(const CKrvEffectMgr&) = delete;

    int LoadEffects();  // 0
    int FreeEffects();  // 0; both lists empty afterwards

    int GetEffectCount(int type) const;  // list size for 2 and 3, else 0
    // Null for a type other than 2 and 3 or an index outside the list.
    CKrvEffectProtoType* GetEffect(int type, int index) const;
    const char* GetEffectName(int type, int index) const;
    // Null for a null or empty key, or one that names no effect of the type.
    CKrvEffectProtoType* GetEffect(int type, const char* key) const;
    static CKrvEffectProtoType* FindEffect(const CKrvPtrArray* list, const char* key);

private:
    const CKrvPtrArray* List(int type) const;

    CKrvPtrArray m_ScreenList;      // owned CKrvEffectProtoType, registry order
    CKrvPtrArray m_TransitionList;  // owned CKrvEffectProtoType, registry order
};
