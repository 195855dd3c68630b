#pragma once

#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quolva {

// A picture (SVG or raster, from a file or the resources) drawn into a circle the
// size of the item: the round flag avatar. Draws nothing for an empty or unreadable
// source.
class RoundFlagImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)
public:
    explicit RoundFlagImage(QQuickItem* parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    bool loaded() const { return m_loaded; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();

private:
    QString localPath() const;
    QUrl m_source;
    bool m_loaded = false;
};

} // namespace quolva
