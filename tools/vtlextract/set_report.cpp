/*
 * Renders a finished SetContents in two forms: SetJson builds one document for programs,
 * PrintSetText writes lines for a person. Both only read the contents and need nothing from each
 * other. Kinds and dates go through the same KindName and DosDateText, so the two forms agree on
 * them. Diskettes are counted from 0 in the contents and from 1 in what is written.
 */
#include "tools/vtlextract/set_report.h"

#include <cstdint>

namespace vtlextract {

std::string ActionName(Action action) {
    switch (action) {
        case Action::List:
            return "list";
        case Action::Test:
            return "test";
        case Action::Extract:
            return "extract";
    }
    // Reached only by a value outside the enumeration; with no default in the switch, a compiler
    // can warn about an action added later and not named here.
    return "";
}

namespace {

// Sums every file in the contents, with or without an output, so for an extraction it can be more
// than the byte count PrintSetText gives.
uint64_t TotalBytes(const SetContents& contents) {
    uint64_t total = 0;
    for (const SetFile& f : contents.files) {
        total += f.size;
    }
    return total;
}

// Diskettes 0 and 2 come out as "1,3"; an empty list gives "-", so the column in a listing is
// never blank.
std::string Diskettes(const std::vector<int>& diskettes) {
    std::string text;
    for (int d : diskettes) {
        text += (text.empty() ? "" : ",") + std::to_string(d + 1);
    }
    return text.empty() ? "-" : text;
}

}  // namespace

nlohmann::json SetJson(const SetContents& contents, Action action,
                       const std::vector<std::string>& sources) {
    nlohmann::json doc;
    doc["action"] = ActionName(action);
    doc["sources"] = sources;
    doc["script_read"] = contents.scriptRead;
    doc["product"] = contents.product;
    doc["good"] = contents.good();
    nlohmann::json diskettes = nlohmann::json::array();
    for (std::size_t i = 0; i < contents.disketteLabels.size(); ++i) {
        diskettes.push_back({{"number", i + 1}, {"label", contents.disketteLabels[i]}});
    }
    doc["diskettes"] = diskettes;
    nlohmann::json directories = nlohmann::json::array();
    for (const SetDirectory& d : contents.directories) {
        directories.push_back({{"number", d.number},
                               {"name", d.name},
                               {"label", d.label},
                               {"key", d.key},
                               {"folder", d.folder},
                               {"default_path", d.defaultPath},
                               {"optional", d.optional},
                               {"default_choice", d.defaultChoice},
                               {"chosen", d.chosen}});
    }
    doc["directories"] = directories;
    nlohmann::json files = nlohmann::json::array();
    for (const SetFile& f : contents.files) {
        // The directory of a file is a position in contents.directories, used without a range
        // check, so it must be valid before a set is reported.
        nlohmann::json j = {
            {"directory", contents.directories[static_cast<std::size_t>(f.directory)].folder},
            {"directory_number", f.directory},
            {"path", f.relative},
            {"dos_path", f.dosPath},
            {"size", f.size},
            {"kind", KindName(f.specialType)},
            {"special_type", f.specialType},
            {"record", f.record},
            {"source", f.source},
            {"date", DosDateText(f.dosDate, f.dosTime)}};
        nlohmann::json disks = nlohmann::json::array();
        for (int d : f.diskettes) {
            disks.push_back(d + 1);
        }
        j["diskettes"] = disks;
        // Without a checksum the key is absent, not empty, so a consumer has to test for it.
        if (!f.sha256.empty()) {
            j["sha256"] = f.sha256;
        }
        // Here an extraction has the key for each file; an empty value is what PrintSetText counts
        // as not extracted.
        if (action == Action::Extract) {
            j["output"] = f.output;
        }
        files.push_back(std::move(j));
    }
    doc["files"] = files;
    nlohmann::json problems = nlohmann::json::array();
    for (const SetProblem& p : contents.problems) {
        nlohmann::json j = {{"record", p.record}, {"source", p.source}, {"reason", p.reason}};
        // A negative diskette means that none applies and becomes a JSON null; diskette 0 becomes
        // 1.
        j["diskette"] = p.diskette >= 0 ? nlohmann::json(p.diskette + 1) : nlohmann::json();
        problems.push_back(std::move(j));
    }
    doc["problems"] = problems;
    doc["file_count"] = contents.files.size();
    doc["total_bytes"] = TotalBytes(contents);
    return doc;
}

void PrintSetText(std::ostream& out, const SetContents& contents, Action action) {
    // When the script was not read, a listing skips its heading and tables and goes straight to
    // the problems.
    if (action == Action::List && contents.scriptRead) {
        out << "Product: " << contents.product << "\n";
        for (const SetDirectory& d : contents.directories) {
            out << "Directory " << d.number << ": " << d.folder << "  " << d.defaultPath;
            if (d.optional) {
                out << (d.defaultChoice ? "  (optional, chosen by default)"
                                        : "  (optional, left out by default)");
            }
            if (!d.chosen) {
                out << "  (not taken)";
            }
            out << "\n";
        }
        for (const SetFile& f : contents.files) {
            out << contents.directories[static_cast<std::size_t>(f.directory)].folder << "\\"
                << f.relative << "  " << f.size << "  " << KindName(f.specialType) << "  disk "
                << Diskettes(f.diskettes) << "  " << DosDateText(f.dosDate, f.dosTime) << "  "
                << f.dosPath;
            if (!f.sha256.empty()) {
                out << "  " << f.sha256;
            }
            out << "\n";
        }
    }
    // Problems are printed for every action, a listing included.
    for (const SetProblem& p : contents.problems) {
        out << "problem: ";
        // A negative record belongs to the set as a whole, so no number is printed. Record 4 with
        // source X gives "problem: record 4 X: " and the reason.
        if (p.record >= 0) {
            out << "record " << p.record << " ";
        }
        if (!p.source.empty()) {
            out << p.source << ": ";
        }
        out << p.reason << "\n";
    }
    if (action != Action::List) {
        std::size_t count = 0;
        uint64_t bytes = 0;
        for (const SetFile& f : contents.files) {
            // A test counts each file that was read; an extraction counts only those that have an
            // output.
            if (action != Action::Extract || !f.output.empty()) {
                ++count;
                bytes += f.size;
            }
        }
        out << count << " files, " << bytes << " bytes"
            << (action == Action::Extract ? " extracted" : " read") << ", "
            << contents.problems.size()
            << (contents.problems.size() == 1 ? " problem" : " problems") << "\n";
    }
}

}  // namespace vtlextract
