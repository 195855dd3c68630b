#pragma once

// A folder made read-only for a while, as a disk that refuses every write: the folder is
// bound onto itself and the binding remounted read-only, so even root gets EROFS while
// the files stay readable. Needs the right to mount (root); mounted() says whether it
// took. Undone when it goes.

#include <QFile>
#include <QString>
#include <sys/mount.h>

namespace quolva::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(QFile::encodeName(path)) {
        if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_bound = true;
        m_readOnly =
            ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder() {
        if (m_bound)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool mounted() const { return m_readOnly; }

private:
    QByteArray m_path;
    bool m_bound = false;
    bool m_readOnly = false;
};

} // namespace quolva::test
