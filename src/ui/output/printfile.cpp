#include "ui/output/printfile.h"

#include <QFile>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scenario/atomicfile.h"

namespace pravex {

namespace {

constexpr char kEndMarker[] = "%%EOF";  // a PDF file's last line
constexpr std::size_t kTailBytes = 32;  // holds the marker and the line ends after it

}  // namespace

PrintFile::PrintFile(QPrinter& printer) : printer_(printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return;
    name_ = printer.outputFileName();
    file_ = std::make_unique<AtomicFile>(QFile::encodeName(name_).toStdString());
    // A name without the .pdf suffix keeps the printer's PDF format.
    printer.setOutputFileName(QFile::decodeName(QByteArray::fromStdString(file_->ContentPath())));
}

PrintFile::~PrintFile()
{
    if (file_) printer_.setOutputFileName(name_);
}

// The printer's PDF engine does not tell a write that failed (a full disk,
// a file size limit): a regular file that does not end with the PDF's end
// marker was cut short. The reason is the system's for writing the marker
// after it; the file is given up either way.
void PrintFile::CheckWhole() const
{
    const std::string path = file_->ContentPath();
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    char tail[kTailBytes] = {};
    const off_t from = std::max<off_t>(0, info.st_size - static_cast<off_t>(sizeof tail));
    const ssize_t n = ::pread(fd, tail, sizeof tail, from);
    const std::string_view read(tail, n > 0 ? static_cast<std::size_t>(n) : 0);
    const bool whole = read.find(kEndMarker) != std::string_view::npos;
    int error = EIO;
    if (!whole && ::pwrite(fd, kEndMarker, sizeof kEndMarker - 1, info.st_size) < 0) error = errno;
    ::close(fd);
    if (!whole) throw AtomicFileError(AtomicFileError::Stage::Write, error, QFile::encodeName(name_).toStdString());
}

void PrintFile::Commit()
{
    if (!file_) return;
    CheckWhole();
    file_->Commit();
}

}  // namespace pravex
