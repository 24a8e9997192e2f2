#include "SettingsProfile.h"

const char SettingsProfile[] = "Quorvale";

int WriteSettingInt(LPCSTR section, LPCSTR key, LONG value, LPCSTR fileName)
{
    char text[1024];
    wsprintfA(text, "%d", (int)value);
    WritePrivateProfileStringA(section, key, text, fileName);
    return 0;
}
