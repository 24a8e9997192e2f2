// EnumDisplaySettingsA for the primary display device.
//
// Order of the modes: by colour depth 8, 16, 32; within one depth by width, then height,
// then refresh rate, all ascending (so the smallest size comes first, as Windows lists
// them), or in the host's own order when it asks for that (the virtual display does, to
// check that the program relies on no order). Every size the host offers appears at each
// depth and at each of its refresh rates.
// ENUM_CURRENT_SETTINGS and ENUM_REGISTRY_SETTINGS give the mode the screen has now, at the
// depth set through DirectDraw (32 when none is set).
//
// Left out: other display devices (FALSE), the EDS_* flags of EnumDisplaySettingsExA, and
// the printer fields of DEVMODEA (left as the caller had them).
#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "DirectDrawState.h"
#include "DisplayHost.h"
#include "windows.h"

namespace {

const char PrimaryDeviceName[] = "\\\\.\\DISPLAY1";
const DWORD Depths[] = {8, 16, 32};
const DWORD RegistrySettings = static_cast<DWORD>(-2);

bool IsPrimaryDevice(LPCSTR name) {
    if (!name) return true;
    for (size_t i = 0;; ++i) {
        const char a = name[i], b = PrimaryDeviceName[i];
        const char la = (a >= 'A' && a <= 'Z') ? a - 'A' + 'a' : a;
        const char lb = (b >= 'A' && b <= 'Z') ? b - 'A' + 'a' : b;
        if (la != lb) return false;
        if (a == 0) return true;
    }
}

std::vector<platform::HostMode> DistinctModes() {
    platform::DisplayHost& host = platform::Host();
    std::vector<platform::HostMode> modes = host.Modes();
    auto key = [](const platform::HostMode& m) { return std::make_tuple(m.width, m.height, m.refreshHz); };
    if (host.ModesUnsorted()) {
        // Each mode where it first appears.
        std::vector<platform::HostMode> first;
        for (const platform::HostMode& mode : modes) {
            bool seen = false;
            for (const platform::HostMode& kept : first) seen = seen || key(kept) == key(mode);
            if (!seen) first.push_back(mode);
        }
        modes = std::move(first);
    } else {
        std::sort(modes.begin(), modes.end(),
                  [&](const platform::HostMode& a, const platform::HostMode& b) { return key(a) < key(b); });
        modes.erase(
                std::unique(modes.begin(), modes.end(),
                            [&](const platform::HostMode& a, const platform::HostMode& b) { return key(a) == key(b); }),
                modes.end());
    }
    modes.erase(std::remove_if(modes.begin(), modes.end(),
                               [](const platform::HostMode& m) { return m.width <= 0 || m.height <= 0; }),
                modes.end());
    return modes;
}

void Fill(DEVMODEA* record, const platform::HostMode& mode, DWORD bitsPerPixel) {
    std::memset(record->dmDeviceName, 0, sizeof(record->dmDeviceName));
    std::memcpy(record->dmDeviceName, PrimaryDeviceName, sizeof(PrimaryDeviceName));
    record->dmSize = sizeof(DEVMODEA);
    record->dmDriverExtra = 0;
    record->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    record->dmBitsPerPel = bitsPerPixel;
    record->dmPelsWidth = static_cast<DWORD>(mode.width);
    record->dmPelsHeight = static_cast<DWORD>(mode.height);
    record->dmDisplayFlags = 0;
    record->dmDisplayFrequency = static_cast<DWORD>(mode.refreshHz > 0 ? mode.refreshHz : 60);
}

}  // namespace

BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, DEVMODEA* mode) {
    if (!mode || !IsPrimaryDevice(deviceName)) return FALSE;
    if (modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == RegistrySettings) {
        Fill(mode, platform::Host().CurrentMode(), static_cast<DWORD>(platform::CurrentDisplayBitsPerPixel()));
        return TRUE;
    }
    const std::vector<platform::HostMode> modes = DistinctModes();
    const size_t total = modes.size() * (sizeof(Depths) / sizeof(Depths[0]));
    if (modeNumber >= total) return FALSE;
    Fill(mode, modes[modeNumber % modes.size()], Depths[modeNumber / modes.size()]);
    return TRUE;
}
