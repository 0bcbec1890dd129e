// The drawing classes behind the registry's ids: each effect family's file offers a
// factory that makes the class for an id it draws, or null for ids of other families.
#pragma once

#include <effects/krv_effect_prototype.h>

// The wipe and slide transitions (wipe_slide.cpp).
CKrvEffectProtoType* CreateWipeSlideTransition(const char* id, const char* name);
// The dissolve and fade transitions (dissolve_fade.cpp).
CKrvEffectProtoType* CreateDissolveFadeTransition(const char* id, const char* name);
// The tile-flip transitions (tile_flip.cpp).
CKrvEffectProtoType* CreateTileFlipTransition(const char* id, const char* name);
// The pattern and shape transitions (pattern_shape.cpp).
CKrvEffectProtoType* CreatePatternShapeTransition(const char* id, const char* name);
// The paper-roll transitions (paper_roll.cpp).
CKrvEffectProtoType* CreatePaperRollTransition(const char* id, const char* name);
// The rotation, zoom and 3-D transitions (rotation_zoom.cpp).
CKrvEffectProtoType* CreateRotationZoomTransition(const char* id, const char* name);
// The transition class for an id of any built family, or null.
CKrvEffectProtoType* CreateTransition(const char* id, const char* name);
// The colour, tone and light screen effects (colour_tone.cpp).
CKrvEffectProtoType* CreateColourToneEffect(const char* id, const char* name);
// The zoom, roll and shake screen effects (zoom_roll.cpp).
CKrvEffectProtoType* CreateZoomRollEffect(const char* id, const char* name);
// The fold, flip, band and tile screen effects (fold_flip.cpp).
CKrvEffectProtoType* CreateFoldFlipEffect(const char* id, const char* name);
// The distortion and paint screen effects (distort_paint.cpp).
CKrvEffectProtoType* CreateDistortPaintEffect(const char* id, const char* name);
// The weather screen effects (weather.cpp).
CKrvEffectProtoType* CreateWeatherEffect(const char* id, const char* name);
// The frame and light screen effects (frame_light.cpp).
CKrvEffectProtoType* CreateFrameLightEffect(const char* id, const char* name);
// The animated sticker screen effects (sticker_anim.cpp).
CKrvEffectProtoType* CreateStickerAnimEffect(const char* id, const char* name);
// The particle, glow and film screen effects (particle_film.cpp).
CKrvEffectProtoType* CreateParticleFilmEffect(const char* id, const char* name);
// The screen effect class for an id of any built family, or null.
CKrvEffectProtoType* CreateScreenEffect(const char* id, const char* name);
