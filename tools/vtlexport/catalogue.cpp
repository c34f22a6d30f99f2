/*
 * Builds the in-memory catalogue of a data directory, starting from objects.pim because its object
 * numbers yield the names of the other files. For each live object the entry file gives the items,
 * each item's images are decoded as it is added, and the text files then fill in items already in
 * place. Only a missing or unreadable objects.pim ends the work. Other failures go to the
 * catalogue's shared damaged list, and reading goes on with what is left.
 */
#include "tools/vtlexport/catalogue.h"

#include "tools/ansi_text/ansi_text.h"
#include "tools/vtlexport/data_readers.h"
#include "tools/vtlexport/host_directory.h"
#include "vtlconv1/formats/data_file.h"
#include "vtlconv1/formats/object_layout.h"
#include "vtlimage/walk/data_layout.h"

namespace vtlexport {

namespace {

constexpr int kTextField = 0;
constexpr int kImageField = vtlimage::kImageFieldType;

// Lists a damaged file once for each reason.
void AddDamaged(Catalogue& catalogue, DamagedFile file) {
    // A text file can fail for many items with the same reason: 30 items would otherwise give 30
    // equal entries. Two different reasons for one file stay two entries.
    for (const DamagedFile& d : catalogue.damaged) {
        if (d.file == file.file && d.reason == file.reason) {
            return;
        }
    }
    catalogue.damaged.push_back(std::move(file));
}

// Serves objects and entries alike. Any state other than empty or deleted counts as live, so an
// unfamiliar state value keeps its object or entry in the catalogue.
bool IsLive(int state) {
    return state != vtlconv1::kSlotEmpty && state != vtlconv1::kSlotDeleted;
}

// The image and text files of one live item.
void ReadItemFiles(const HostDirectory& dir, const ObjectView& object, ItemEntry& item,
                   Catalogue& catalogue) {
    for (const FieldView& f : object.fields) {
        if (f.type == kImageField) {
            const std::string name = vtlimage::ImageFileName(object.number, item.number, f.number);
            std::optional<std::string> host = dir.Find(name);
            if (!host) {
                continue;  // the item has no picture in this field
            }
            std::string reason;
            std::optional<std::vector<std::byte>> bytes = dir.Read(*host, reason);
            // When the file cannot be read, DecodeImage is not called, so the reason listed below
            // is that of the step that failed.
            std::optional<Pixels> pixels =
                bytes ? DecodeImage(*bytes, reason) : std::optional<Pixels>();
            if (pixels) {
                // Decoding serves as the check here: the entry keeps only the form and size, and
                // the pixels are dropped.
                item.images.push_back(ImageEntry{ansi_text::ToUtf8(f.name),
                                                 *host,
                                                 pixels->form,
                                                 pixels->width,
                                                 pixels->height,
                                                 {}});
            } else {
                AddDamaged(catalogue, DamagedFile{*host, reason});
            }
        }
    }
}

// One text file holds a field's texts for the whole category, so it is read once and then searched
// for each item. category.items must be filled before the call, or there is nothing to attach the
// texts to.
void ReadTexts(const HostDirectory& dir, const ObjectView& object, CategoryEntry& category,
               Catalogue& catalogue) {
    for (const FieldView& f : object.fields) {
        // Only text fields of several lines, numbered 2 or higher, are looked up. Field 3 with 5
        // lines is; field 3 with 1 line and field 1 with 5 lines are passed over.
        if (f.type != kTextField || f.lines <= 1 || f.number < 2) {
            continue;
        }
        const std::string name = vtlconv1::TextFileName(object.number, f.number);
        std::optional<std::string> host = dir.Find(name);
        if (!host) {
            // Unlike an absent image, an absent text file counts as damage. There is no host name
            // to show, so the entry carries the name that was looked for.
            AddDamaged(catalogue,
                       DamagedFile{name, "is missing: the field \"" + ansi_text::ToUtf8(f.name) +
                                             "\" keeps its texts there"});
            continue;
        }
        std::string reason;
        std::optional<std::vector<std::byte>> bytes = dir.Read(*host, reason);
        if (!bytes) {
            AddDamaged(catalogue, DamagedFile{*host, reason});
            continue;
        }
        for (ItemEntry& item : category.items) {
            // The count passed is the object's own, not category.items.size(), which leaves out
            // empty and deleted entries.
            std::optional<std::string> text =
                ReadTextItem(*bytes, object.entryCount, item.number, reason);
            // No text together with an empty reason means an item without a text, which is not
            // damage.
            if (text) {
                item.texts.push_back(
                    TextEntry{ansi_text::ToUtf8(f.name), *host, ansi_text::ToUtf8(*text), {}});
            } else if (!reason.empty()) {
                AddDamaged(catalogue, DamagedFile{*host, reason});
            }
        }
    }
}

}  // namespace

std::string FieldTypeName(int type) {
    switch (type) {
        case 0:
            return "text";
        case 2:
            return "date";
        case 4:
            return "number";
        case 13:
            return "image";
        case 14:
            return "time";
        // A type without a name stays recognisable by its number: 7 gives "type 7".
        default:
            return "type " + std::to_string(type);
    }
}

std::optional<Catalogue> ReadCatalogue(const std::filesystem::path& path, std::string& error) {
    const HostDirectory dir(path);
    std::optional<std::string> objectsName = dir.Find("objects.pim");
    if (!objectsName) {
        error = path.string() + " has no objects.pim: it is not a Vantrel data directory";
        return std::nullopt;
    }
    std::string reason;
    std::optional<std::vector<std::byte>> objectsFile = dir.Read(*objectsName, reason);
    std::optional<ObjectsView> objects =
        objectsFile ? ReadObjects(*objectsFile, reason) : std::nullopt;
    if (!objects) {
        error = (path / *objectsName).string() + " " + reason;
        return std::nullopt;
    }
    Catalogue catalogue;
    catalogue.format = objects->format;
    // Objects can come back together with a problem. Those that were read are still used, and the
    // problem is listed beside them.
    if (!objects->problem.empty()) {
        AddDamaged(catalogue, DamagedFile{*objectsName, objects->problem});
    }
    for (const ObjectView& object : objects->objects) {
        if (!IsLive(object.state)) {
            continue;
        }
        CategoryEntry category;
        category.number = object.number;
        category.name = ansi_text::ToUtf8(object.name);
        for (const FieldView& f : object.fields) {
            category.fields.push_back(
                FieldEntry{f.number, ansi_text::ToUtf8(f.name), f.type, f.lines});
        }
        const std::string entryName = vtlconv1::EntryFileName(object.number);
        std::optional<std::string> entryHost = dir.Find(entryName);
        std::optional<std::vector<std::byte>> entryFile =
            entryHost ? dir.Read(*entryHost, reason) : std::nullopt;
        // A missing entry file matters only when the object counts entries: with a count of 12 it
        // is listed as damaged, with 0 the category is simply empty. A file that is there but
        // cannot be read is listed whatever the count.
        if (!entryHost && object.entryCount > 0) {
            AddDamaged(catalogue,
                       DamagedFile{entryName, "is missing: its category counts " +
                                                  std::to_string(object.entryCount) + " items"});
        } else if (entryHost && !entryFile) {
            AddDamaged(catalogue, DamagedFile{*entryHost, reason});
        }
        if (entryFile) {
            std::string problem;
            // The entries returned are used even when problem is set, so a partly readable file
            // still yields items.
            for (const EntryView& e : ReadEntries(*entryFile, object.entryCount, problem)) {
                if (IsLive(e.state)) {
                    // The item goes into the vector before its images are read. The reference from
                    // back() is used only during that call, so a later push_back that moves the
                    // items does no harm.
                    category.items.push_back(
                        ItemEntry{e.number, ansi_text::ToUtf8(e.name), {}, {}});
                    ReadItemFiles(dir, object, category.items.back(), catalogue);
                }
            }
            if (!problem.empty()) {
                AddDamaged(catalogue, DamagedFile{*entryHost, problem});
            }
        }
        // Has to follow the entry loop, which creates the items, and come before category is moved
        // from.
        ReadTexts(dir, object, category, catalogue);
        catalogue.categories.push_back(std::move(category));
    }
    return catalogue;
}

}  // namespace vtlexport
