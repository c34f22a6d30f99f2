// Operations on names: existence and permission tests, the read-only attribute, delete,
// rename, replace, and making and removing directories.
#include "platform/dos/file_system_impl.h"

namespace dos {

namespace {

using detail::Describe;
using detail::EntryInfo;

// Resolves a path that must name an existing entry (NotFound otherwise).
std::optional<detail::Resolved> ResolveExisting(std::string_view path) {
    std::optional<detail::Resolved> r = detail::Resolve(detail::Files(), path);
    // When Resolve itself fails, it has set its own error, which passes through unchanged; only a
    // path that resolves to nothing gets NotFound here.
    if (r && !r->exists) {
        detail::Fail(Error::NotFound);
        return std::nullopt;
    }
    return r;
}

// Whether a directory is the working directory of its drive or holds it.
bool HoldsWorkingDirectory(FileSystem::Impl& impl, const detail::Resolved& r) {
    DriveState* drive = detail::FindDrive(impl, r.drive);
    // A working directory with fewer components than r cannot lie in it. For a working directory
    // A\B, the directories A and A\B hold it, A\B\C fails here and A\C fails at the second
    // component.
    if (drive == nullptr || drive->workingDir.size() < r.parts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        if (!detail::EqualNoCase(drive->workingDir[i], r.parts[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

int Access(std::string_view path, int mode) {
    detail::Succeed();
    // 0 asks for existence, 2 for writing, 4 for reading and 6 for both. Another mode is Invalid
    // even when the path does not exist, because it is tested first.
    if (mode != 0 && mode != 2 && mode != 4 && mode != 6) {
        detail::Fail(Error::Invalid);
        return -1;
    }
    std::optional<detail::Resolved> r = ResolveExisting(path);
    EntryInfo st;
    if (!r || !Describe(*r, st)) {
        return -1;
    }
    if ((mode & 2) && st.readOnly) {
        detail::Fail(Error::Denied);
        return -1;
    }
    if ((mode & 4) && !st.readable) {
        detail::Fail(Error::Denied);
        return -1;
    }
    return 0;
}

bool IsDirectory(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    EntryInfo st;
    // A path that names a file gives false with no failure set here, while a missing one gives
    // false with NotFound; LastError() tells them apart.
    return r && Describe(*r, st) && st.isDirectory();
}

bool SameFile(std::string_view a, std::string_view b) {
    detail::Succeed();
    std::optional<detail::Resolved> first = ResolveExisting(a);
    // Returning here keeps the error of the first path from being overwritten by the lookup of the
    // second.
    if (!first) {
        return false;
    }
    std::optional<detail::Resolved> second = ResolveExisting(b);
    EntryInfo x;
    EntryInfo y;
    // The described entries are compared, not the spellings, so two different paths can be the
    // same file.
    return second && Describe(*first, x) && Describe(*second, y) && x.SameNode(y);
}

bool IsReadOnly(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    EntryInfo st;
    return r && Describe(*r, st) && st.readOnly;
}

bool SetReadOnly(std::string_view path, bool readOnly) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    if (!r) {
        return false;
    }
    // FailOnImage returns true when the change is refused, the opposite sense of Fail;
    // WriteProtect is then already set.
    if (detail::FailOnImage(*r)) {
        return false;
    }
    if (r->isRoot) {
        return detail::Fail(Error::Denied);
    }
    EntryInfo st;
    if (!Describe(*r, st)) {
        return false;
    }
    if (!st.isFile() && !st.isDirectory()) {
        return detail::Fail(Error::Denied);
    }
    return r->medium->SetReadOnly(*r, readOnly);
}

namespace {

// Remove; with held, the removed file stays open there, so that its space is given back when
// held releases it.
bool RemoveHolding(std::string_view path, HeldFiles* held) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    if (!r) {
        return false;
    }
    if (detail::FailOnImage(*r)) {
        return false;
    }
    EntryInfo st;
    if (r->isRoot) {
        return detail::Fail(Error::Denied);
    }
    if (!Describe(*r, st)) {
        return false;
    }
    // Directories are left to RemoveDirectory, and a read-only file must have its attribute
    // cleared before it can be deleted.
    if (st.isDirectory() || st.readOnly) {
        return detail::Fail(Error::Denied);
    }
    UniqueFd removedFd;
    // Opened before the removal, because afterwards there is no name left to open. If no
    // descriptor comes back, the file is removed all the same and held gets nothing.
    if (held != nullptr) {
        removedFd = r->medium->OpenToHold(*r);
    }
    int64_t freed = 0;
    if (!r->medium->Remove(*r, freed)) {
        return false;
    }
    // Ownership of the descriptor goes to held only after the removal succeeded; a failed one
    // leaves held unchanged.
    if (removedFd) {
        held->Hold(removedFd.release());
    }
    // The drive's count drops at once, also when held still keeps the file open.
    detail::AccountBytes(impl, r->drive, -freed);
    return true;
}

}  // namespace

bool Remove(std::string_view path) {
    return RemoveHolding(path, nullptr);
}

bool Remove(std::string_view path, HeldFiles& held) {
    return RemoveHolding(path, &held);
}

bool Rename(std::string_view from, std::string_view to) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    std::optional<detail::Resolved> source = ResolveExisting(from);
    if (!source) {
        return false;
    }
    if (detail::FailOnImage(*source)) {
        return false;
    }
    // The target need not exist, so this is the plain Resolve, which does not turn a missing entry
    // into NotFound.
    std::optional<detail::Resolved> target = detail::Resolve(impl, to);
    if (!target) {
        return false;
    }
    if (detail::FailOnImage(*target)) {
        return false;
    }
    if (source->drive != target->drive) {
        return detail::Fail(Error::NotSameDevice);
    }
    if (source->isRoot || target->isRoot) {
        return detail::Fail(Error::Denied);
    }
    EntryInfo st;
    // Only Denied stops a link here. A link that cannot be described for another reason, such as a
    // missing destination, can still be renamed, since its name is what changes.
    if (source->isLink && !Describe(*source, st) && LastError() == Error::Denied) {
        return false;  // a link out of the drive is not the program's to move
    }
    // Clears the error Describe may have left for such a link, so that a successful rename does
    // not report it.
    detail::Succeed();
    if (!target->exists && !target->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    std::string destination = target->name();
    if (target->exists) {
        // The same entry under another spelling: only the case of its name changes.
        if (!source->medium->SameEntry(*source, *target)) {
            // Rename does not overwrite another entry; that is what Replace is for.
            return detail::Fail(Error::Exists);
        }
        // target->name() has the spelling on the drive, so the wanted one is read from the path
        // again. Renaming Readme.txt to README.TXT resolves to the name Readme.txt, while the
        // parsed path ends in README.TXT.
        std::optional<detail::DosPath> parsed = detail::ParsePath(impl, to);
        if (!parsed || parsed->parts.empty()) {
            return detail::Fail(Error::Invalid);
        }
        destination = parsed->parts.back();
        // This comparison minds case: a name already spelled as asked needs no change.
        if (destination == source->name()) {
            return true;
        }
    }
    int64_t replaced = 0;
    // No other entry is replaced on this way, so there are no bytes to give back and replaced is
    // not accounted.
    return source->medium->Rename(*source, *target, destination, false, replaced);
}

namespace {

// Replace; with held, the replaced file stays open there, so that its space is given back when
// held releases it.
bool ReplaceHolding(std::string_view from, std::string_view to, HeldFiles* held, bool* kept) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    std::optional<detail::Resolved> source = ResolveExisting(from);
    if (!source) {
        return false;
    }
    if (detail::FailOnImage(*source)) {
        return false;
    }
    std::optional<detail::Resolved> target = detail::Resolve(impl, to);
    if (!target) {
        return false;
    }
    if (detail::FailOnImage(*target)) {
        return false;
    }
    if (source->drive != target->drive) {
        return detail::Fail(Error::NotSameDevice);
    }
    EntryInfo sourceStat;
    if (source->isRoot || target->isRoot) {
        return detail::Fail(Error::Denied);
    }
    // The source must be describable, so a link that leads nowhere can be renamed but cannot
    // replace a file.
    if (!Describe(*source, sourceStat)) {
        return false;
    }
    if (sourceStat.isDirectory()) {
        return detail::Fail(Error::Denied);
    }
    if (target->exists) {
        EntryInfo targetStat;
        if (Describe(*target, targetStat)) {
            // Tested before the target's attributes, so a read-only file replaced by itself
            // succeeds. Nothing is moved, and both names stay when two lead to one file.
            if (sourceStat.SameNode(targetStat)) {
                return true;  // a file replaced by itself
            }
            if (targetStat.isDirectory() || targetStat.readOnly) {
                return detail::Fail(Error::Denied);
            }
        } else if (LastError() == Error::Denied) {
            return false;  // a link out of the drive
        }
        // The failed Describe left an error that must not outlive a successful replacement.
        detail::Succeed();  // a link that leads nowhere is replaced
    } else if (!target->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    // The exchange is tried only for a caller that passed kept, and it needs an existing target to
    // swap with.
    if (kept != nullptr && target->exists) {
        bool exchanged = false;
        if (!source->medium->Exchange(*source, *target, exchanged)) {
            return false;
        }
        // After an exchange both files still exist, so no bytes are accounted and held gets
        // nothing. When the medium made no exchange but did not fail either, the ordinary
        // replacement below goes ahead.
        if (exchanged) {
            *kept = true;
            return true;
        }
    }
    // With held, the replaced file is kept open there (opened below the drive's root, as
    // every lookup is), so that its space is given back when held releases it.
    UniqueFd replacedFd;
    if (held != nullptr && target->exists) {
        replacedFd = target->medium->OpenToHold(*target);
    }
    int64_t replaced = 0;
    if (!source->medium->Rename(*source, *target, target->name(), true, replaced)) {
        return false;
    }
    if (replacedFd) {
        held->Hold(replacedFd.release());
    }
    // Only the replaced file's bytes are given back: 300 replaced bytes change the count by -300.
    // The moved file stays on its drive, so its own bytes need no accounting.
    detail::AccountBytes(impl, target->drive, -replaced);
    return true;
}

}  // namespace

bool Replace(std::string_view from, std::string_view to) {
    return ReplaceHolding(from, to, nullptr, nullptr);
}

bool Replace(std::string_view from, std::string_view to, HeldFiles& held) {
    return ReplaceHolding(from, to, &held, nullptr);
}

bool Replace(std::string_view from, std::string_view to, HeldFiles& held, bool& kept) {
    // Cleared first, so that a failure on any path below does not leave an old true in the
    // caller's variable.
    kept = false;
    return ReplaceHolding(from, to, &held, &kept);
}

bool FlushDirectory(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    if (!r) {
        return false;
    }
    EntryInfo info;
    if (!Describe(*r, info)) {
        return false;
    }
    if (!info.isDirectory()) {
        return detail::Fail(Error::NotFound);
    }
    // With unsafe I/O the medium is not asked, but the path must still name an existing directory.
    return detail::UnsafeIo() || r->medium->FlushDirectory(*r);
}

bool MakeDirectory(std::string_view path) {
    detail::Succeed();
    std::optional<detail::Resolved> r = detail::Resolve(detail::Files(), path);
    if (!r) {
        return false;
    }
    if (detail::FailOnImage(*r)) {
        return false;
    }
    // A file of that name is in the way just as a directory is; both give Exists.
    if (r->exists) {
        return detail::Fail(Error::Exists);
    }
    // Only the last component is made: A\B\C fails with NotFound while A\B is missing.
    if (!r->parentExists) {
        return detail::Fail(Error::NotFound);
    }
    return r->medium->MakeDirectory(*r);
}

bool RemoveDirectory(std::string_view path) {
    detail::Succeed();
    FileSystem::Impl& impl = detail::Files();
    std::optional<detail::Resolved> r = ResolveExisting(path);
    if (!r) {
        return false;
    }
    if (detail::FailOnImage(*r)) {
        return false;
    }
    EntryInfo st;
    if (!Describe(*r, st)) {
        return false;
    }
    if (!st.isDirectory()) {
        return detail::Fail(Error::NotFound);
    }
    // The working directory tested is that of the path's own drive, so a directory in use on a
    // drive other than the default one is refused too.
    if (r->isRoot || HoldsWorkingDirectory(impl, *r) || st.readOnly) {
        return detail::Fail(Error::Denied);
    }
    if (r->isLink) {
        return detail::Fail(Error::Denied);  // a link to a directory is not a directory here
    }
    // Whether the directory is empty is not tested here; that is left to the medium.
    return r->medium->RemoveDirectory(*r);
}

}  // namespace dos
