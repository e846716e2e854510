#include "client/qt/window_settings.h"

#include "client/zoom.h"

#include <QSettings>

#include <algorithm>

namespace hexmarch {
Window_choices load_window_choices()
{
    Window_choices choices;
    QSettings settings("hexmarch", "hexmarch");
    choices.player_name = settings.value("player/name").toString().toStdString();
    choices.outline_cells = settings.value("view/outline", choices.outline_cells).toBool();
    choices.zoom_to_window = settings.value("view/zoom-to-window", choices.zoom_to_window).toBool();
    choices.zoom_percent = std::clamp(settings.value("view/zoom", choices.zoom_percent).toInt(), least_zoom, most_zoom);
    const int servers = settings.beginReadArray("servers");
    for (int i = 0; i < servers && static_cast<std::size_t>(i) < servers_remembered; ++i) {
        settings.setArrayIndex(i);
        Server_address server{settings.value("host").toString().toStdString(), settings.value("port").toInt()};
        if (!server.host.empty() && server.port > 0 && server.port <= 65535)
            choices.recent_servers.push_back(server);
    }
    settings.endArray();
    choices.played_computer = settings.value("computer/played", false).toBool();
    Local_game_setup& setup = choices.last_setup;
    setup.opponents = std::clamp(settings.value("computer/opponents", setup.opponents).toInt(), 1, most_opponents);
    setup.level = std::clamp(settings.value("computer/level", setup.level).toInt(), 0,
                             static_cast<int>(computer_levels.size()) - 1);
    setup.bases = std::clamp(settings.value("computer/bases", setup.bases).toInt(), fewest_bases, most_bases);
    setup.speed = std::clamp(settings.value("computer/speed", setup.speed).toInt(), 1, fastest_game);
    for (std::size_t i = 0; i < game_switches.size(); ++i)
        setup.switches[i] =
            settings.value(QString("computer/") + game_switches[i].console_word, setup.switches[i]).toBool();
    return choices;
}

void save_window_choices(const Window_choices& choices)
{
    QSettings settings("hexmarch", "hexmarch");
    settings.setValue("player/name", QString::fromStdString(choices.player_name));
    settings.setValue("view/outline", choices.outline_cells);
    settings.setValue("view/zoom-to-window", choices.zoom_to_window);
    settings.setValue("view/zoom", choices.zoom_percent);
    settings.beginWriteArray("servers", static_cast<int>(choices.recent_servers.size()));
    for (std::size_t i = 0; i < choices.recent_servers.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue("host", QString::fromStdString(choices.recent_servers[i].host));
        settings.setValue("port", choices.recent_servers[i].port);
    }
    settings.endArray();
    settings.setValue("computer/played", choices.played_computer);
    const Local_game_setup& setup = choices.last_setup;
    settings.setValue("computer/opponents", setup.opponents);
    settings.setValue("computer/level", setup.level);
    settings.setValue("computer/bases", setup.bases);
    settings.setValue("computer/speed", setup.speed);
    for (std::size_t i = 0; i < game_switches.size(); ++i)
        settings.setValue(QString("computer/") + game_switches[i].console_word, setup.switches[i]);
}

}  // namespace hexmarch
