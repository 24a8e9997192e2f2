#include "SettingsProfile.h"

#ifdef _WIN64
#include <shlobj.h>

// A 64-bit program gets no file virtualization, and a standard user cannot write to the
// Windows directory, where the bare name would put the profile. So the 64-bit program keeps
// it per user, in %APPDATA%\Quorvale\Quorvale. On the first start there, a profile left in
// the Windows directory is taken over, so nothing stored before is lost. Should the folder
// not be found, the bare name keeps the program working as before.
static const char* PerUserSettingsProfile() {
    static char path[MAX_PATH];
    char folder[MAX_PATH];
    if (SHGetFolderPathA(NULL, CSIDL_APPDATA | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, folder) != S_OK ||
        lstrlenA(folder) + 20 > MAX_PATH)
        return "Quorvale";
    lstrcatA(folder, "\\Quorvale");
    CreateDirectoryA(folder, NULL);
    wsprintfA(path, "%s\\Quorvale", folder);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        char earlier[MAX_PATH];
        const UINT length = GetWindowsDirectoryA(earlier, MAX_PATH);
        if (length > 0 && length + 10 < MAX_PATH) {
            lstrcatA(earlier, "\\Quorvale");
            CopyFileA(earlier, path, TRUE);
        }
    }
    return path;
}

const char* const SettingsProfile = PerUserSettingsProfile();
#else
const char* const SettingsProfile = "Quorvale";
#endif

int WriteSettingInt(LPCSTR section, LPCSTR key, LONG value, LPCSTR fileName) {
    char text[1024];
    wsprintfA(text, "%d", (int)value);
    WritePrivateProfileStringA(section, key, text, fileName);
    return 0;
}
