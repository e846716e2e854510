// The control panel's dialog and control numbers, for its resource script
// and its code.
#pragma once

#define PANEL_DIALOG 129
#define PANEL_EXIT 1
#define PANEL_PLAYER_COUNT 1000
#define PANEL_START 1001
#define PANEL_STOP 1002
#define PANEL_GAME_STATUS 1003
#define PANEL_EXPLORE 1004
#define PANEL_BASES_FIELD 1007
#define PANEL_BASES 1008
#define PANEL_ATTRITION 1010
#define PANEL_DISRUPT 1011
#define PANEL_HIDE_ENEMY_VECTORS 1012
#define PANEL_GROUP_BASES 1013
#define PANEL_WINNER 1014
