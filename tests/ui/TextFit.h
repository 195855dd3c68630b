#pragma once

// A check over a screen's items: every shown text that wraps, laid out by a layout,
// stands exactly as high as its lines at its present width. A layout that measured a text at another width
// (nested layouts laying out an item made while the window runs) can leave it with
// the old height: a blank band under short texts, or cut-off lines under long ones.

#include <QQuickItem>
#include <QStringList>
#include <QTest>

namespace quolva::testing {

namespace detail {

inline bool shownInWindow(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    }
    return true;
}

inline void collectMisfits(QQuickItem* item, QStringList& misfits) {
    if (!shownInWindow(item))
        return;
    // Only a layout sets a text's height for it; a text given its own height (to
    // stand as high as a button beside it, say) means that height.
    const bool laidOut = item->parentItem() && item->parentItem()->inherits("QQuickLayout");
    if (laidOut && item->inherits("QQuickText") && item->property("wrapMode").toInt() != 0) {
        // The text's own height for its width: its lines times the line height, and its padding.
        const qreal own = item->implicitHeight();
        if (qAbs(item->height() - own) > 0.5) {
            const QString name =
                item->objectName().isEmpty()
                    ? QLatin1Char('"') + item->property("text").toString().left(40) + QLatin1Char('"')
                    : item->objectName();
            misfits.append(QStringLiteral("%1: %2 px high for %3 line(s) of %4 px at width %5")
                               .arg(name)
                               .arg(item->height())
                               .arg(item->property("lineCount").toInt())
                               .arg(own)
                               .arg(item->width()));
        }
    }
    for (QQuickItem* child : item->childItems())
        collectMisfits(child, misfits);
}

} // namespace detail

// The shown wrapping texts under root whose height differs from their lines', one
// description each; empty when every text fits.
inline QStringList textsNotAsHighAsTheirLines(QQuickItem* root) {
    QStringList misfits;
    if (root)
        detail::collectMisfits(root, misfits);
    return misfits;
}

// The same as one message for a failed check; empty when every text fits.
inline QString textMisfitReport(QQuickItem* root) {
    return textsNotAsHighAsTheirLines(root).join(QLatin1Char('\n'));
}

} // namespace quolva::testing

// Fails with the texts under root that still stand at another height than their
// lines once the layouts have had their time (items just made are laid out at the
// next frame, which a busy machine can hold back).
#define QUOLVA_VERIFY_TEXTS_FIT(root)                                                                        \
    QTRY_VERIFY2(::quolva::testing::textMisfitReport(root).isEmpty(),                                        \
                 qPrintable(::quolva::testing::textMisfitReport(root)))
