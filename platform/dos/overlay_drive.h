// A drive that lies over a hard-disk drive and keeps every change apart from it: reads go
// through to the drive below (by its lookups below its root), and whatever the programs create,
// replace, delete, make, remove or mark is kept in a layer of the overlay's own (in memory, and
// past a bound in unlinked files of a scratch directory). The drive below is only read. What
// the layer holds against the drive is told at the end (Changes). No other process sees the
// layer. Private to platform/dos.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace dos::detail {

struct LayerNode;
struct LayerContent;
struct LayerSpace;

class OverlayDrive final : public Drive {
  public:
    // Over `below`; scratch: the directory to make (a mkdtemp template) when the layer's files
    // outgrow the memory they may use (empty: none, they stay in memory).
    OverlayDrive(std::unique_ptr<Drive> below, char letter, const std::filesystem::path& scratch);
    ~OverlayDrive() override;

    bool Locate(const std::vector<std::string>& parts, Resolved& r) override;
    bool Describe(const Resolved& r, EntryInfo& info) const override;
    std::unique_ptr<DriveFile> OpenFile(FileSystem::Impl& fs, const Resolved& r,
                                        unsigned flags) override;
    bool MakeDirectory(const Resolved& r) override;
    bool RemoveDirectory(const Resolved& r) override;
    bool Remove(const Resolved& r, int64_t& freed) override;
    bool Rename(const Resolved& from, const Resolved& to, const std::string& name, bool replace,
                int64_t& replaced) override;
    bool SameEntry(const Resolved& a, const Resolved& b) const override;
    bool SetReadOnly(const Resolved& r, bool readOnly) override;
    bool Search(const Resolved& dir, std::string_view pattern, unsigned attrib,
                std::vector<FindData>& out) const override;
    std::optional<uint64_t> FreeBytes() override;
    std::filesystem::path HostRoot() override { return below_->HostRoot(); }
    std::string Label() const override { return below_->Label(); }
    std::optional<uint64_t> MemoryId() const override { return id_; }

    // Where a link of the drive below leads.
    struct LinkLead {
        bool leaves = false;          // out of the drive
        std::vector<std::string> to;  // else the components of the entry inside it
    };
    // Where components that name a link of the drive below lead; nullopt when they name none.
    std::optional<LinkLead> LinkTarget(const std::vector<std::string>& parts) const;
    // What the layer holds against the drive below, in path order.
    std::vector<LayerChange> Changes() const;
    // The bytes of a plain file of the drive below (a link is not followed), read through its
    // descriptor; nullopt when there is none or it holds more than maxBytes.
    std::optional<std::string> ReadBelow(const std::vector<std::string>& parts,
                                         uint64_t maxBytes) const;

  private:
    struct Place;
    // Where the components lead: to an entry of the layer, to one of the drive below, or to
    // nothing. Directories on the way that are links inside the drive are followed (the layer
    // keeps entries by where they are); the last one too when `follow`. False with the error
    // set when the lookup itself fails.
    bool Find(const std::vector<std::string>& parts, bool follow, Place& out) const;
    // The drive below's lookup of components; false with the error set.
    bool LocateBelow(const std::vector<std::string>& parts, Resolved& r) const;
    // Whether the directory holding a place may be changed as the drive below would let it be;
    // false with the error set when the drive below would refuse.
    bool ParentWritable(const Place& p) const;
    // Whether a plain file of the drive below could be written in its place.
    bool FileWritable(const Place& p, const EntryInfo& info) const;
    // The layer's entry at a place (its directories above made as passthrough entries).
    LayerNode& Put(const std::vector<std::string>& at);
    // A layer copy of a plain file of the drive below; nullptr with the error set.
    std::shared_ptr<LayerContent> CopyUp(const Resolved& below) const;
    // Copies what a directory shows (spelled: as the programs name it; from: where it is) into
    // a new directory of the layer at `to`; false with the error set.
    bool CopyDirectory(const std::vector<std::string>& spelled,
                       const std::vector<std::string>& from, const std::vector<std::string>& to);
    // Leaves deletion marks on a directory and on everything it shows.
    bool DeleteDirectory(const std::vector<std::string>& spelled,
                         const std::vector<std::string>& at);
    // Leaves a deletion mark at a place.
    void MarkDeleted(const std::vector<std::string>& at);

    std::unique_ptr<Drive> below_;
    char letter_ = 0;
    std::shared_ptr<LayerSpace> space_;
    // The layer's entries by their components below the root folded as DOS folds names and
    // joined by backslashes; every entry's directories are entries too.
    std::map<std::string, std::unique_ptr<LayerNode>> nodes_;
    uint64_t id_ = 0;
};

}  // namespace dos::detail
