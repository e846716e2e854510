#include "client/qt/program_icon.h"

// The resource lives in a static library: register it by name, outside
// any namespace, before its first use.
static void register_client_resources()
{
    Q_INIT_RESOURCE(client_resources);
}

namespace hexmarch {

QIcon program_icon()
{
    static const bool registered = (register_client_resources(), true);
    (void)registered;
    return QIcon(":/hexmarch/hexmarch.svg");
}

}  // namespace hexmarch
