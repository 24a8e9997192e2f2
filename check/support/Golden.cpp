/*
 * Compares a drawn pixel buffer with a PNG kept in the source tree, or rewrites that PNG when
 * QUORVALE_UPDATE_GOLDEN is exactly "1". The buffer is turned into a 32-bit RGB QImage and the
 * golden file is loaded and converted to the same format. A size difference ends the check early.
 * Otherwise pixels are compared channel by channel, with an allowance that is nonzero only inside
 * the caller's tolerant rectangles. On a mismatch the drawing and a diff picture are saved in the
 * current directory and named in the failure message.
 */
#include "Golden.h"

#include <QDir>
#include <QImage>
#include <cstdlib>
#include <iostream>
#include <gtest/gtest.h>
#include <sstream>

namespace testsupport {

namespace {

QImage ToImage(const platform::PixelBuffer& buffer) {
    QImage image(buffer.width(), buffer.height(), QImage::Format_RGB32);
    // The conversion writes straight into the image's rows, and bytesPerLine is passed so that
    // rows with padding still line up.
    platform::ConvertToXrgb(buffer, reinterpret_cast<uint32_t*>(image.bits()), static_cast<int>(image.bytesPerLine()));
    return image;
}

// Rectangles are half-open: RECT {0, 0, 10, 5} covers x 0..9 and y 0..4, so (10, 4) is outside. An
// empty list makes no pixel tolerant.
bool Tolerant(const std::vector<RECT>& regions, int x, int y) {
    for (const RECT& r : regions)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

}  // namespace

std::string GoldenPath(const std::string& name) {
    // QUORVALE_SOURCE_DIR is a compile-time string, so the name "menu" gives
    // <source>/check/golden/menu.png.
    return std::string(QUORVALE_SOURCE_DIR) + "/check/golden/" + name + ".png";
}

void ExpectMatchesGolden(const platform::PixelBuffer& buffer, const std::string& name,
                         const std::vector<RECT>& tolerantRegions, int tolerance) {
    const QImage actual = ToImage(buffer);
    const QString path = QString::fromStdString(GoldenPath(name));
    const char* update = std::getenv("QUORVALE_UPDATE_GOLDEN");
    // Any other value, such as "0" or "true", compares instead of writing.
    if (update && std::string(update) == "1") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(actual.save(path, "PNG")) << "could not write " << path.toStdString();
        std::cout << "[ golden  ] wrote " << path.toStdString() << "\n";
        return;
    }
    const QString actualPath = QDir::current().absoluteFilePath(QString::fromStdString(name + ".actual.png"));
    const QString diffPath = QDir::current().absoluteFilePath(QString::fromStdString(name + ".diff.png"));
    QImage expected;
    // When the golden file is missing or unreadable, this run's drawing is saved so it can be
    // inspected or copied into place.
    if (!expected.load(path, "PNG")) {
        actual.save(actualPath, "PNG");
        ADD_FAILURE() << "golden image " << path.toStdString()
                      << " is missing; run with QUORVALE_UPDATE_GOLDEN=1 to create it (this run's image: "
                      << actualPath.toStdString() << ")";
        return;
    }
    // A loaded PNG may have alpha or a palette; after conversion both images' rows read as QRgb
    // arrays of the same layout.
    expected = expected.convertToFormat(QImage::Format_RGB32);
    // The loop below indexes both images by actual's width and height, so differing sizes must
    // stop here.
    if (expected.size() != actual.size()) {
        actual.save(actualPath, "PNG");
        ADD_FAILURE() << "golden " << name << " is " << expected.width() << "x" << expected.height()
                      << " but the drawing is " << actual.width() << "x" << actual.height() << " (written to "
                      << actualPath.toStdString() << ")";
        return;
    }
    // Differences show in red on a faded copy of the golden image.
    QImage diff(actual.size(), QImage::Format_RGB32);
    long count = 0;
    int firstX = -1, firstY = -1;
    QRgb firstExpected = 0, firstActual = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const QRgb* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const int dr = std::abs(qRed(a[x]) - qRed(e[x]));
            const int dg = std::abs(qGreen(a[x]) - qGreen(e[x]));
            const int db = std::abs(qBlue(a[x]) - qBlue(e[x]));
            // Worked case: expected (10, 20, 30) against actual (12, 20, 27) gives 2, 0 and 3, so
            // worst is 3. That fails outside a tolerant region, and passes inside one whose
            // tolerance is 3.
            const int worst = std::max(dr, std::max(dg, db));
            const int allowed = Tolerant(tolerantRegions, x, y) ? tolerance : 0;
            if (worst > allowed) {
                // Only the first mismatch is kept for the message; count goes on counting all of
                // them.
                if (count == 0) {
                    firstX = x;
                    firstY = y;
                    firstExpected = e[x];
                    firstActual = a[x];
                }
                ++count;
                d[x] = qRgb(255, 0, 0);
            } else {
                // Faded grey ranges from 64 to 127; for example a white golden pixel gives 255 / 4
                // + 64 = 127, so the red marks stand out.
                const int grey = qGray(e[x]) / 4 + 64;
                d[x] = qRgb(grey, grey, grey);
            }
        }
    }
    if (count == 0) return;
    actual.save(actualPath, "PNG");
    diff.save(diffPath, "PNG");
    std::ostringstream message;
    message << std::hex;
    // The count is printed in decimal and the colours in hex; & 0xFFFFFF drops the alpha byte, so
    // 0xFF336699 prints as 336699.
    message << "drawing differs from golden " << path.toStdString() << " in " << std::dec << count
            << " pixel(s); first at (" << firstX << ", " << firstY << "): expected RGB 0x" << std::hex
            << (firstExpected & 0xFFFFFF) << ", got 0x" << (firstActual & 0xFFFFFF)
            << ". Written: " << actualPath.toStdString() << " and " << diffPath.toStdString()
            << "; set QUORVALE_UPDATE_GOLDEN=1 to accept the new drawing.";
    ADD_FAILURE() << message.str();
}

}  // namespace testsupport
