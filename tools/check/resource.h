/*
 * The identifiers of Tavrin Port Check's resources: its dialog, the
 * dialog's controls and its strings. Support tools find the controls by
 * these numbers, which the README lists, so they never change. Read by the
 * resource compiler and by C and C++ alike.
 */
#ifndef TAVRIN_CHECK_RESOURCE_H
#define TAVRIN_CHECK_RESOURCE_H

#define IDI_PORT_CHECK 1
#define IDD_PORT_CHECK 1
/* The dialog's size in dialog units, which the layout starts from. */
#define PORT_CHECK_WIDTH_DLU 380
#define PORT_CHECK_HEIGHT_DLU 375

/* The controls. Find is the dialog's IDOK and Close its IDCANCEL. */
#define IDC_HEADER 100
#define IDC_PORTS 101
#define IDC_DETAIL 102
#define IDC_WARNING 103
#define IDC_NAME_LABEL 104
#define IDC_NAME 105
#define IDC_ANSWER 106
#define IDC_PROGRESS 107
#define IDC_STATUS 108
#define IDC_AGAIN 109
#define IDC_COPY 110
#define IDC_SAVE 111
#define IDC_FIND 1  /* IDOK */
#define IDC_CLOSE 2 /* IDCANCEL */

/* The strings, in strings_en.rc and its translations. */
#define IDS_TITLE 1000
#define IDS_HEADER 1001
#define IDS_COLUMN_PORT 1002
#define IDS_COLUMN_STATUS 1003
#define IDS_COLUMN_DEVICE 1004
#define IDS_NAME_LABEL 1005
#define IDS_FIND 1006
#define IDS_AGAIN 1007
#define IDS_COPY 1008
#define IDS_SAVE 1009
#define IDS_CLOSE 1010
#define IDS_SELECT_PORT 1011
#define IDS_FIND_WHEN_DONE 1012
#define IDS_FIND_NOW 1013
#define IDS_WAITING 1014
#define IDS_PROBING 1015

#define IDS_NOT_PROBED 1016
#define IDS_PROBING_STATUS 1017
#define IDS_STOPPING 1018
#define IDS_DONE_FOUND 1019
#define IDS_DONE_FOUND_ONE_MORE 1020
#define IDS_DONE_FOUND_MORE 1021
#define IDS_DONE_NOT_FOUND 1022
#define IDS_COPIED 1023
#define IDS_COPY_FAILED 1024
#define IDS_SAVED 1025
#define IDS_SAVE_FAILED 1026
#define IDS_SAVE_FILTER 1027
#define IDS_SAVE_NAME 1028
#define IDS_USAGE 1029
#define IDS_ABOVE_RANGE 1030
#define IDS_NOT_PROBED_TEXT 1031

/* Each status: its label in the list, then what to try. */
#define IDS_LABEL_ABSENT 1032
#define IDS_LABEL_BUSY 1033
#define IDS_LABEL_REFUSED 1034
#define IDS_LABEL_FOUND 1036
#define IDS_ADVICE_ABSENT 1037
#define IDS_ADVICE_BUSY 1038
#define IDS_ADVICE_REFUSED 1039
#define IDS_ADVICE_FOUND 1041
#define IDS_ADVICE_NOT_RESTORED 1042
#define IDS_DETAIL_HEADING 1043

/* A failed port: a label and what to try for each cause. */
#define IDS_LABEL_SILENT 1090
#define IDS_LABEL_ECHO_ONLY 1091
#define IDS_LABEL_NUMERIC 1092
#define IDS_LABEL_NOT_A_MODEM 1093
#define IDS_LABEL_REFUSED_COMMAND 1094
#define IDS_LABEL_NO_OK 1095
#define IDS_ADVICE_SILENT 1096
#define IDS_ADVICE_ECHO_ONLY 1097
#define IDS_ADVICE_NUMERIC 1098
#define IDS_ADVICE_NOT_A_MODEM 1099
#define IDS_ADVICE_REFUSED_IDENTITY 1100
#define IDS_ADVICE_REFUSED_RESET 1101
#define IDS_ADVICE_NO_OK 1102
#define IDS_NOTHING 1103
#define IDS_ECHO_LINE 1104

/* The end line and the notes above the list, as the probe found things. */
#define IDS_COPIES_WARNING_ONE 1110
#define IDS_DONE_SHARED_ONE 1111
#define IDS_DONE_SHARED_MORE 1112
#define IDS_DONE_OUTSIDE 1113
#define IDS_OUTSIDE_INFO_ONE 1114
#define IDS_OUTSIDE_INFO_MORE 1115
#define IDS_WOW64_ONE 1116
#define IDS_WOW64_MORE 1117
#define IDS_LOOKUP_NO_DEVICE 1118
#define IDS_DONE_OUTSIDE_MORE 1119
#define IDS_PORT_ARRIVED 1120
#define IDS_PORT_REMOVED 1121
#define IDS_LABEL_OK_WITHOUT_LINE_END 1122
#define IDS_LABEL_REPLY_TOO_LONG 1123
#define IDS_LABEL_INCOMING_CALL 1124
#define IDS_LABEL_WRONG_SPEED 1125
#define IDS_LABEL_STOPPED_ANSWERING 1126
#define IDS_ADVICE_OK_WITHOUT_LINE_END 1127
#define IDS_ADVICE_REPLY_TOO_LONG 1128
#define IDS_ADVICE_INCOMING_CALL 1129
#define IDS_ADVICE_WRONG_SPEED 1130
#define IDS_ADVICE_STOPPED_ANSWERING 1131
#define IDS_NOT_TEXT_ONE 1132
#define IDS_NOT_TEXT_MORE 1133
#define IDS_LABEL_NOT_KEPT 1134
#define IDS_ADVICE_NOT_KEPT 1135
#define IDS_LOOKUP_NOT_KEPT 1136

/* A port's outcome in the Device column. */
#define IDS_NO_REPLY 1048
#define IDS_NO_OK 1049
#define IDS_NO_OK_BREAKS 1050
#define IDS_WRITE_FAILED 1051
#define IDS_EMPTY_IDENTITY 1052
#define IDS_NOT_STORED 1053
#define IDS_NOT_RESTORED 1054

/* The lookup, and the warnings above the list. */
#define IDS_LOOKUP_EMPTY 1064
#define IDS_LOOKUP_FOUND 1065
#define IDS_LOOKUP_NONE 1066
#define IDS_LOOKUP_CASE 1067
#define IDS_LOOKUP_ONE_PORT 1068
#define IDS_COPIES_WARNING 1069
#define IDS_COPY_ITEM 1070
#define IDS_LIST_SEPARATOR 1071
#define IDS_OUTSIDE_ONE 1072
#define IDS_OUTSIDE_MORE 1073
#define IDS_LOOKUP_TOO_LONG 1074

/* The command line and saving. */
#define IDS_BAD_ARGUMENT 1080
#define IDS_SAVE_EMPTY 1081
#define IDS_SAVE_DEVICE 1082
#define IDS_SAVE_NAME_TOO_LONG 1083

#endif
