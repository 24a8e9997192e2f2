// kernel32/user32 text and arithmetic helpers: MulDiv, lstrcpyA, lstrcatA, lstrlenA, wsprintfA.
// wsprintfA is the C library's formatting limited to the system's 1024-byte output;
// its floating-point conversions (which the system lacks) are not used by the program.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "windows.h"

int WINAPI MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    int64_t product = static_cast<int64_t>(number) * numerator;
    // Round half away from zero, as the system does.
    int64_t half = (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    int64_t magnitude = (product < 0 ? -product : product) + half;
    int64_t quotient = magnitude / (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator);
    if (negative) quotient = -quotient;
    if (quotient > INT32_MAX || quotient < INT32_MIN) return -1;
    return static_cast<int>(quotient);
}

LPSTR WINAPI lstrcpyA(LPSTR destination, LPCSTR source) {
    if (destination == nullptr || source == nullptr) return nullptr;
    return std::strcpy(destination, source);
}

LPSTR WINAPI lstrcatA(LPSTR destination, LPCSTR source) {
    if (destination == nullptr || source == nullptr) return nullptr;
    return std::strcat(destination, source);
}

int WINAPI lstrlenA(LPCSTR text) {
    if (text == nullptr) return 0;
    return static_cast<int>(std::strlen(text));
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    constexpr int SystemLimit = 1024;
    if (buffer == nullptr || format == nullptr) return 0;
    va_list arguments;
    va_start(arguments, format);
    int wanted = std::vsnprintf(buffer, SystemLimit, format, arguments);
    va_end(arguments);
    if (wanted < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return wanted < SystemLimit ? wanted : SystemLimit - 1;
}
