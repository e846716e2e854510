// The client's resource numbers, for its resource script and its code.
#pragma once

#define CLIENT_MENU 109
#define CLIENT_ABOUT_BOX 103
#define CLIENT_ABOUT_ICON 2
#define CLIENT_ABOUT_TEXT 3
#define CLIENT_ABOUT_ITEM 104
#define CLIENT_EXIT_ITEM 105
#define CLIENT_HOW_TO_PLAY_ITEM 106
#define CLIENT_HOW_TO_PLAY_BOX 110
#define CLIENT_HOW_TO_PLAY_OPENING 111
#define CLIENT_HOW_TO_PLAY_LIST 112
#define CLIENT_HOW_TO_PLAY_CLOSING 113
