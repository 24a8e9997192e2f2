// Writes the program's icon (a Windows .ico) as the PNG files of a hicolor icon theme:
//   iconexport ICO OUTDIR NAME SIZE...   ->  OUTDIR/SIZExSIZE/apps/NAME.png
// A size the .ico holds is copied as it is. A larger one is enlarged from the largest
// image whose size divides it, pixel for pixel, so the pixel-drawn icon stays sharp;
// other sizes are scaled smoothly from the next larger image.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <map>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);  // for Qt's image format plugins
    if (argc < 5) {
        std::fprintf(stderr, "usage: iconexport ICO OUTDIR NAME SIZE...\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    std::map<int, QImage> images;  // square images by size
    do {
        QImage image = reader.read();
        if (image.isNull() || image.width() != image.height()) continue;
        QImage& kept = images[image.width()];
        if (kept.isNull() || image.depth() > kept.depth()) kept = image.convertToFormat(QImage::Format_ARGB32);
    } while (reader.jumpToNextImage());
    if (images.empty()) {
        std::fprintf(stderr, "iconexport: no square image in %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "iconexport: bad size %s\n", argv[i]);
            return 2;
        }
        QImage out;
        auto exact = images.find(size);
        if (exact != images.end()) {
            out = exact->second;
        } else {
            for (auto it = images.rbegin(); it != images.rend() && out.isNull(); ++it)
                if (it->first < size && size % it->first == 0)
                    out = it->second.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            if (out.isNull()) {
                auto larger = images.upper_bound(size);
                const QImage& from = larger != images.end() ? larger->second : images.rbegin()->second;
                out = from.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        QDir().mkpath(dir);
        const QString path = QStringLiteral("%1/%2.png").arg(dir, name);
        if (!out.save(path, "PNG")) {
            std::fprintf(stderr, "iconexport: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
