// The effect manager: one object per registry row, looked up by display name or id.
#include <effects/krv_effect_mgr.h>

#include "effect_classes.h"
#include "effect_registry.h"

#include <cstring>
#include <initializer_list>

namespace {

// The class that draws a row (every row has one).
using Factory = CKrvEffectProtoType* (*)(const char* id, const char* name);

// Adds to the list without emptying it. A row whose factory answers null is skipped, so a list
// index equals its registry row only while every earlier row produced an object.
void Fill(CKrvPtrArray& list, EffectRegistry registry, Factory factory) {
    for (size_t i = 0; i < registry.count; ++i) {
        const EffectRow& row = registry.rows[i];
        CKrvEffectProtoType* effect = factory(row.id, row.name);
        // A negative result from Add means the list did not take the pointer, so nobody else would
        // free the object. Once added, it belongs to the list until Free.
        if (effect != nullptr && list.Add(effect) < 0) delete effect;
    }
}

// The list holds untyped pointers, so each one is cast back to the base class, whose virtual
// destructor reaches the derived class. Emptying the list afterwards makes a second call harmless.
void Free(CKrvPtrArray& list) {
    for (int i = 0; i < list.GetSize(); ++i) delete static_cast<CKrvEffectProtoType*>(list[i]);
    list.RemoveAll();
}

}  // namespace

CKrvEffectProtoType* CreateTransition(const char* id, const char* name) {
    // The first family to answer non-null wins, so the order matters only if two families know the
    // same id.
    for (Factory family : {CreateWipeSlideTransition, CreateDissolveFadeTransition, CreateTileFlipTransition,
                            CreatePatternShapeTransition, CreatePaperRollTransition, CreateRotationZoomTransition})
        if (CKrvEffectProtoType* effect = family(id, name)) return effect;
    return nullptr;
}

CKrvEffectProtoType* CreateScreenEffect(const char* id, const char* name) {
    for (Factory family : {CreateColourToneEffect, CreateZoomRollEffect, CreateFoldFlipEffect,
                            CreateDistortPaintEffect, CreateWeatherEffect, CreateFrameLightEffect,
                            CreateStickerAnimEffect, CreateParticleFilmEffect})
        if (CKrvEffectProtoType* effect = family(id, name)) return effect;
    return nullptr;
}

CKrvEffectMgr::CKrvEffectMgr() { LoadEffects(); }

CKrvEffectMgr::~CKrvEffectMgr() { FreeEffects(); }

// Run FreeEffects before loading again, or both lists would hold a second set of objects. The
// result is 0 even when rows were skipped.
int CKrvEffectMgr::LoadEffects() {
    Fill(m_ScreenList, ScreenRegistry(), CreateScreenEffect);
    Fill(m_TransitionList, TransitionRegistry(), CreateTransition);
    return 0;
}

int CKrvEffectMgr::FreeEffects() {
    Free(m_ScreenList);
    Free(m_TransitionList);
    return 0;
}

const CKrvPtrArray* CKrvEffectMgr::List(int type) const {
    if (type == KRV_EFFECT_SCREEN) return &m_ScreenList;
    if (type == KRV_EFFECT_TRANSITION) return &m_TransitionList;
    return nullptr;
}

int CKrvEffectMgr::GetEffectCount(int type) const {
    const CKrvPtrArray* list = List(type);
    return list == nullptr ? 0 : list->GetSize();
}

CKrvEffectProtoType* CKrvEffectMgr::GetEffect(int type, int index) const {
    const CKrvPtrArray* list = List(type);
    if (list == nullptr || index < 0 || index >= list->GetSize()) return nullptr;
    return static_cast<CKrvEffectProtoType*>(list->GetAt(index));
}

const char* CKrvEffectMgr::GetEffectName(int type, int index) const {
    CKrvEffectProtoType* effect = GetEffect(type, index);
    return effect == nullptr ? nullptr : effect->GetName();
}

CKrvEffectProtoType* CKrvEffectMgr::GetEffect(int type, const char* key) const {
    return FindEffect(List(type), key);
}

// Two full passes let a name match anywhere beat an id match: if entry 2 has the key as its id and
// entry 5 as its name, entry 5 is returned. Among equal names the first in the list wins. The
// object stays owned by the list.
CKrvEffectProtoType* CKrvEffectMgr::FindEffect(const CKrvPtrArray* list, const char* key) {
    if (list == nullptr || key == nullptr || key[0] == '\0') return nullptr;
    for (int i = 0; i < list->GetSize(); ++i) {
        auto* effect = static_cast<CKrvEffectProtoType*>(list->GetAt(i));
        if (std::strcmp(effect->GetName(), key) == 0) return effect;
    }
    for (int i = 0; i < list->GetSize(); ++i) {
        auto* effect = static_cast<CKrvEffectProtoType*>(list->GetAt(i));
        if (std::strcmp(effect->GetID(), key) == 0) return effect;
    }
    return nullptr;
}
