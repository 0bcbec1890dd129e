// Reads the AE tuning record tuning_writer.py writes (ae.bin) into the front-end's tuning
// and flicker control's, for the camera-layer stand-in and the tests. Every count is
// checked against its table before a word of the table is read.
#pragma once

#include <camera3a/AlAeCfi.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Turns a tuning record on disk into t and flk. Load splits the file into little-endian 32-bit
// words, then Parse consumes them from front to back through one cursor, at_, so the order of the
// reads is the record's layout. Scalars and fixed arrays are copied straight into t and flk, while
// tables whose size varies go into vectors held here. The pointers in t are set only after the
// whole record has passed, so a false result can leave other fields partly filled. Use one object
// per Load, since neither words_ nor at_ is reset.
class AeTuningFile {
public:
    AlAeCfiTuning t{};
    AlFlkCfiTuning flk{};

    AeTuningFile() = default;
    AeTuningFile(const AeTuningFile&) = delete;  // t points into the tables held here
    AeTuningFile& operator=(const AeTuningFile&) = delete;

    static int32_t Fix(double v) { return static_cast<int32_t>(std::lround(v * ALFIX_ONE)); }

    bool Load(const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return false;
        uint8_t b[4];
        // One to three bytes left over at the end are dropped without an error. The top byte is
        // widened to unsigned first, because shifting it as an int could overflow.
        while (std::fread(b, 1, 4, f) == 4)
            words_.push_back(static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24));
        std::fclose(f);
        return Parse();
    }

private:
    std::vector<int32_t> words_;
    size_t at_ = 0;
    std::vector<uint8_t> wei_, zone_;
    std::vector<uint16_t> face_;
    std::vector<int32_t> pvp_;
    AlAeCfiZoom zoom_[ALAECFI_ZOOM_MAX]{};

    const int32_t* Take(size_t n) {
        // Compared with what is left rather than as at_ + n, which could wrap for a huge n; at_
        // never passes the size, so the subtraction cannot.
        if (n > words_.size() - at_) return nullptr;
        const int32_t* p = words_.data() + at_;
        at_ += n;
        return p;
    }
    bool Word(int32_t* v) {
        const int32_t* p = Take(1);
        return p && (*v = *p, true);
    }
    bool Count(uint32_t* v, uint32_t max) {
        int32_t w;
        // The sign is tested before the cast, and max itself is allowed. The target is written
        // only on success.
        return Word(&w) && w >= 0 && static_cast<uint32_t>(w) <= max && (*v = static_cast<uint32_t>(w), true);
    }
    template <typename T>
    bool Words(T* out, size_t n) {  // n words into fields of 32 bits
        // n counts words, not elements of T, so a call may start at one field and fill those after
        // it, as Parse does with five words from ulCols.
        const int32_t* p = Take(n);
        return p && (std::memcpy(out, p, 4 * n), true);
    }
    template <typename T>
    bool Bytes(std::vector<T>* out, size_t bytes) {
        // The data is padded to a whole word: a 3 x 3 face table is 18 bytes and takes 5 words.
        const int32_t* p = Take((bytes + 3) / 4);
        if (!p) return false;
        out->assign((bytes + sizeof(T) - 1) / sizeof(T), 0);
        std::memcpy(out->data(), p, bytes);
        return true;
    }
    bool Modes(uint8_t* out2) {
        int32_t a, b;
        if (!Word(&a) || !Word(&b) || a < 0 || a > 255 || b < 0 || b > 255) return false;
        out2[0] = static_cast<uint8_t>(a), out2[1] = static_cast<uint8_t>(b);
        return true;
    }
    bool Isos(AlAeCfiIso* table, uint32_t* n) {
        if (!Count(n, ALAECFI_ISO_MAX)) return false;
        // The full table is stored whatever the count says, so the cursor moves equally far for
        // each count.
        const int32_t* p = Take(2 * ALAECFI_ISO_MAX);
        if (!p) return false;
        for (int i = 0; i < ALAECFI_ISO_MAX; ++i) table[i] = {static_cast<uint32_t>(p[2 * i]), p[2 * i + 1]};
        return true;
    }

    bool Parse() {
        int32_t magic, version, bytes;
        AlAeCfiSignal& sg = t.tSig;
        if (!Word(&magic) || magic != 0x4E544541 || !Word(&version) || version != 1 ||
            !Words(&sg.ulCols, 5) || !Words(sg.alWhite, ALAECFI_ISO_MAX) || !Word(&sg.lGrey) || !Words(sg.alYcff, 4) ||
            !Words(&t.tRng, sizeof t.tRng / 4) || !Words(t.alGainOfs, ALAECFI_ISO_MAX) ||
            !Words(t.alDigGain, ALAECFI_ISO_MAX) || !Count(&t.ulMetNum, 8) || !Word(&bytes) || bytes < 0 ||
            static_cast<uint32_t>(bytes) != t.ulMetNum * ALAECFI_MET_BYTES || !Bytes(&wei_, bytes) ||
            !Modes(t.aucBkL) || !Modes(t.aucExp) || !Modes(t.aucLock) || !Isos(t.atIso, &t.ulIsoNum) ||
            !Isos(t.atMaxIso, &t.ulMaxIsoNum) || !Words(t.atSpd, 16))
            return false;
        uint32_t pvpWords;
        if (!Count(&pvpWords, 1u << 16) || !Count(&t.ulEvpNum, 2 * ALAECFI_EVP_MAX) ||
            !Words(t.aulEvpOfs, 2 * ALAECFI_EVP_MAX))
            return false;
        const int32_t* pvp = Take(pvpWords);
        uint32_t fw, fh;
        if (!pvp || !Word(&t.lManAv) || !Word(&t.lManTv) || !Count(&t.ulEvbNum, ALAECFI_EVB_MAX) ||
            !Words(t.alEvb, ALAECFI_EVB_MAX) || !Bytes(&zone_, 256) || !Count(&fw, 16) || !Count(&fh, 16) ||
            !Bytes(&face_, 2 * fw * fh) || !Word(&t.lBkLevel) || !Word(&t.l1VdTms) ||
            !Words(flk.alFpd, sizeof flk.alFpd / 4))
            return false;
        for (uint8_t& m : flk.aucMode) {
            int32_t v;
            if (!Word(&v) || v < 0 || v > 5) return false;
            m = static_cast<uint8_t>(v);
        }
        if (!Words(flk.alPrm, ALFLK_PRM_WORDS)) return false;
        // The zoom table: a count, then {zoom, Av} pairs; a record may end before it.
        if (at_ != words_.size() && (!Count(&t.ulZoomNum, ALAECFI_ZOOM_MAX) || !Words(zoom_, 2 * t.ulZoomNum)))
            return false;
        // Words left over mean the layout does not match, so the record is refused.
        if (at_ != words_.size()) return false;
        t.ptZoom = t.ulZoomNum != 0 ? zoom_ : nullptr;
        pvp_.assign(pvp, pvp + pvpWords);
        t.pucMetWei = wei_.data(), t.ulMetWeiBytes = static_cast<uint32_t>(bytes);
        t.plPvp = pvp_.data(), t.ulPvpWords = pvpWords;
        t.pucZone = zone_.data();
        t.pusFacTbl = face_.data(), t.ulFacW = fw, t.ulFacH = fh;
        return true;
    }
};
