// Replacing a file safely: the new content goes to a temporary file in the
// target's folder, is flushed to disk, and is renamed over the target only
// when every byte was written. A failure at any step leaves the previous file
// as it was and removes the temporary file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pravex {

class AtomicFileError : public std::runtime_error {
public:
    enum class Stage { Create, Write, Commit };
    AtomicFileError(Stage stage, int error, const std::string& path);
    Stage stage() const { return stage_; }
    int error() const { return error_; }  // errno; ENOSPC for a short write
private:
    Stage stage_;
    int error_;
};

class AtomicFile {
public:
    explicit AtomicFile(std::string path);  // creates the temporary file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // without Commit: removes the temporary file

    void Write(std::string_view bytes);
    void Commit();  // flush, keep the target's permissions, rename over it
    const std::string& path() const { return path_; }

private:
    void Discard();
    std::string path_;    // what the caller named
    std::string target_;  // where the bytes go: the file a symbolic link names
    std::string temp_;
    int fd_ = -1;
};

// The whole content in one go.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// How both front ends word a failure to save a file under the name the user
// gave: "Cannot create file NAME", "Cannot write file NAME: reason" or
// "Cannot replace file NAME: reason", the reason being the system's text for
// the error (in the C library's locale).
std::string AtomicFileMessage(const AtomicFileError& error, const std::string& name);

}  // namespace pravex
