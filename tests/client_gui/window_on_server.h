#pragma once
// The client's real window joined to a server played by the test
// (tests/client/scripted_server.h), on the one QApplication of
// test_client_gui. Window thread only.

#include "client/client.h"
#include "client/qt/main_window.h"
#include "tests/client_gui/gui_test_support.h"
#include "tests/support/scripted_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>

namespace hexmarch::testing {

// Runs the event loop until it is told to end (or a safety timeout).
inline void run_event_loop(const std::function<void()>& first)
{
    QTimer::singleShot(0, first);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::quit(); });
    safety.start(10000);
    QApplication::exec();
    EXPECT_TRUE(safety.isActive()) << "the event loop did not end by itself";
}

class Window_on_server {
public:
    // The window shown, its link started and its command connection
    // accepted; "connect" is on its way.
    Window_on_server()
    {
        ensure_application();
        client = std::make_unique<Client>(server.port());
        client->server_host = "127.0.0.1";
        window = std::make_unique<Main_window>(*client);
        client->start_server_link();
        server.accept_client();
        window->show();
    }
    ~Window_on_server()
    {
        window.reset();
        client.reset();
    }
    Window_on_server(const Window_on_server&) = delete;
    Window_on_server& operator=(const Window_on_server&) = delete;

    // The window thread has "connect" sent when the link asks it to; the
    // server answers from another thread while the events are pumped.
    void on_connect(const std::function<void()>& answer)
    {
        auto answered = std::async(std::launch::async, answer);
        ASSERT_TRUE(pump_until([&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        answered.get();
    }
    void join(std::int32_t side)
    {
        on_connect([this, side] { server.answer_connect(side); });
        ASSERT_TRUE(pump_until([&] { return client->board.own_side == side; }));
    }

    Box_recorder boxes;
    Scripted_server server;
    std::unique_ptr<Client> client;
    std::unique_ptr<Main_window> window;
};

}  // namespace hexmarch::testing
