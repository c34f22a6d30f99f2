// A drive held in memory: a tree of directories and files with DOS names, attributes and times,
// and a free-space figure that files use up as they grow. No host file stands behind it and no
// other process sees it; files opened on it keep their bytes while they are open. Private to
// platform/dos.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace dos::detail {

struct MemoryNode;
struct MemorySpace;

class MemoryDrive final : public Drive {
  public:
    explicit MemoryDrive(const MemoryDriveConfig& config);
    ~MemoryDrive() override;

    bool Locate(const std::vector<std::string>& parts, Resolved& r) override;
    bool Describe(const Resolved& r, EntryInfo& info) const override;
    std::unique_ptr<DriveFile> OpenFile(FileSystem::Impl& fs, const Resolved& r,
                                        unsigned flags) override;
    bool MakeDirectory(const Resolved& r) override;
    bool RemoveDirectory(const Resolved& r) override;
    bool Remove(const Resolved& r, int64_t& freed) override;
    bool Rename(const Resolved& from, const Resolved& to, const std::string& name, bool replace,
                int64_t& replaced) override;
    bool Exchange(const Resolved& from, const Resolved& to, bool& exchanged) override;
    bool SameEntry(const Resolved& a, const Resolved& b) const override;
    bool SetReadOnly(const Resolved& r, bool readOnly) override;
    bool Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                std::vector<FindData>& out) const override;
    std::optional<uint64_t> FreeBytes() override;
    std::optional<uint64_t> MemoryId() const override { return id_; }
    bool FlushDirectory(const Resolved& dir) override;

  private:
    // The node the components name, or nullptr.
    std::shared_ptr<MemoryNode> Find(const std::vector<std::string>& parts) const;
    // The directory that holds the last component, or nullptr.
    std::shared_ptr<MemoryNode> Parent(const std::vector<std::string>& parts) const;
    // A new entry in an existing directory; nullptr (NotFound) for a name the drive cannot hold.
    std::shared_ptr<MemoryNode> Add(MemoryNode& dir, const std::string& name, bool directory);
    // Makes the directories of a path that are missing, all but the last `leave` components;
    // the last directory, or nullptr when a file is in the way.
    std::shared_ptr<MemoryNode> MakeDirectories(const std::vector<std::string>& parts,
                                                std::size_t leave);
    // Takes a node out of its directory; a file's bytes stop counting against the space.
    void Detach(MemoryNode& dir, const std::shared_ptr<MemoryNode>& node);

    std::shared_ptr<MemorySpace> space_;
    std::shared_ptr<MemoryNode> root_;
    std::shared_ptr<MemoryDriveLog> log_;
    bool flushesFail_ = false;
    uint64_t id_ = 0;
};

}  // namespace dos::detail
