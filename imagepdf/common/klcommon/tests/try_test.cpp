// Exception frames: where each code lands, first error wins, what closing a scope hands
// to the enclosing one, and the fatal error before engine start.
#include "engine_host.h"

#include <gtest/gtest.h>

namespace {

KlTryFrame** Innermost() { return KlInnermostFrame(); }

// Throws from the innermost of three nested scopes and expects only the outermost handler to run.
// Neither KlTryEnd for the inner two scopes is reached, because the throw jumps past them.
void ThrowFromDeepInside(int32_t code) {
    {
        // Volatile, because ordinary locals changed between a setjmp and the jump back to it have
        // no defined value afterwards. Both inner handlers set inner_ran, so one flag covers them.
        volatile int inner_ran = 0, outer_ran = 0;
        KlTryFrame outer, middle, inner;
        bib_try(outer) {
            bib_try(middle) {
                bib_try(inner) { KlThrowCode(KlGetScheduler(), code); }
                bib_catch(inner) { inner_ran = 1; }
                KlTryEnd(&inner);
            }
            bib_catch(middle) { inner_ran = 1; }
            KlTryEnd(&middle);
        }
        bib_catch(outer) {
            outer_ran = 1;
            EXPECT_EQ(outer.code, code);
        }
        KlTryEnd(&outer);
        EXPECT_EQ(inner_ran, 0) << code;
        EXPECT_EQ(outer_ran, 1) << code;
    }
}

TEST(TryFrames, FatalAndShutdownCodesSkipInnerHandlers) {
    ThrowFromDeepInside(kKlCodeFatal);
    ThrowFromDeepInside(kKlCodeShutdown);
}

// Unlike the fatal and shutdown codes, a cancel stops at the nearest scope.
TEST(TryFrames, CancelLandsInnermostAndTheFirstCodeWins) {
    volatile int entries = 0;
    KlTryFrame outer, inner;
    bib_try(outer) {
        bib_try(inner) { KlThrowCode(KlGetScheduler(), kKlCodeCancel); }
        bib_catch(inner) {
            entries = entries + 1;
            EXPECT_EQ(inner.code, kKlCodeCancel);
            // A second error while this scope handles the first keeps the first code.
            if (entries == 1) KlThrowCode(KlGetScheduler(), kKlCodeRelease);
        }
        EXPECT_EQ(entries, 2);
        KlTryEnd(&inner);
        // Closed without rethrow: the enclosing scope is marked caught with code 2.
        EXPECT_EQ(outer.caught, 1);
        EXPECT_EQ(outer.code, kKlCodeCancel);
    }
    // Being marked caught is not enough to run the outer handler: control left the outer body
    // normally, so this must be skipped.
    bib_catch(outer) { ADD_FAILURE() << "no throw reached the outer handler"; }
    KlTryEnd(&outer);
    // With both scopes closed, no frame may remain linked.
    EXPECT_EQ(*Innermost(), nullptr);
}

TEST(TryFrames, RethrowPassesTheCodeOutward) {
    volatile int outer_code = -1;
    KlTryFrame outer, inner;
    bib_try(outer) {
        bib_try(inner) { KlThrowCode(KlGetScheduler(), kKlCodeCancel); }
        // Leaves the handler for the outer scope at once, so the KlTryEnd after it is not reached.
        bib_catch(inner) { KlRethrow(inner.owner); }
        KlTryEnd(&inner);
        ADD_FAILURE() << "rethrow returned";
    }
    bib_catch(outer) { outer_code = outer.code; }
    KlTryEnd(&outer);
    EXPECT_EQ(outer_code, kKlCodeCancel);
}

TEST(TryFrames, PlainThrowCarriesTheFramesOwnCode) {
    volatile int seen = -1;
    KlTryFrame frame;
    // KlThrow takes no code, so the handler sees the 0 the frame already held.
    bib_try(frame) { KlThrow(Innermost()); }
    bib_catch(frame) { seen = frame.code; }
    KlTryEnd(&frame);
    EXPECT_EQ(seen, 0);
}

// The inner body ends without a throw, so the raise can come only from KlTryEnd. A caught cancel,
// by contrast, is only recorded in the enclosing frame when its scope closes.
TEST(TryFrames, ClosingAScopeThatCaughtTheFatalCodeRaisesItOutward) {
    volatile int outer_code = -1;
    KlTryFrame outer, inner;
    bib_try(outer) {
        bib_try(inner) {
            // As left by a fatal error that reached this scope through a rethrow.
            inner.caught = 1;
            inner.code = kKlCodeFatal;
        }
        KlTryEnd(&inner);
        ADD_FAILURE() << "closing the scope did not raise";
    }
    bib_catch(outer) { outer_code = outer.code; }
    KlTryEnd(&outer);
    EXPECT_EQ(outer_code, kKlCodeFatal);
}

TEST(TryFrames, ThrowOutsideAnyScopeAborts) {
    // The death test runs the throw in a child process, so the abort does not end the test run.
    EXPECT_DEATH(KlThrow(Innermost()), "throw outside of bib_try scope");
}

TEST(TryFrames, FatalErrorBeforeEngineStartReturnsToStart) {
    KlScheduler* s = KlGetScheduler();
    jmp_buf start;
    volatile int landed = 0;
    // With no scope open, KlTerminate has no frame to land in and jumps to this buffer instead.
    s->start_buffer = &start;
    if (setjmp(start) == 0) KlTerminate();
    else landed = 1;
    // The buffer lives in this function's stack frame, so the scheduler must not keep its address
    // after the test returns.
    s->start_buffer = nullptr;
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(KlLastError, -1);
    EXPECT_EQ(g_klState.doc_state, kKlDocTerminated);
    EXPECT_EQ(s->termination_pending, 0);
    EXPECT_EQ(KlErrorHook(), 0);
}

}  // namespace
