#pragma once

// The Win32 shell's window classes and control IDs, fixed so that tests and
// tools outside the program find its windows and controls by them.

// The main window's class; its title is "Tevrin" or the session clock.
#define TEVRIN_MAIN_WINDOW_CLASS L"TevrinMainForm"
// The traffic picture's window, titled "Tevrin - Traffic".
#define TEVRIN_TRAFFIC_WINDOW_CLASS L"TevrinTrafficWindow"
// The message-only window a later copy talks to (FindWindowEx under
// HWND_MESSAGE finds it), with the registered message below.
#define TEVRIN_OWNER_WINDOW_CLASS L"TevrinOwner"
#define TEVRIN_SHOW_REQUEST_MESSAGE L"GarrundTevrinShowWindow"

// The main window's controls (GetDlgItem on the main window).
#define IDC_LABEL1 1001
#define IDC_EDITWEB 1002
#define IDC_LABEL2 1003
#define IDC_EDITBYTECHECK 1004
#define IDC_LABEL3 1005
#define IDC_EDITINTERVAL 1006
#define IDC_LABEL4 1007
#define IDC_CBHANGUP 1008
#define IDC_EDITHANGUP 1009
#define IDC_LABEL5 1010
#define IDC_GROUPBOX 1011
#define IDC_LABELEXPECTDATA 1012
#define IDC_LABELCURRENTDATA 1013
#define IDC_LABELEXPECTBANDWIDTH 1014
#define IDC_LABELCURRENTBANDWIDTH 1015
#define IDC_BUTTONTEST 1016
#define IDC_BUTTONENABLE 1017
#define IDC_DATALOG 1018
#define IDC_DATAWEB 1019

// The popup menu's items (WM_COMMAND ids, the tray's menu and the window's).
#define IDM_SHOWWINDOW 2001
#define IDM_STARTMINIMIZED 2002
#define IDM_LOADONSTARTUP 2003
#define IDM_HANGUP 2004
#define IDM_TEVRIN 2005
#define IDM_ABOUT 2006
#define IDM_EXIT 2007
#define IDM_TRAFFIC 2008
#define IDM_NOTIFY 2009

// Resources.
#define IDI_TEVRIN 1
