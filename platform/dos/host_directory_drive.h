// The kind of drive over a host directory: the file services' side of a HostDrive (its lookups
// below the root descriptor), with host files opened through it. Private to platform/dos.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/dos/drive.h"
#include "platform/dos/host_drive.h"

namespace dos::detail {

class HostDirectoryDrive final : public Drive {
  public:
    // A drive over dir (made absolute); its descriptor is opened once dir exists.
    explicit HostDirectoryDrive(const std::filesystem::path& dir)
        : host_(std::make_shared<HostDrive>(dir)) {}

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
    bool FlushDirectory(const Resolved& dir) override;
    bool SameEntry(const Resolved& a, const Resolved& b) const override;
    bool SetReadOnly(const Resolved& r, bool readOnly) override;
    bool Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                std::vector<FindData>& out) const override;
    bool SearchNames(const Resolved& dir, std::string_view pattern, unsigned attrib,
                     FoundNames& out) const override;
    std::optional<uint64_t> FreeBytes() override;
    std::optional<std::filesystem::path> HostPath(const Resolved& r) const override;
    std::filesystem::path HostRoot() override;
    UniqueFd OpenToHold(const Resolved& r) const override;
    UniqueFd OpenDirectory(const Resolved& r) const override;

  private:
    // Opens what a resolved path names and describes it (st); fails with the DOS error and
    // returns an invalid descriptor when it cannot.
    UniqueFd OpenTarget(const Resolved& r, int flags, struct stat& st) const;

    // Shared with the searches under way, which describe their entries as they go.
    std::shared_ptr<HostDrive> host_;
};

}  // namespace dos::detail
