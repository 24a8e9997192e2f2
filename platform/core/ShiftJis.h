// Shift-JIS (code page 932): the text of every "A" call, both ways across the boundary.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Decodes code page 932 bytes exactly as Windows does (0x5C stays a backslash, also as the
// trail byte of a double-byte character). A negative length reads up to the terminating
// NUL; a null pointer is the empty string.
QString DecodeShiftJis(const char* bytes, qsizetype length = -1);

// Encodes text as code page 932 bytes, without a terminating NUL. Characters the code page
// lacks become '?', as the system's conversion does.
QByteArray EncodeShiftJis(const QString& text);

}  // namespace platform
