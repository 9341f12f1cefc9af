#pragma once

// Entry point for tests that show widgets (offscreen).

#include "testmain.h"

#include <QApplication>

#define MARLOW2_GUI_TEST_MAIN(TestObject) MARLOW2_TEST_MAIN_IMPL(TestObject, QApplication)
