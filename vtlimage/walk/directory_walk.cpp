#include "vtlimage/walk/directory_walk.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/progress.h"
#include "vtlimage/bitmap/block_io.h"
#include "vtlimage/bitmap/image_batch.h"
#include "vtlimage/resources/dialog_ids.h"
#include "vtlimage/resources/string_ids.h"
#include "vtlimage/walk/image_state.h"
#include "vtlimage/walk/report_message.h"

namespace vtlimage {

namespace {

constexpr char kObjectsFile[] = "objects.pim";
constexpr char kTemporaryFile[] = "~sheep.dib";
// The images a batch holds: two halves of 30, each written through together while the other
// is converted (each batch file stays open until then: 60 of the 64 handles of the file
// services, beside the object file, the entry file and the image being converted).
constexpr int kBatchImages = 60;
constexpr std::size_t kStatusSize = 256;

void ShowStatus(win::HINSTANCE instance, win::HWND window, unsigned stringId) {
    win::SetDlgItemText(window, ID_STATUS, win::LoadString(instance, stringId, kStatusSize));
}

void EnableButtons(win::HWND window, bool enable) {
    win::EnableWindow(win::GetDlgItem(window, ID_CONVERT), enable);
    win::EnableWindow(win::GetDlgItem(window, ID_CANCEL), enable);
}

// The other temporary files of a batch stand in a directory of their own beside the images: a
// new file is looked for without regard to case, which reads its whole directory, and that
// directory holds only them.
constexpr char kBatchDirectory[] = "~sheep";

// The temporary files of a batch of `count` images: the first is "~sheep.dib", the others are
// "~sheep\~sheep1.dib" and on.
std::vector<std::string> TemporaryPaths(const std::string& directory, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(directory + (i == 0 ? std::string(kTemporaryFile)
                                            : std::string(kBatchDirectory) + "\\~sheep" +
                                                  std::to_string(i) + ".dib"));
    }
    return paths;
}

// The directory of a batch's temporary files, emptied of what a killed run left there (the
// first temporary file goes as one conversion after another has always dealt with it: it is
// rewritten, or deleted when an image is passed over). false when it cannot be made: the images
// are then converted one at a time.
bool PrepareBatchDirectory(const std::string& directory) {
    const std::string path = directory + kBatchDirectory;
    if (!dos::IsDirectory(path)) {
        return dos::MakeDirectory(path);
    }
    for (const std::string& leftover : TemporaryPaths(directory, kBatchImages)) {
        if (leftover != directory + kTemporaryFile && dos::Exists(leftover)) {
            dos::Remove(leftover);
        }
    }
    return true;
}

bool ReadObjectRecord(dos::Handle file, ObjectRecord& record) {
    return ReadBlock(file, record.header) == record.header.size() &&
           ReadBlock(file, record.fields) == record.fields.size();
}

}  // namespace

int ConvertObject(win::HWND window, std::string_view directory, ImageBatch& batch, int objectNumber,
                  const ObjectRecord& object) {
    std::vector<int> imageFields;
    for (std::size_t f = 0; f < kFieldCount; ++f) {
        if (object.isImageField(f)) {
            imageFields.push_back(static_cast<int>(f));
        }
    }
    if (imageFields.empty()) {
        return 1;
    }
    dos::File entries(dos::Open(std::string(directory) + EntryFileName(objectNumber), dos::kRead));
    if (!entries) {
        return 1;
    }
    win::SetDlgItemText(window, ID_CATEGORY, object.name());

    bool failed = false;
    const int entryCount = object.entryCount();
    for (int i = 0; i < entryCount && !failed; ++i) {
        EntryRecord entry{};
        const int64_t at = static_cast<int64_t>(kEntryRecordsOffset + kEntryRecordSize * i);
        if (dos::Seek(entries.get(), at, dos::Whence::Begin) != at ||
            ReadBlock(entries.get(), entry) != entry.size()) {
            break;
        }
        if (IsDeletedEntry(entry)) {
            continue;
        }
        for (int f : imageFields) {
            const std::string imagePath =
                std::string(directory) + ImageFileName(objectNumber, i, f);
            if (!dos::Exists(imagePath)) {
                continue;
            }
            const std::string item = EntryName(entry);
            win::SetDlgItemText(window, ID_ITEM, item);
            const auto showItem = [window, item] { win::SetDlgItemText(window, ID_ITEM, item); };
            platform::FileProgress progress(imagePath, 0);  // the size of the work is not known
            if (batch.Convert(imagePath, win::GlobalCompact(0), showItem) < 0) {
                failed = true;
                break;
            }
        }
    }
    // The object's images take their new forms before its lines are cleared.
    if (!failed && !batch.Commit()) {
        failed = true;
    }
    win::SetDlgItemText(window, ID_CATEGORY, "");
    win::SetDlgItemText(window, ID_ITEM, "");
    return failed ? 0 : 1;
}

bool WalkDataDirectory(ImageConverterState& state, win::HWND window, std::string directory) {
    if (directory.empty() || directory.back() != '\\') {
        directory += '\\';
    }
    // The directory's own lock, for the walk: no other converter works on it meanwhile,
    // whoever runs it and through whichever drive.
    const dos::DirectoryLock lock = dos::LockDirectory(directory, false);
    if (lock.state() == dos::DirectoryLock::State::Busy) {
        ReportMessage(state.instance, window, MSG_ALREADY_RUNNING);
        state.outcome =
            platform::Outcome::Failed(MessageText(state.instance, MSG_ALREADY_RUNNING, ""));
        return false;
    }
    dos::File objects(lock.held() ? dos::Open(directory + kObjectsFile, dos::kRead)
                                  : dos::kNoHandle);
    if (!objects) {
        ReportMessage(state.instance, window, MSG_NO_OBJECTS);
        state.outcome = platform::Outcome::Failed(MessageText(state.instance, MSG_NO_OBJECTS, ""));
        return false;
    }
    dos::Seek(objects.get(), static_cast<int64_t>(kSignatureSize), dos::Whence::Begin);
    EnableButtons(window, false);
    ShowStatus(state.instance, window, IDS_CONVERTING);
    const bool batched = PrepareBatchDirectory(directory);
    auto batch = std::make_unique<ImageBatch>(TemporaryPaths(directory, batched ? kBatchImages : 1),
                                              [&state, window](int n, std::string_view text) {
                                                  ReportMessageArg(state.instance, window, n, text);
                                              });

    bool failed = false;
    int objectNumber = 0;
    ObjectRecord record;
    while (ReadObjectRecord(objects.get(), record)) {
        if (record.deleted()) {
            ++objectNumber;
            continue;
        }
        const int goOn = ConvertObject(window, directory, *batch, objectNumber, record);
        ++objectNumber;
        if (goOn == 0) {
            failed = true;
            break;
        }
    }
    objects.reset();
    batch.reset();
    if (batched) {
        dos::RemoveDirectory(directory + kBatchDirectory);
    }

    ShowStatus(state.instance, window, failed ? IDS_COMPLETED_ERROR : IDS_COMPLETED);
    EnableButtons(window, true);
    win::SetDlgItemText(window, ID_CANCEL, kOkText);
    const std::string status =
        win::LoadString(state.instance, failed ? IDS_COMPLETED_ERROR : IDS_COMPLETED, kStatusSize);
    state.outcome =
        failed ? platform::Outcome::Failed(status) : platform::Outcome::Succeeded(status);
    return !failed;
}

}  // namespace vtlimage
