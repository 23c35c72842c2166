/*
 * Builds a throwaway copy of the program and its data folder under the system temp directory. The
 * folder name holds the test's name and the process id, so separate runs do not share a folder.
 * Tests then spoil chosen data files, hand the tree to the unprivileged user when running as root,
 * and list the screenshots the program wrote. Unless keep is set, the destructor gives the owner
 * back every permission across the tree and then removes it.
 */
#include "Folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Program.h"
#include "SparseAiff.h"

namespace kitchenRun {

Folder::Folder(const fs::path& executable, const fs::path& dataFolder, const std::string& name)
    : root(fs::temp_directory_path() / ("kitchen-" + name + "-" + std::to_string(getpid()))) {
    // A folder left by an earlier run with the same name and pid would make copy_file throw, since
    // it does not overwrite an existing file.
    fs::remove_all(root);
    fs::create_directories(root);
    exe = root / "kitchen";
    data = root / "data";
    fs::copy_file(executable, exe);
    fs::copy(dataFolder, data, fs::copy_options::recursive);
    // Screenshots copied in from the source folder are dropped, so screenshots() reports only the
    // ones this run made.
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().rfind("screenshot_", 0) == 0) fs::remove(entry.path());
}

Folder::~Folder() {
    if (keep) return;
    // Faults may have taken the permissions away; give them back so the folder can go.
    std::error_code ignored;
    // The walk below cannot enter a folder it may not read, so root and data are opened up before
    // it starts.
    for (const fs::path& p : {root, data}) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    // Every call here takes an error_code, so the destructor never throws.
    fs::remove_all(root, ignored);
}

void Folder::spoil(const std::string& relative, Fault fault) {
    const fs::path p = data / relative;
    switch (fault) {
        case Missing: fs::remove(p); break;
        case Unreadable: fs::permissions(p, fs::perms::none); break;
        case NotItsKind: std::ofstream(p, std::ios::trunc) << "a shopping list: eggs, flour, milk\n"; break;
        case Empty: std::ofstream(p, std::ios::trunc); break;
        // The comma sequences the calls: the file goes first, then a FIFO takes its name.
        case Fifo: fs::remove(p), mkfifo(p.c_str(), 0644); break;
        case AFolder: fs::remove(p), fs::create_directory(p); break;
        // The file keeps its first 100000 bytes; a smaller file is padded with zeros up to that
        // size.
        case CutShort: fs::resize_file(p, 100000); break;
        case ClaimsGigabytes: writeSparseAiff(p, 1u << 28); break;
    }
}

void Folder::handOver() const {
    if (geteuid() != 0) return;
    // lchown changes each link itself, not its target. The first failure stops the hand-over and
    // leaves the rest owned by root.
    if (lchown(root.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) return;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (lchown(it->path().c_str(), kUnprivilegedId, kUnprivilegedId) != 0) return;
}

std::vector<fs::path> Folder::screenshots() const {
    std::vector<fs::path> found;
    std::error_code ignored;
    // An absent data folder yields an empty list rather than an exception.
    for (auto it = fs::directory_iterator(data, ignored); it != fs::directory_iterator(); it.increment(ignored))
        if (it->path().filename().string().rfind("screenshot_", 0) == 0) found.push_back(it->path());
    return found;
}

}  // namespace kitchenRun
