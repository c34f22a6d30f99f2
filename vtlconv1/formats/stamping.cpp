/*
 * Rewrites the signature at the head of data files from 1.0 to 1.1 and reports the outcome for the
 * files it tries. StampDirectory walks the directory and hands files to StampFile, which decides
 * by the first bytes; StampObjectsFile does the same for objects.pim alone and must be called
 * after the steps that change data.
 */
#include "vtlconv1/formats/stamping.h"

#include <optional>
#include <string>

#include "platform/ascii/ascii_case.h"
#include "platform/dos/dos.h"
#include "vtlconv1/formats/data_file.h"
#include "vtlconv1/formats/signature.h"

namespace vtlconv1 {

namespace {

// The size test comes first, so the two substr calls split path exactly into directory and name.
// Case is ignored in both parts.
bool IsLocalDictionary(std::string_view dir, std::string_view path) {
    return path.size() == dir.size() + kLocalDictionaryName.size() &&
           ascii::EqualNoCase(path.substr(0, dir.size()), dir) &&
           ascii::EqualNoCase(path.substr(dir.size()), kLocalDictionaryName);
}

// What stamping did to the file at path, for the step's report.
void ReportStamp(std::string_view dir, std::string_view path, int64_t size, StepResult result,
                 const StepContext& context) {
    platform::FileConverted done;
    done.file = std::string(path);
    done.step = "signature";
    // Stamping overwrites six bytes that were just read, so the size stays the same.
    done.before = size;
    done.after = size;
    switch (result) {
        case CV_OK:
            done.changed = !IsLocalDictionary(dir, path);
            done.result = done.changed ? "signed 1.1" : "no signature, left as it is";
            break;
        case CV_ALREADY:
            done.result = "already signed 1.1";
            break;
        case CV_NOT_DATA:
            done.result = "not a data file, left as it is";
            break;
        default:
            done.result = "failed";
            break;
    }
    context.FileDone(done);
}

}  // namespace

StepResult StampFile(std::string_view dir, std::string_view path) {
    dos::File file(dos::Open(path, dos::kReadWrite));
    if (!file) {
        return CV_OPEN;
    }
    Signature head{};
    // A file shorter than 6 bytes gives CV_READ, which ends the walk in StampDirectory.
    if (ReadFull(file.get(), head) != static_cast<int64_t>(head.size())) {
        return CV_READ;
    }
    if (HasVersion10(head)) {
        if (!WriteAt(file.get(), 0, SIGNATURE_11)) {
            return CV_HEADER;
        }
        return CV_OK;
    }
    if (HasVersion11(head)) {
        return CV_ALREADY;
    }
    // Tested after both versions, so a local dictionary that does carry "QX010" is signed like
    // other files; without a signature it passes as CV_OK.
    if (IsLocalDictionary(dir, path)) {
        return CV_OK;
    }
    return CV_NOT_DATA;
}

StepResult StampDirectory(std::string_view dir, StepContext& context) {
    std::optional<std::string> pattern = JoinPath(dir, "*.*");
    if (!pattern) {
        return CV_OPEN;
    }
    dos::FindData found;
    if (dos::FindFirst(*pattern, dos::kAttrNormal, found) != 0) {
        return CV_OK;
    }
    StepResult result = CV_OK;
    do {
        // In a do-while loop, continue goes on to the FindNext test, so skipping a name still
        // moves the walk forward.
        if (found.name == "." || found.name == "..") {
            continue;
        }
        context.SetMessageFileName(found.name);
        if (ascii::EqualNoCase(found.name, kObjectsFileName)) {
            // Its stamp comes at the end of the conversion; the directory test has found it
            // writable and signed 1.0, so here it stands for the stamp it will take.
            result = CV_OK;
            continue;
        }
        std::optional<std::string> path = JoinPath(dir, found.name);
        result = path ? StampFile(dir, *path) : CV_OPEN;
        ReportStamp(dir, path.value_or(std::string(dir) + found.name), found.size, result,
                    context);
        // Files already signed or without a signature do not stop the walk. The code returned at
        // the end is that of the last file: CV_NOT_DATA followed by CV_OK gives CV_OK.
        if (result < 0 && result != CV_ALREADY && result != CV_NOT_DATA) {
            return result;
        }
    } while (dos::FindNext(found) == 0);
    return result;
}

StepResult StampObjectsFile(std::string_view dir, StepContext& context) {
    context.SetMessageFileName(kObjectsFileName);
    std::optional<std::string> path = JoinPath(dir, kObjectsFileName);
    if (!path) {
        return CV_OPEN;
    }
    dos::FindData found;
    // The size serves the report alone; -1 stands for a file the search did not find, and
    // StampFile then decides the result.
    const int64_t size = dos::FindFirst(*path, dos::kAttrNormal, found) == 0 ? found.size : -1;
    StepResult result = StampFile(dir, *path);
    ReportStamp(dir, *path, size, result, context);
    return result;
}

}  // namespace vtlconv1
