// Control ids of the dialog templates in Quorvale.rc. The program uses the same numbers.
// The templates themselves are named by text ("IDD_MAINDIALOG", "IDD_W1", "IDD_W2"),
// so no id is defined for them here.

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// IDD_MAINDIALOG: the launcher
#define IDC_MOTION_TEST         1000
#define IDC_SCALING_TEST        1001
#define IDC_MOTION_MODES        1002
#define IDC_SCALING_MODES       1003
#define IDC_BRIGHTNESS_TEST     1004
#define IDC_BRIGHTNESS_MODES    1005
#define IDC_REVIEW_PURPOSES     1006
#define IDC_MOTION_DEPTHS       1007
#define IDC_CIRCLE_COLOR        1010
#define IDC_BACKGROUND_COLOR    1011
#define IDC_RESTORE_COLORS      1012

// IDD_W1: the usage questionnaire
#define IDC_W1_VIDEO_VIEWING    1004
#define IDC_W1_ACTION_GAMES     1005
#define IDC_W1_OTHER_GAMES      1006
#define IDC_W1_SHOW_RESULT      1008
#define IDC_W1_GRAPHIC_ART      1009
#define IDC_W1_INTERNET_USE     1011
#define IDC_W1_OFFICE_WORK      1012
#define IDC_W1_SCROLLING_GAMES  1013
#define IDC_W1_PRESENTATIONS    1014
#define IDC_W1_NO_THANKS        1015

// IDD_W2: the report
#define IDC_W2_NEEDED           1009
#define IDC_W2_TESTABLE         1010
#define IDC_W2_EXPLANATION      1011
#define IDC_W2_FINISH           1015
