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
#include "speech/tts_file.h"
#include "speech/tts_state.h"

int main(int argc, char** argv) {
    namespace host = nven::eng::host;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <lexicon> <text file>\n", argv[0]);
        return 2;
    }
    std::string text;
    if (int status = host::OpenInput(argv[0], argv[1], argv[2], &text)) return status;
    host::Start(text, TTS_LANG_US_ENGLISH);
    g_nTTS_SynthesisMode = 0;
    int failed = 0;
    for (int n = 0;; ++n) {
        host::Sentence s = host::Next(host::Depth::kAnalyse);
        if (s.phase == 0) break;
        std::printf("sentence %d\n", n);
        if (s.analysed != 1) {
            ++failed;
            continue;
        }
        const stTTSVar* v = gTI_pVariable;
        for (int w = 0; w < v->nWordCnt; ++w) {
            const stTTSWord& word = v->astWord[w];
            for (int k = 0; k < word.nSylCount; ++k) {
                const stTTSSyllable& syl = word.ptSyllable[k];
                for (int p = 0; p < syl.nPhoneNum; ++p) {
                    stEngDurFeature f;
                    GetDurationFeature(&f, v->astWord, w, k, p);
                    const int base = pcPhoneEng[syl.pcPhone[p]];
                    std::printf("phone %s %d %d %d %d %d %d %d %d %d\n", EnglishPhoneSet[base].name, f.nPhone,
                                f.nPrevPhone, f.nNextPhone, f.nStress, f.nSylType, f.nSylPos, f.nPhrasePos,
                                f.nWordSylCount, f.nPhoneRole);
                }
                stEngPitchFeature f{};
                GetPitchFeature(&f, v->astWord, w, k);
                const bool last = k + 1 == word.nSylCount;
                const char mark = last && word.cBreak > ' ' ? word.cBreak : '-';
                std::printf("syllable %d %d %d %d %d %d %d %d %d %d %d %d %c\n", syl.nPhoneNum, f.nOnsetType,
                            f.nNucleus, f.nStress, f.nPrevStress, f.nNextStress, f.nSylPos, f.nPrevSylPos,
                            f.nNextSylPos, f.nPhrasePos, f.nSylType, f.nWordSylCount, mark);
            }
        }
    }
    nVen_TTS_fclose(&g_iorec_TagDict);
    if (failed) std::fprintf(stderr, "%s: %d sentences were not analysed\n", argv[0], failed);
    return failed ? 1 : 0;
}
