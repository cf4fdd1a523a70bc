/*
 * Makes folders and files owner-only from the moment they exist, by passing the mode to mkdir and
 * open instead of changing it afterwards.
 */
#include "data/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vestamor {

namespace {

constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;
constexpr mode_t kPrivateFolder = S_IRWXU;

}  // namespace

bool MakePrivateFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // A folder that already exists is accepted with whatever mode it has.
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    // Creates missing parents first, each 0700; the recursion ends at the root, whose parent is
    // itself.
    if (parent != path && !MakePrivateFolder(parent))
        return false;
    // The umask can only take permissions away, never add them.
    return ::mkdir(QFile::encodeName(path).constData(), kPrivateFolder) == 0 || (errno == EEXIST && QFileInfo(path).isDir());
}

bool CreatePrivateFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFile);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
}

}  // namespace vestamor
