#include "install/control/write_through.h"

#include <algorithm>
#include <span>
#include <utility>

#include "install/script/error_codes.h"
#include "install/script/messages.h"
#include "platform/dos/dos.h"

namespace install {

namespace {

// The directory that holds a full DOS path ("C:\A\B.TXT" gives "C:\A", "C:\A" gives "C:\");
// empty for a root.
std::string Parent(std::string_view path) {
    const std::size_t cut = path.find_last_of('\\');
    if (cut == std::string_view::npos || cut + 1 >= path.size()) {
        return {};
    }
    const std::size_t root = path.find('\\');
    return std::string(path.substr(0, cut == root ? cut + 1 : cut));
}

// The files of one batch, open while the disk takes their writes.
struct Batch {
    std::vector<std::string> paths;
    std::vector<dos::File> files;
    dos::PendingFlush flush;

    std::vector<dos::Handle> Handles() const {
        std::vector<dos::Handle> handles;
        handles.reserve(files.size());
        for (const dos::File& file : files) {
            handles.push_back(file.get());
        }
        return handles;
    }
};

// Opens the files of paths that are still there.
ScriptResult OpenBatch(ScriptState& s, std::span<const std::string> paths, Batch& batch) {
    for (const std::string& path : paths) {
        dos::File file(dos::Open(path, dos::kRead));
        if (!file) {
            if (!dos::Exists(path)) {
                continue;  // deleted since (by a later record): nothing of it to keep
            }
            ReportError(s, ErrorCode::DiskFull, {path});
            return ScriptResult::Failed();
        }
        batch.paths.push_back(path);
        batch.files.push_back(std::move(file));
    }
    return ScriptResult::Done();
}

// Waits for a batch's writes; after a failure each file is written through on its own, so that
// the one that failed is named.
ScriptResult FinishBatch(ScriptState& s, Batch& batch) {
    if (batch.flush.Wait()) {
        return ScriptResult::Done();
    }
    for (std::size_t i = 0; i < batch.files.size(); ++i) {
        if (!dos::Flush(batch.files[i].get())) {
            ReportError(s, ErrorCode::DiskFull, {batch.paths[i]});
            return ScriptResult::Failed();
        }
    }
    return ScriptResult::Done();  // each on its own went through
}

}  // namespace

void InstalledTree::AddFile(std::string_view path) {
    std::string file = dos::FullPath(path).value_or(std::string(path));
    if (seen_.insert(file).second) {
        files_.push_back(std::move(file));
    }
}

void InstalledTree::AddDirectory(std::string_view path) {
    std::string directory = dos::FullPath(path).value_or(std::string(path));
    while (directory.size() > 3 && directory.back() == '\\') {
        directory.pop_back();  // "C:\APP\" names "C:\APP"
    }
    if (std::find(directories_.begin(), directories_.end(), directory) == directories_.end()) {
        directories_.push_back(std::move(directory));
    }
}

std::vector<std::string> InstalledTree::Directories() const {
    std::set<std::string> all;
    const auto addWithParents = [&all](std::string directory) {
        while (!directory.empty() && all.insert(directory).second) {
            directory = Parent(directory);
        }
    };
    for (const std::string& file : files_) {
        addWithParents(Parent(file));
    }
    for (const std::string& directory : directories_) {
        addWithParents(directory);
    }
    std::vector<std::string> out(all.begin(), all.end());
    // Deepest first: a directory's entry in its parent is written after what it names.
    const auto depth = [](const std::string& directory) {
        return std::count(directory.begin(), directory.end(), '\\') -
               (directory.back() == '\\' ? 1 : 0);  // a root ends in its only backslash
    };
    std::stable_sort(out.begin(), out.end(), [&depth](const std::string& a, const std::string& b) {
        return depth(a) > depth(b);
    });
    return out;
}

ScriptResult WriteThrough(ScriptState& s, const InstalledTree& tree) {
    const std::vector<std::string>& files = tree.files();
    Batch writing;  // its writes go to the disk while the next batch is opened
    for (std::size_t from = 0; from < files.size(); from += InstalledTree::kBatch) {
        Batch next;
        const std::size_t count = std::min(InstalledTree::kBatch, files.size() - from);
        if (!OpenBatch(s, std::span(files).subspan(from, count), next)) {
            writing.flush.Wait();
            return ScriptResult::Failed();
        }
        next.flush = dos::StartFlushTogether(next.Handles());
        if (!FinishBatch(s, writing)) {
            next.flush.Wait();
            return ScriptResult::Failed();
        }
        writing = std::move(next);
    }
    if (!FinishBatch(s, writing)) {
        return ScriptResult::Failed();
    }
    for (const std::string& directory : tree.Directories()) {
        if (!dos::FlushDirectory(directory) && dos::IsDirectory(directory)) {
            ReportError(s, ErrorCode::DiskFull, {directory});
            return ScriptResult::Failed();
        }
    }
    return ScriptResult::Done();
}

}  // namespace install
