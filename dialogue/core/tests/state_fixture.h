// A dialogue state without a created manager, for the tests of code that works on it;
// the hooks the manager calls are the doubles of hook_doubles.h.
#ifndef DIALOGUE_CORE_TESTS_STATE_FIXTURE_H
#define DIALOGUE_CORE_TESTS_STATE_FIXTURE_H

#include "hook_doubles.h"

#include <dialogue/dialog_manager.h>
#include <gtest/gtest.h>

class DialogStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_hooks = HookDoubles();
        ASSERT_EQ(DM_Memory_Alloc(), 1);
        info_ = new_dialog_info;
    }
    void TearDown() override { DM_Memory_Free(); }

    DialogInfo* info_ = nullptr;
};

#endif
