// The client program's window thread runs toolkit code, where a float
// underflow is harmless: one inside a Qt call while the program runs (the
// program's own run_client, joined to a server played by the test) must
// leave the program running to its normal end.

#include "client/command_line.h"
#include "client/qt/client_program.h"
#include "tests/client_gui/gui_test_support.h"
#include "tests/support/scripted_server.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <QTimer>
#include <QTransform>

#include <cfenv>

using namespace hexmarch;
using namespace hexmarch::testing;

namespace {

TEST(Toolkit_underflow, AnUnderflowInsideAQtCallOnTheWindowThreadDoesNotEndTheProgram)
{
    ensure_application();
    Box_recorder boxes;
    Scripted_server server;
    bool underflowed = false;
    bool went_on = false;
    QTimer::singleShot(100, [&] {
        std::feclearexcept(FE_ALL_EXCEPT);
        // Qt's own code multiplies 1e-200 by 1e-200.
        const QPointF tiny = QTransform::fromScale(1e-200, 1e-200).map(QPointF(1e-200, 1e-200));
        underflowed = std::fetestexcept(FE_UNDERFLOW) != 0;
        went_on = tiny.x() == 0.0;
        close_client_windows();
    });
    Command_line line;
    line.host = "127.0.0.1";
    line.host_given = true;
    line.port = server.port();
    EXPECT_EQ(run_client(line), 0);
    EXPECT_TRUE(underflowed) << "the call did not underflow: the test proves nothing";
    EXPECT_TRUE(went_on);
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
