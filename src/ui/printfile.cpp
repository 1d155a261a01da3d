#include "printfile.h"

#include <QFile>
#include <QPrinter>

#include "atomicfile.h"

namespace pravex {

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

void PrintFile::Commit()
{
    if (file_) file_->Commit();
}

}  // namespace pravex
