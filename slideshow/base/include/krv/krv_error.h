// The content codec's result codes: one list of negative integers, grouped by thousands
// per area. Every part of the codec returns these; KRV_GetErrorString names the class
// of a code for the flat interface and the natives.
#pragma once

enum {
    KRV_OK = 0,

    KRV_ERR_FILE_OPEN = -1001,          // a file cannot be opened or created; no file to write
    KRV_ERR_FILE_READ = -1002,          // size negative, short read, size field mismatch, empty
    KRV_ERR_BUNDLE_READ = -1003,        // a bundle file cannot be read whole

    KRV_ERR_BUNDLE_INDEX = -2000,       // bundle entry index outside the bundle
    KRV_ERR_CONTENT_OLD = -2001,        // content type 2048, or bytes starting with int16 5
    KRV_ERR_NOT_BACKGROUND = -2002,     // operation needs a type-4096 content
    KRV_ERR_VERSION = -2004,            // content file format version not 7
    KRV_ERR_SECTION_IO = -2005,         // a section or bundle entry cannot be written or read
    KRV_ERR_TYPE = -2006,               // content type, effect type or resource kind refused
    KRV_ERR_TAG = -2012,                // magic or section tag wrong
    KRV_ERR_BODY_VERSION = -2013,       // body block of an unsupported version
    KRV_ERR_NO_RECT = -2014,            // background-picture content without a rectangle

    KRV_ERR_NO_SOUND = -3000,
    KRV_ERR_BACKGROUND_AFTER_CLIPS = -3001,
    KRV_ERR_NO_CLIPS = -3002,
    KRV_ERR_NO_SLOTS = -3003,
    KRV_ERR_NO_CLIP_AT = -3004,
    KRV_ERR_NAME = -3005,

    KRV_ERR_EFFECT_TYPE = -4001,
    KRV_ERR_NO_TEXTS = -4301,
    KRV_ERR_EMPTY_TEXT = -4302,
    KRV_ERR_FRAME_TAG = -4401,
    KRV_ERR_STICKER_PARTS = -4501,
    KRV_ERR_STICKER_SIZE = -4502,
    KRV_ERR_STICKER_NO_CANVAS = -4503,
    KRV_ERR_STICKER_NO_IMAGE = -4504,
    KRV_ERR_CANVAS_FULL = -4506,
    KRV_ERR_CANVAS_PATH = -4507,

    KRV_ERR_DRAW_MODE = -5000,          // drawing mode outside those accepted
    KRV_ERR_PIXEL_OFFSET = -5001,       // pixel offset outside the picture
    KRV_ERR_NO_PICTURE = -5002,         // picture or data block missing (or undecodable)
    KRV_ERR_NO_IMAGE_DATA = -5003,      // image data of length 0 or less
    KRV_ERR_NEGATIVE_PIXEL = -5004,
    KRV_ERR_OUTSIDE = -5005,            // coordinates outside the picture
    KRV_ERR_MEDIA_TYPE = -5006,         // medium type the operation does not accept
    KRV_ERR_BUFFER_MODE = -5007,        // pixel-buffer mode other than 0 and 1
    KRV_ERR_JPEG_CMYK = -5011,          // JPEG with four colour components

    KRV_ERR_NO_RUN_TIME = -6001,

    KRV_ERR_MEMORY = -7000,             // allocation failed, or a needed object is missing
    KRV_ERR_NEGATIVE_LENGTH = -7001,    // negative length, unreadable packed block

    KRV_ERR_HANDLE = -8000,             // a handle <= 0

    KRV_ERR_JAVA_ARRAY = -9001,
    KRV_ERR_JAVA_EMPTY = -9002,
    KRV_ERR_JAVA_BUNDLE_INDEX = -9003,
};

extern "C" __attribute__((visibility("default"))) const char* KRV_GetErrorString(int code);
