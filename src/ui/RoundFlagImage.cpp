/*
 * Finds a picture file from a source URL or a country code and paints it, cropped to fill, into a
 * circle or rounded rectangle. The setters for code and source lead to resolve(), which picks the
 * file, reports a change of loaded and calls pictureChanged(). render() then works from the chosen
 * file and the item's size.
 */
#include "RoundFlagImage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace quolva {

namespace {

// The part of a picture of `size` that fills a box of `box`'s shape, centred.
QRectF fillCrop(const QSizeF& size, const QSizeF& box) {
    if (box.isEmpty())
        return QRectF(QPointF(0, 0), size);
    // The smaller ratio gives the largest part that still fits the picture. For a 60x40 picture
    // and a 20x20 box it is min(3, 2) = 2, so the part is 40x40 and starts at x = 10, y = 0.
    const qreal scale = qMin(size.width() / box.width(), size.height() / box.height());
    const QSizeF part = box * scale;
    return QRectF((size.width() - part.width()) / 2, (size.height() - part.height()) / 2, part.width(),
                  part.height());
}

} // namespace

RoundFlagImage::RoundFlagImage(QQuickItem* parent) : DevicePixelPicture(parent) {}

QString RoundFlagImage::flagsDirectory() {
    const QString configured = qEnvironmentVariable("QUOLVA_FLAGS_DIR");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/share/flags");
}

QString RoundFlagImage::flagFile(const QString& code) {
    // Only a plain two-letter code may name a file: the code comes from the
    // subscription and must not reach outside the folder.
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    if (!twoLetters.match(code).hasMatch())
        return {};
    // The file name is lower case, so "DE" and "de" both look for de.svg.
    const QString file = flagsDirectory() + QLatin1Char('/') + code.toLower() + QStringLiteral(".svg");
    return QFileInfo::exists(file) ? file : QString();
}

void RoundFlagImage::setCode(const QString& code) {
    if (code == m_code)
        return;
    m_code = code;
    Q_EMIT codeChanged();
    resolve();
}

void RoundFlagImage::setCornerRadius(qreal radius) {
    setPictureInput(m_cornerRadius, radius, &RoundFlagImage::cornerRadiusChanged);
}

void RoundFlagImage::setSource(const QUrl& source) {
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    resolve();
}

void RoundFlagImage::resolve() {
    QString file;
    // A set source rules out the code: when its file does not exist there is no picture, not the
    // flag instead.
    if (!m_source.isEmpty()) {
        const QString path = pictureFilePath(m_source);
        if (QFileInfo::exists(path))
            file = path;
    } else {
        file = flagFile(m_code);
    }
    // Read before m_file changes, because loaded() is derived from it. Swapping one existing
    // picture for another emits no loadedChanged.
    const bool wasLoaded = loaded();
    m_file = file;
    if (wasLoaded != loaded())
        Q_EMIT loadedChanged();
    pictureChanged();
}

QImage RoundFlagImage::render(const QSize& pixels) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_file.isEmpty() || width() <= 0 || height() <= 0)
        return image;
    QPainter painter(&image);
    // Lets the rest draw in item units: a 24-wide item rendered to 36 pixels is scaled by 1.5.
    painter.scale(pixels.width() / width(), pixels.height() / height());
    const QRectF box(0, 0, width(), height());
    QPainterPath outline;
    if (m_cornerRadius < 0)
        outline.addEllipse(box);
    else
        outline.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(outline);
    if (m_file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(m_file);
        if (renderer.isValid()) {
            const QRectF view = renderer.viewBoxF();
            if (!view.isEmpty())
                renderer.setViewBox(fillCrop(view.size(), box.size()).translated(view.topLeft()));
            renderer.render(&painter, box);
        }
    } else {
        const QImage picture(m_file);
        if (!picture.isNull())
            painter.drawImage(box, picture, fillCrop(QSizeF(picture.size()), box.size()));
    }
    painter.end();
    return image;
}

} // namespace quolva
