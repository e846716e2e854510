// The client's resource numbers, for its resource script and its code.
#pragma once

#define CLIENT_MENU 109
#define CLIENT_ABOUT_BOX 103
#define CLIENT_ABOUT_ICON 2
#define CLIENT_ABOUT_ITEM 104
#define CLIENT_EXIT_ITEM 105
