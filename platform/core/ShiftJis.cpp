// The one Shift-JIS codec of the platform layer, shared by GDI text and the dialog controls.
#include "ShiftJis.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace platform {

namespace {

// windows-31j is code page 932 itself; glibc's SHIFT_JIS would turn 0x5C into a yen sign.
const char* const kCodePage932 = "windows-31j";

bool IsLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

}  // namespace

QString DecodeShiftJis(const char* bytes, qsizetype length) {
    if (bytes == nullptr) return QString();
    if (length < 0) length = static_cast<qsizetype>(std::strlen(bytes));
    // A fresh decoder per call: a decoder keeps a dangling lead byte for the next call.
    QStringDecoder decoder(kCodePage932);
    return decoder.decode(QByteArrayView(bytes, length));
}

QByteArray EncodeShiftJis(const QString& text) {
    QStringEncoder encoder(kCodePage932);
    const QByteArray encoded = encoder.encode(text);
    // The converter writes 0xFC 0xFC, a code the page leaves unassigned, for a character it
    // lacks; the system writes its default character '?' there.
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(encoded[i]);
        if (IsLeadByte(byte) && i + 1 < encoded.size()) {
            if (byte == 0xFC && static_cast<unsigned char>(encoded[i + 1]) == 0xFC) {
                bytes.append('?');
            } else {
                bytes.append(encoded[i]);
                bytes.append(encoded[i + 1]);
            }
            ++i;
        } else {
            bytes.append(encoded[i]);
        }
    }
    return bytes;
}

}  // namespace platform
