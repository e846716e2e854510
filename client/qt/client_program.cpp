#include "client/qt/client_program.h"

#include "client/client.h"
#include "client/qt/main_window.h"
#include "common/outermost.h"

#include <QApplication>

namespace hexmarch {

int run_client(const std::string& host, std::int32_t port)
{
    int status = 1;
    run_guarded(Place::client_main, [&] {
        Client client(port);
        client.server_host = host;
        Main_window window(client);
        client.start_server_link();
        window.show();
        QApplication::exec();
        status = 0;
    });
    return status;
}

void close_client_windows()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Main_window*>(widget))
            window->close();
}

}  // namespace hexmarch
