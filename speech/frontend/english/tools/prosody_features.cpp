// prosody_features <lexicon> <text file>: the duration and pitch predictors' feature
// records of a US English text, as a request's analysis leaves its sentences, for the
// trainer that fits the predictors' trees to recordings of the same text. Per sentence a
// line "sentence N"; per phone "phone NAME" and the nine duration features; after each
// syllable's phones "syllable PHONES" and its eleven pitch features, then its break mark
// when it ends its word ("-" for none). Exits 1 when a sentence was not analysed.
#include <cstdio>

#include "english/phone_inventory.h"
#include "english/prosody_trees.h"
#include "english_host.h"
#include "speech/tts_state.h"

namespace {

void Dump(int n, const nven::eng::host::Sentence& s) {
    std::printf("sentence %d\n", n);
    if (s.analysed != 1) return;
    const stTTSVar* v = gTI_pVariable;
    for (int w = 0; w < v->nWordCnt; ++w) {
        const stTTSWord& word = v->astWord[w];
        for (int k = 0; k < word.nSylCount; ++k) {
            const stTTSSyllable& syl = word.ptSyllable[k];
            for (int p = 0; p < syl.nPhoneNum; ++p) {
                stEngDurFeature f;
                GetDurationFeature(&f, v->astWord, w, k, p);
                std::printf("phone %s %d %d %d %d %d %d %d %d %d\n", EnglishPhoneSet[f.nPhone].name, f.nPhone,
                            f.nPrevPhone, f.nNextPhone, f.nStress, f.nSylType, f.nSylPos, f.nPhrasePos,
                            f.nWordSylCount, f.nPhoneRole);
            }
            stEngPitchFeature f{};
            GetPitchFeature(&f, v->astWord, w, k);
            const bool last = k + 1 == word.nSylCount;
            const char mark = last && word.cBreak > ' ' ? word.cBreak : '-';
            std::printf("syllable %d %d %d %d %d %d %d %d %d %d %d %d %c\n", syl.nPhoneNum, f.nOnsetType, f.nNucleus,
                        f.nStress, f.nPrevStress, f.nNextStress, f.nSylPos, f.nPrevSylPos, f.nNextSylPos,
                        f.nPhrasePos, f.nSylType, f.nWordSylCount, mark);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <lexicon> <text file>\n", argv[0]);
        return 2;
    }
    return nven::eng::host::DumpAnalysed(argv[0], argv[1], argv[2], TTS_LANG_US_ENGLISH, Dump);
}
