// Printing to a PDF file as every save writes a file (see atomicfile.h): the
// pages go to a temporary file beside the chosen one (links followed, a file
// the user may not write refused), and replace it only when the last page is
// written. A job cancelled or failed before then leaves the previous file as
// it was. Printing to a printer goes on as before.
#pragma once

#include <QString>

#include <memory>

class QPrinter;

namespace pravex {

class AtomicFile;

class PrintFile {
public:
    // For a printer that writes a PDF file: opens the temporary file and
    // points the printer at it (AtomicFileError for a refused target).
    explicit PrintFile(QPrinter& printer);
    PrintFile(const PrintFile&) = delete;
    PrintFile& operator=(const PrintFile&) = delete;
    // Points the printer at the chosen file again; without Commit the
    // temporary file goes.
    ~PrintFile();

    bool IsFile() const { return file_ != nullptr; }
    // The chosen file: the name a message gives the job's output.
    const QString& Name() const { return name_; }
    // After the job has ended: the pages replace the chosen file, once they
    // are found whole (AtomicFileError when they are not).
    void Commit();

private:
    void CheckWhole() const;

    QPrinter& printer_;
    QString name_;
    std::unique_ptr<AtomicFile> file_;
};

}  // namespace pravex
