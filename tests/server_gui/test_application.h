#pragma once
// The one QApplication of this test program, made by whichever test needs it first.

#include <QApplication>

namespace hexmarch::testing {

inline QApplication& test_application()
{
    static int argc = 1;
    static char name[] = "test_server_gui";
    static char* argv[] = {name, nullptr};
    static auto* instance = qApp ? qApp : new QApplication(argc, argv);
    return *instance;
}

}  // namespace hexmarch::testing
