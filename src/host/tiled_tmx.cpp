// Tiled's XML map format (.tmx), read with pugixml into a TiledMap, and written. Built where
// pugixml is found (KELVANE_HAVE_TMX); elsewhere the game says so and names the way to a .tmj.
#include "host/tiled.hpp"

#if KELVANE_HAVE_TMX

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <sstream>

#include "gfx/error.hpp"

namespace kelvane {

namespace {

// The line of a byte offset into the text, from 1.
std::size_t LineOf(std::string_view text, std::ptrdiff_t offset) {
    const auto end = text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
    return static_cast<std::size_t>(std::count(text.begin(), end, '\n')) + 1;
}

// Turns pugixml's nodes into the map's fields and puts a line number on each complaint. It keeps a
// view of the text and a reference to the label, so both must outlive it, and the text must be the
// one the nodes were parsed from, since their offsets are looked up in it.
class Reader {
public:
    Reader(std::string_view text, const std::string& label) : text_(text), label_(label) {}

    [[noreturn]] void Fail(const pugi::xml_node& node, const std::string& problem) const {
        throw DataFileError(label_, "line " + std::to_string(LineOf(text_, node.offset_debug())) + ": " + problem);
    }

    // A whole-number attribute; `fallback` when absent.
    std::int64_t Int(const pugi::xml_node& node, const char* name, std::int64_t fallback) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return fallback;
        const std::string_view v = a.value();
        std::int64_t out = 0;
        // The whole value has to be used up: "12px" stops short of the end, an empty value has no
        // digits, and a number beyond 64 bits gives an error code. All three fail; the fallback is
        // for a missing attribute alone.
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
        if (ec != std::errc() || end != v.data() + v.size()) {
            // Appended piece by piece: a chain of + here sets off a false -Wrestrict in GCC 12.
            std::string problem = "<";
            problem.append(node.name()).append("> has ").append(name).append("=\"");
            problem.append(v.substr(0, 20)).append("\", not a whole number");
            Fail(node, problem);
        }
        return out;
    }
    // A decimal attribute, 0 when absent. The classic locale keeps the decimal point a '.'
    // whatever locale the process runs in.
    double Real(const pugi::xml_node& node, const char* name) const {
        const pugi::xml_attribute a = node.attribute(name);
        if (!a) return 0.0;
        std::istringstream in(a.value());
        in.imbue(std::locale::classic());
        double out = 0;
        // Blanks after the number are passed over and then the end must follow, so "12.5 " is
        // taken and "12.5px" is not.
        if (!(in >> out) || !(in >> std::ws).eof())
            Fail(node, "<" + std::string(node.name()) + "> has " + name + "=\"" + std::string(a.value()).substr(0, 20) +
                           "\", not a number");
        return out;
    }

    // Appends one entry to map.layers for each layer element directly under `parent`, in the
    // document's order. Objects of every group go into the one list map.objects. Elements of other
    // names are passed over.
    void Layers(const pugi::xml_node& parent, TiledMap& map) const {
        for (const pugi::xml_node& node : parent.children()) {
            const std::string_view kind = node.name();
            if (kind == "layer") {
                TiledMap::Layer layer;
                layer.kind = "tilelayer";
                layer.name = node.attribute("name").value();
                layer.width = Int(node, "width", 0);
                layer.height = Int(node, "height", 0);
                const pugi::xml_node data = node.child("data");
                if (!data) Fail(node, "the layer \"" + layer.name + "\" has no <data>");
                // A chunked layer, as infinite maps have, is just marked as such: its size is not
                // checked and its gids stay empty.
                layer.chunked = static_cast<bool>(data.child("chunk"));
                if (!layer.chunked) {
                    // Checked before the product below is taken, so the cell count comes from
                    // sizes that passed.
                    if (const std::optional<std::string> problem = LayerSizeProblem(layer.width, layer.height))
                        Fail(node, "the layer \"" + layer.name + "\": " + *problem);
                    const auto cells = static_cast<std::size_t>(layer.width * layer.height);
                    const std::string_view encoding = data.attribute("encoding").value();
                    if (encoding.empty()) { // one <tile gid="..."/> a cell
                        for (const pugi::xml_node& tile : data.children("tile")) {
                            // Tested before the tile is added, so the list can't outgrow the
                            // layer: in a 2 x 2 layer the fifth <tile> fails, with its own line in
                            // the message.
                            if (layer.gids.size() == cells)
                                Fail(tile, "the layer \"" + layer.name + "\" holds more tiles than its cells");
                            const std::int64_t gid = Int(tile, "gid", 0);
                            // The gid is read as 64 bits and checked before it is narrowed, as
                            // 4294967296 would otherwise wrap to 0, Tiled's empty cell. All 32
                            // bits are let through because Tiled keeps a tile's flips in the top
                            // ones.
                            if (gid < 0 || gid > 0xFFFFFFFF) Fail(tile, "a tile's gid is " + std::to_string(gid));
                            layer.gids.push_back(static_cast<std::uint32_t>(gid));
                        }
                        if (layer.gids.size() != cells)
                            Fail(data, "the layer \"" + layer.name + "\" holds fewer tiles than its cells");
                    } else {
                        try {
                            layer.gids = DecodeLayerData(encoding, data.attribute("compression").value(),
                                                         data.child_value(), cells, label_);
                        } catch (const DataFileError& e) { // add the line
                            const std::string what = e.what();
                            // Fail puts the label in front again, so the label and the two
                            // characters after it are cut from the caught message: with the label
                            // "a.tmx" the first 7 characters go. The min keeps substr from
                            // throwing when the message is shorter than that.
                            Fail(data, what.substr(std::min(what.size(), label_.size() + 2)));
                        }
                    }
                }
                map.layers.push_back(std::move(layer));
            } else if (kind == "objectgroup") {
                TiledMap::Layer layer;
                layer.kind = "objectgroup";
                layer.name = node.attribute("name").value();
                for (const pugi::xml_node& o : node.children("object")) {
                    TiledMap::Object object;
                    object.name = o.attribute("name").value();
                    object.id = Int(o, "id", 0);
                    // Tiled's versions differ on whether an object's class is written as "class"
                    // or "type"; "class" wins when both are there, and with neither the name is
                    // empty.
                    object.className =
                        o.attribute("class") ? o.attribute("class").value() : o.attribute("type").value();
                    // Of the object's properties just "direction" is read, and the last one wins
                    // if it is repeated.
                    for (const pugi::xml_node& p : o.child("properties").children("property"))
                        if (std::string_view(p.attribute("name").value()) == "direction")
                            object.direction = p.attribute("value") ? p.attribute("value").value() : p.child_value();
                    object.x = Real(o, "x");
                    object.y = Real(o, "y");
                    object.width = Real(o, "width");
                    object.height = Real(o, "height");
                    // The first match decides. A plain rectangle has no child element to tell it
                    // by, so it is what remains when nothing else fits.
                    object.shape = o.child("point")      ? "point"
                                   : o.child("ellipse")  ? "ellipse"
                                   : o.child("polygon")  ? "polygon"
                                   : o.child("polyline") ? "polyline"
                                   : o.child("text")     ? "text"
                                   : o.attribute("gid")  ? "tile object"
                                                         : "rectangle";
                    map.objects.push_back(std::move(object));
                }
                map.layers.push_back(std::move(layer));
            } else if (kind == "imagelayer" || kind == "group") {
                // Recorded by kind and name alone. A group's children are not visited, so layers
                // nested in it do not appear in map.layers.
                TiledMap::Layer layer;
                layer.kind = std::string(kind);
                layer.name = node.attribute("name").value();
                map.layers.push_back(std::move(layer));
            }
        }
    }

private:
    std::string_view text_;
    const std::string& label_;
};

} // namespace

// Reads the root's attributes, then its properties, tilesets and layers. A problem found on the
// way ends the reading with a DataFileError, so a caller gets a whole map or none. Values such as
// the orientation are passed on as found, for the caller to judge.
TiledMap ParseTmx(std::string_view text, const std::string& label) {
    pugi::xml_document doc;
    // load_buffer parses a copy of its own, which leaves `text` unchanged for counting lines
    // later.
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed)
        throw DataFileError(label, "line " + std::to_string(LineOf(text, parsed.offset)) +
                                       ": not an XML file: " + parsed.description());
    const pugi::xml_node root = doc.child("map");
    if (!root) throw DataFileError(label, "not a Tiled map: the XML has no <map>");
    const Reader in(text, label);
    TiledMap map;
    map.orientation = root.attribute("orientation").value();
    map.infinite = in.Int(root, "infinite", 0) != 0;
    map.width = in.Int(root, "width", 0);
    map.height = in.Int(root, "height", 0);
    map.tileWidth = in.Int(root, "tilewidth", 0);
    map.tileHeight = in.Int(root, "tileheight", 0);
    for (const pugi::xml_node& p : root.child("properties").children("property")) {
        const std::string_view name = p.attribute("name").value();
        // The stage's size is set when its property is present; a property without a value counts
        // as 0.
        if (name == "stageWidth") map.stageWidth = in.Int(p, "value", 0);
        if (name == "stageHeight") map.stageHeight = in.Int(p, "value", 0);
        if (name == "name") {
            // A string property leaves its type out; a text of several lines is the element's
            // content instead of its value.
            const std::string_view type = p.attribute("type").as_string("string");
            if (type != "string")
                in.Fail(p, "the map's property \"name\" is of the type " + std::string(type) +
                               "; a stage's name is a string");
            map.name = p.attribute("value") ? p.attribute("value").value() : p.child_value();
        }
    }
    for (const pugi::xml_node& t : root.children("tileset")) {
        TiledMap::Tileset tileset;
        tileset.firstGid = in.Int(t, "firstgid", 0);
        // The source and the columns are touched just when their attributes are there; the other
        // numbers fall back to 0.
        if (t.attribute("source")) tileset.source = t.attribute("source").value();
        tileset.tileWidth = in.Int(t, "tilewidth", 0);
        tileset.tileHeight = in.Int(t, "tileheight", 0);
        if (t.attribute("columns")) tileset.columns = in.Int(t, "columns", 0);
        tileset.tileCount = in.Int(t, "tilecount", 0);
        map.tilesets.push_back(std::move(tileset));
    }
    in.Layers(root, map);
    return map;
}

// Builds the document in memory and returns it as text: properties, tileset, tile layer, then the
// marks and things as objects. The property names and object forms are those ParseTmx reads, so a
// change to one side needs the same change on the other.
std::string WriteTmx(const MapData& stage, const StageMarks& marks, const TilesetImage& sheet, const std::string& label,
                     const std::optional<std::string>& name) {
    const int columns = stage.map.columns(), rows = stage.map.rows();
    // Both divisions drop a part tile at the sheet's edge, and the first factor is widened so that
    // the product is taken in 64 bits.
    const std::int64_t tileCount = std::int64_t{sheet.width / kTileSize} * (sheet.height / kTileSize);
    const std::vector<std::uint32_t> gids = GidsOf(stage, sheet, label);
    std::string csv = "\n";
    for (std::size_t k = 0; k < gids.size(); ++k) {
        csv += std::to_string(gids[k]);
        // A comma follows every gid but the last, and a newline ends each row: gids 1 to 4 in two
        // columns give "1,2,", then "3,4".
        if (k + 1 < gids.size()) csv += ',';
        if ((k + 1) % static_cast<std::size_t>(columns) == 0) csv += '\n';
    }
    pugi::xml_document doc;
    // pugixml writes a declaration of its own when the document has none; this one also names the
    // encoding, which has to match the one given to save below.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node map = doc.append_child("map");
    map.append_attribute("version") = "1.10";
    map.append_attribute("orientation") = "orthogonal";
    map.append_attribute("renderorder") = "right-down";
    map.append_attribute("width") = columns;
    map.append_attribute("height") = rows;
    map.append_attribute("tilewidth") = kTileSize;
    map.append_attribute("tileheight") = kTileSize;
    map.append_attribute("infinite") = 0;
    // The stage layer is 1, the marks 2 and the things, if there are some, 3; this is the next id
    // free.
    map.append_attribute("nextlayerid") = marks.things.empty() ? 3 : 4;
    // Must agree with the ids handed out below: a start, no goal and two things take 1 to 3, so
    // this is 4.
    map.append_attribute("nextobjectid") =
        1 + (marks.start ? 1 : 0) + (marks.goal ? 1 : 0) + static_cast<int>(marks.things.size());
    // The element is left out when it would be empty. A stage size is written just where it
    // differs from the whole tiles' size, which the map's width and height already give.
    if (name || stage.width != columns * kTileSize || stage.height != rows * kTileSize) {
        pugi::xml_node properties = map.append_child("properties");
        if (name) { // a string property: no type
            pugi::xml_node p = properties.append_child("property");
            p.append_attribute("name") = "name";
            p.append_attribute("value") = name->c_str();
        }
        const auto property = [&](const char* key, std::int32_t value) {
            pugi::xml_node p = properties.append_child("property");
            p.append_attribute("name") = key;
            p.append_attribute("type") = "int";
            p.append_attribute("value") = value;
        };
        if (stage.width != columns * kTileSize) property("stageWidth", stage.width);
        if (stage.height != rows * kTileSize) property("stageHeight", stage.height);
    }
    pugi::xml_node tileset = map.append_child("tileset");
    // Ids start at 1 because 0 is Tiled's empty cell.
    tileset.append_attribute("firstgid") = 1;
    tileset.append_attribute("name") = "tiles";
    tileset.append_attribute("tilewidth") = kTileSize;
    tileset.append_attribute("tileheight") = kTileSize;
    tileset.append_attribute("tilecount") = static_cast<long long>(tileCount);
    tileset.append_attribute("columns") = sheet.width / kTileSize;
    pugi::xml_node image = tileset.append_child("image");
    image.append_attribute("source") = sheet.name.c_str();
    image.append_attribute("width") = sheet.width;
    image.append_attribute("height") = sheet.height;
    pugi::xml_node layer = map.append_child("layer");
    layer.append_attribute("id") = 1;
    layer.append_attribute("name") = "stage";
    layer.append_attribute("width") = columns;
    layer.append_attribute("height") = rows;
    pugi::xml_node data = layer.append_child("data");
    data.append_attribute("encoding") = "csv";
    data.append_child(pugi::node_pcdata).set_value(csv.c_str());
    // Written even with no marks in it, so that id 2 is taken either way and nextlayerid holds.
    pugi::xml_node group = map.append_child("objectgroup");
    group.append_attribute("id") = 2;
    group.append_attribute("name") = "marks";
    // Runs on through the marks and the things, as object ids are unique across the whole map.
    int id = 1;
    if (marks.start) {
        pugi::xml_node o = group.append_child("object");
        o.append_attribute("id") = id++;
        o.append_attribute("name") = "start";
        o.append_attribute("x") = marks.start->x;
        o.append_attribute("y") = marks.start->y;
        o.append_child("point");
    }
    if (marks.goal) {
        pugi::xml_node o = group.append_child("object");
        o.append_attribute("id") = id++;
        o.append_attribute("name") = "goal";
        o.append_attribute("x") = marks.goal->x;
        o.append_attribute("y") = marks.goal->y;
        // A goal with no size becomes a point. If either side is nonzero both are written, and it
        // reads back as a rectangle.
        if (marks.goal->w == 0 && marks.goal->h == 0) {
            o.append_child("point");
        } else {
            o.append_attribute("width") = marks.goal->w;
            o.append_attribute("height") = marks.goal->h;
        }
    }
    if (!marks.things.empty()) { // the things, in a layer of their own, each by its class and name
        pugi::xml_node things = map.append_child("objectgroup");
        things.append_attribute("id") = 3;
        things.append_attribute("name") = "things";
        for (const StageThing& thing : marks.things) {
            pugi::xml_node o = things.append_child("object");
            o.append_attribute("id") = id++;
            o.append_attribute("name") = ThingKindName(thing.kind);
            o.append_attribute("type") = ThingKindName(thing.kind);
            o.append_attribute("x") = thing.area.x;
            o.append_attribute("y") = thing.area.y;
            // Spikes keep their area's size; the other kinds are written as points at the area's
            // corner, and their size is left out.
            if (thing.kind == ThingKind::Spikes) {
                o.append_attribute("width") = thing.area.w;
                o.append_attribute("height") = thing.area.h;
            }
            // The side a walker starts towards goes in as a string property, which Layers reads
            // into the object's direction.
            if (thing.kind == ThingKind::Walker) {
                pugi::xml_node p = o.append_child("properties").append_child("property");
                p.append_attribute("name") = "direction";
                p.append_attribute("value") = thing.startsRight ? "right" : "left";
            }
            if (thing.kind != ThingKind::Spikes) o.append_child("point");
        }
    }
    std::ostringstream out;
    doc.save(out, " ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool CanReadTmx() noexcept { return true; }

} // namespace kelvane

#else

namespace kelvane {
// Tells callers to keep off ParseTmx and WriteTmx, which this branch does not define.
bool CanReadTmx() noexcept { return false; }
} // namespace kelvane

#endif
