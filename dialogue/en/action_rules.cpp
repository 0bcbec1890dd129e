// The English build's action rules: one confirmation rule per main action, read by the
// core's rule check after classification (Get_Action_Id, Reject_Rule), and the change
// table, which is empty here, so an unconfirmed classification becomes "unknown".
#include <dialogue/nlu_classify.h>

// The word lists are learnt from the corpus at build time (rule_lists.py); the six rules
// the layer's design gives in full keep their words.
#include "reject_rules_en.inc"

const ChangeRule main_action_change_table[CHANGE_RULE_SLOTS] = {};
