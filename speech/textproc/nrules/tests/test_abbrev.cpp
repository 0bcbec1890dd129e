// Abbreviation dictionaries: the text form, the serialised form, and channels.
#include <mvtp/abbrev.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>

