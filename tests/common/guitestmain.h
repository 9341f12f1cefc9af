#pragma once

// Entry point for tests that show widgets (offscreen), on the guarded home (guardedhome.h).

#include "guardedhome.h"

#define MARLOW2_GUI_TEST_MAIN(TestObject) MARLOW2_TEST_MAIN_IMPL(TestObject, marlow2::test::GuardedApplication)
