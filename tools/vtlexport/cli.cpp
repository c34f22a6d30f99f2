/*
 * Takes one command from its arguments to an exit status: help, version, a listing or an export.
 * Listing and export share the argument check and ReadCatalogue, then part; the export also checks
 * that the two directories lie apart, writes, and sums up. Help, version and the listing go to
 * out, while errors, damaged files and the export's summary go to err, so a redirected listing
 * holds no messages. Damaged files do not stop a command, but they turn its status to 1.
 */
#include "tools/vtlexport/cli.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/usage/usage_page.h"
#include "tools/vtlexport/catalogue.h"
#include "tools/vtlexport/command_line_help.h"
#include "tools/vtlexport/export.h"

namespace vtlexport {

namespace {

constexpr char kName[] = "vtlexport";

int Usage(std::ostream& err, const std::string& why) {
    err << kName << ": " << why << "\n"
        << "usage: " << kName << " --list DIR | " << kName << " DIR OUT (--help for more)\n";
    return kExitUsage;
}

// True when `inner` is `outer` or lies inside it.
bool Within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    // Whole path components are compared, not characters: /data/out lies within /data, but /data2
    // does not. weakly_canonical accepts a path whose last parts do not exist yet, as OUT may not.
    // On an error it returns an empty path, and an empty outer counts as containing everything.
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::weakly_canonical(inner, ec);
    const std::filesystem::path b = std::filesystem::weakly_canonical(outer, ec);
    auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return mismatch.first == b.end();
}

void ReportDamaged(const Catalogue& catalogue, std::ostream& err) {
    for (const DamagedFile& d : catalogue.damaged) {
        err << kName << ": skipped " << d.file << ": " << d.reason << "\n";
    }
}

}  // namespace

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        out << usage::PlainText(CommandLineHelp(kName));
        return kExitComplete;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << usage::VersionLine(kName);
        return kExitComplete;
    }
    const bool list = !args.empty() && args[0] == "--list";
    // A first argument with a dash that is not --list is refused, so a mistyped "--lst data" is
    // not taken for a DIR. The test for an empty string must come before the look at its first
    // character.
    if (args.size() != 2 || (!list && !args[0].empty() && args[0][0] == '-')) {
        return Usage(err, "give --list DIR, or DIR OUT");
    }
    const std::filesystem::path dir = list ? args[1] : args[0];
    std::error_code ec;
    // The error_code form does not throw: a path that is missing or cannot be examined is reported
    // like one that is not a directory.
    if (!std::filesystem::is_directory(dir, ec)) {
        err << kName << ": " << dir.string() << ": not a directory\n";
        return kExitSkipped;
    }
    std::string error;
    std::optional<Catalogue> catalogue = ReadCatalogue(dir, error);
    if (!catalogue) {
        err << kName << ": " << error << "\n";
        return kExitSkipped;
    }
    if (list) {
        out << CatalogueText(*catalogue, dir.string());
        ReportDamaged(*catalogue, err);
        return catalogue->damaged.empty() ? kExitComplete : kExitSkipped;
    }
    const std::filesystem::path output = args[1];
    // Checked both ways before anything is written, since either nesting would mix the output with
    // the data directory. An unresolvable path is refused too, because it is the outer one in one
    // of the two calls.
    if (Within(output, dir) || Within(dir, output)) {
        return Usage(err,
                     "OUT must lie outside DIR (and DIR outside OUT): the data directory is "
                     "never written");
    }
    if (!ExportCatalogue(dir, output, *catalogue, error)) {
        err << kName << ": " << error << "\n";
        return kExitSkipped;
    }
    ReportDamaged(*catalogue, err);
    // Totals come from the item lists, so images left out as damaged are not counted.
    std::size_t images = 0, texts = 0, items = 0;
    for (const CategoryEntry& c : catalogue->categories) {
        items += c.items.size();
        for (const ItemEntry& item : c.items) {
            images += item.images.size();
            texts += item.texts.size();
        }
    }
    err << kName << ": exported " << catalogue->categories.size() << " categories, " << items
        << " items, " << images << " images and " << texts << " texts to " << output.string();
    if (!catalogue->damaged.empty()) {
        err << "; " << catalogue->damaged.size() << " damaged files skipped";
    }
    err << "\n";
    return catalogue->damaged.empty() ? kExitComplete : kExitSkipped;
}

}  // namespace vtlexport
