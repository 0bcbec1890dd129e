// Content files, bundles and effect resources come from other phones and from storage:
// whatever they hold, the readers return a code, keep within the bytes given and never
// end the process. One input feeds every reader.
#include <content/krv_lib.h>
#include <content/krv_mib.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    int n = static_cast<int>(size);
    {
        CKrvCore core;
        core.Decode(bytes.data(), n);
    }
    {
        CKrvMib mib;
        mib.ReadData(bytes.data(), n);
        for (int i = 0; i < mib.GetCount(); ++i) {
            char* name = nullptr;
            int length = 0;
            unsigned char* entry = nullptr;
            if (mib.GetContent(i, &name, &length, &entry) == 0 && length > 0) {
                volatile unsigned char last = entry[length - 1];
                (void)last;
            }
        }
    }
    for (int type : {KRV_EFFECT_TYPE_STICKER, KRV_EFFECT_TYPE_FRAME}) {
        CKrvEffect effect;
        effect.m_nType = type;
        effect.ReadAlf(bytes.data(), n);
    }
    _KRV_EFFECT_TYPE type;
    char name[256];
    int width = 0, height = 0;
    _ST_KRV_STICKER_INFO info;
    CKrvLib::DecodeExternEffect(bytes.data(), n, &type, name, sizeof name, &width, &height, &info);
    KrvFreeStickerInfo(&info);
    return 0;
}
