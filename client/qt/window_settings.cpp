#include "client/qt/window_settings.h"

#include <QSettings>

namespace hexmarch {

// Under the same keys as ever: QSettings keeps a switch as "true" or
// "false" and an array as NAME/size and NAME/N/FIELD.
Window_choices load_window_choices()
{
    QSettings settings("hexmarch", "hexmarch");
    Choice_texts texts;
    for (const QString& key : settings.allKeys())
        texts[key.toStdString()] = settings.value(key).toString().toStdString();
    return choices_from_texts(texts);
}

void save_window_choices(const Window_choices& choices)
{
    QSettings settings("hexmarch", "hexmarch");
    settings.remove("servers");
    for (const auto& [key, text] : choice_texts(choices))
        settings.setValue(QString::fromStdString(key), QString::fromStdString(text));
}

}  // namespace hexmarch
