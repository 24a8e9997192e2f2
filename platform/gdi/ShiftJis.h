// Shift-JIS (code page 932) text as the "A" calls receive it.
#pragma once

#include <QString>

namespace platform {

// Decodes code page 932 bytes exactly as Windows does (0x5C stays a backslash).
QString DecodeShiftJis(const char* bytes, qsizetype length);

}  // namespace platform
