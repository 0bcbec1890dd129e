#include "en_fixture.h"
