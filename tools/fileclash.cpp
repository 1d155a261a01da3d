#include "tools/fileclash.h"

#include <sys/stat.h>

#include "scenario/savetarget.h"

namespace pravex {

namespace {

// What a name stands for, as far as writing to it can destroy it: a regular
// file (name empty), or a name still free in a folder.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> RegularFile(const struct stat& info)
{
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, {}};
}

// A name not there yet (or a link that dangles) by the folder it would be
// made in, the folder reached through its own links and spellings.
std::optional<FileIdentity> FreeName(const std::string& file)
{
    const std::string name = file.substr(file.find_last_of('/') + 1);
    struct stat folder{};
    if (name.empty() || ::stat(FolderOf(file).c_str(), &folder) != 0) return std::nullopt;
    return FileIdentity{folder.st_dev, folder.st_ino, name};
}

std::optional<FileIdentity> IdentityOf(const NamedFile& file, bool input)
{
    if (file.path.empty()) return std::nullopt;
    const SaveTarget target = FindSaveTarget(file.path);
    struct stat info{};
    if (target.descriptor >= 0) {
        // Written through the descriptor, in place; read from it whole.
        if (!input || ::fstat(target.descriptor, &info) != 0) return std::nullopt;
        return RegularFile(info);
    }
    if (::stat(file.path.c_str(), &info) == 0) return RegularFile(info);
    if (target.kind == FileKind::Missing && target.error == 0) return FreeName(target.file);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> OutputClash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs)
{
    std::vector<std::optional<FileIdentity>> read, written;
    for (const NamedFile& in : inputs) read.push_back(IdentityOf(in, true));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& out = outputs[i];
        written.push_back(IdentityOf(out, false));
        if (!written.back()) continue;
        for (std::size_t j = 0; j < inputs.size() && !out.mayRewriteInput; ++j)
            if (read[j] == written.back()) return out.option + " names the input file " + inputs[j].path;
        for (std::size_t j = 0; j < i; ++j)
            if (written[j] == written.back())
                return out.option + " names the same file as " + outputs[j].option + ": " + outputs[j].path;
    }
    return std::nullopt;
}

}  // namespace pravex
