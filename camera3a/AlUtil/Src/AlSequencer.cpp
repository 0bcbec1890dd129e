// Step sequencer exported for the camera layer: a step runs its action and follow-up
// when its condition holds, with a resource timer counted down per execution.
#include <camera3a/AlUtil.h>

extern "C" {

// Leaves the sequencer idle; a timer of 0 reads as already timed out.
void AlSequencerInit(AlSequencer* seq) {
    seq->ulActive = 0;
    seq->pFirst = seq->pLast = seq->pCurrent = nullptr;
    seq->sRscTimer = 0;
}

// Refused while another sequence is active, so end that one first. The step array is referenced,
// not copied, and must outlive the run.
uint32_t AlSequencerSetSequence(AlSequencer* seq, const AlSeqSequence* sequence) {
    if (seq->ulActive || sequence == nullptr || sequence->pSteps == nullptr || sequence->ulCount == 0)
        return 0;
    seq->pFirst = sequence->pSteps;
    seq->pLast = sequence->pSteps + sequence->ulCount - 1;
    seq->pCurrent = seq->pFirst;
    seq->ulActive = 1;
    return 1;
}

void AlSequencerExecute(AlSequencer* seq, uintptr_t arg) {
    if (!seq->ulActive) return;
    // Counted before the condition runs and even when it fails: a timer set to 3 reads as timed
    // out from the third execution on.
    if (seq->sRscTimer != 0) --seq->sRscTimer;
    // Held locally, so the follow-up still belongs to this step when the action moves on or ends
    // the sequence.
    const AlSeqStep* step = seq->pCurrent;
    if (step->pfnCond != nullptr && step->pfnCond(seq, step->ulCondUser, arg) != 1) return;
    if (step->pfnAction != nullptr) step->pfnAction(seq, step->ulActionUser, arg);
    if (step->pfnFollow != nullptr) step->pfnFollow(seq, step->ulFollowUser, arg);
}

// Returns 0 on the last step without ending the sequence.
uint32_t AlSequencerNext(AlSequencer* seq) {
    if (!seq->ulActive || seq->pCurrent == seq->pLast) return 0;
    ++seq->pCurrent;
    return 1;
}

uint32_t AlSequencerJump(AlSequencer* seq, uint32_t step) {
    if (!seq->ulActive || step > static_cast<uint32_t>(seq->pLast - seq->pFirst)) return 0;
    seq->pCurrent = seq->pFirst + step;
    return 1;
}

void AlSequencerSetRsc(AlSequencer* seq, int16_t timer) { seq->sRscTimer = timer; }

uint32_t AlSequencerCheckRscTimeout(const AlSequencer* seq) { return seq->sRscTimer == 0 ? 1 : 0; }

uint32_t AlSequencerEnd(AlSequencer* seq) {
    if (!seq->ulActive) return 0;
    AlSequencerInit(seq);
    return 1;
}

}  // extern "C"
