#pragma once

#include "DevicePixelPicture.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// A picture drawn into a circle the size of the item, filling it (cropped when its
// shape is not the item's): the round avatar of a server. With a `cornerRadius` of 0
// or more the picture fills a rounded rectangle instead (a flag beside a number). The picture is `source`
// (SVG or raster, from a file or the resources) when set, else the country flag of
// the two-letter `code` from <exe dir>/share/flags/<code>.svg (QUOLVA_FLAGS_DIR
// names another folder). `loaded` is false when there is no picture; then nothing
// is drawn. It is drawn as a DevicePixelPicture.
// The base is named in full so that the QML type registration finds it.
class RoundFlagImage : public quolva::DevicePixelPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
public:
    explicit RoundFlagImage(QQuickItem* parent = nullptr);

    QString code() const { return m_code; }
    void setCode(const QString& code);
    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    bool loaded() const { return !m_file.isEmpty(); }
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    QImage render(const QSize& pixels) const override;

    static QString flagsDirectory();
    // The flag picture's file for a country code, or "" when there is none.
    static QString flagFile(const QString& code);

Q_SIGNALS:
    void codeChanged();
    void sourceChanged();
    void loadedChanged();
    void cornerRadiusChanged();

private:
    void resolve();

    QString m_code;
    QUrl m_source;
    QString m_file;
    qreal m_cornerRadius = -1; // below 0: a circle
};

} // namespace quolva
