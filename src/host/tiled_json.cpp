// Tiled's JSON map format (.tmj, .json), read with nlohmann-json into a TiledMap, and written.
#include <nlohmann/json.hpp>

#include "gfx/error.hpp"
#include "host/tiled.hpp"

namespace kelvane {

namespace {

using nlohmann::json;

// A member of an object, of the kind asked for; `fallback` when it is absent. Anything else is an
// error naming the member.
template <class T>
T Member(const json& object, const char* key, const T& fallback, const std::string& where, const std::string& label) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    try {
        if constexpr (std::is_same_v<T, std::int64_t>) {
            if (!it->is_number_integer()) throw DataFileError(label, "");
        } else if constexpr (std::is_same_v<T, double>) {
            if (!it->is_number()) throw DataFileError(label, "");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!it->is_string()) throw DataFileError(label, "");
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!it->is_boolean()) throw DataFileError(label, "");
        }
        return it->get<T>();
    } catch (const std::exception&) {
        throw DataFileError(label, where + "\"" + key + "\" is " + it->dump().substr(0, 40) + ", not a " +
                                       (std::is_same_v<T, std::string> ? "string"
                                        : std::is_same_v<T, bool>      ? "boolean"
                                        : std::is_same_v<T, double>    ? "number"
                                                                       : "whole number"));
    }
}

void ReadLayers(const json& layers, TiledMap& map, const std::string& label) {
    if (!layers.is_array()) throw DataFileError(label, "the map's \"layers\" is not a list");
    for (const json& l : layers) {
        if (!l.is_object()) throw DataFileError(label, "the map's \"layers\" holds something that is not a layer");
        TiledMap::Layer layer;
        layer.kind = Member<std::string>(l, "type", "", "a layer's ", label);
        layer.name = Member<std::string>(l, "name", "", "a layer's ", label);
        const std::string where = "the layer \"" + layer.name + "\": ";
        if (layer.kind == "tilelayer") {
            layer.width = Member<std::int64_t>(l, "width", 0, where, label);
            layer.height = Member<std::int64_t>(l, "height", 0, where, label);
            layer.chunked = l.contains("chunks");
            if (!layer.chunked) {
                if (const std::optional<std::string> problem = LayerSizeProblem(layer.width, layer.height))
                    throw DataFileError(label, where + *problem);
                const auto cells = static_cast<std::size_t>(layer.width * layer.height);
                const auto data = l.find("data");
                if (data == l.end()) throw DataFileError(label, where + "it has no \"data\"");
                if (data->is_array()) {
                    if (data->size() != cells)
                        throw DataFileError(label, where + "its data holds " + std::to_string(data->size()) +
                                                       " tiles for its " + std::to_string(cells) + " cells");
                    layer.gids.reserve(cells);
                    for (const json& gid : *data) {
                        if (!gid.is_number_unsigned() || gid.get<std::uint64_t>() > 0xFFFFFFFFu)
                            throw DataFileError(label, where + "its data holds " + gid.dump().substr(0, 20) +
                                                           ", not a tile's gid");
                        layer.gids.push_back(gid.get<std::uint32_t>());
                    }
                } else if (data->is_string()) {
                    layer.gids = DecodeLayerData(Member<std::string>(l, "encoding", "csv", where, label),
                                                 Member<std::string>(l, "compression", "", where, label),
                                                 data->get_ref<const std::string&>(), cells, label);
                } else {
                    throw DataFileError(label, where + "its \"data\" is neither a list of gids nor base64 text");
                }
            }
        } else if (layer.kind == "objectgroup") {
            const auto objects = l.find("objects");
            if (objects != l.end()) {
                if (!objects->is_array()) throw DataFileError(label, where + "its \"objects\" is not a list");
                for (const json& o : *objects) {
                    if (!o.is_object()) throw DataFileError(label, where + "it holds something that is not an object");
                    TiledMap::Object object;
                    object.name = Member<std::string>(o, "name", "", where + "an object's ", label);
                    const std::string at = where + "the object \"" + object.name + "\": ";
                    object.id = Member<std::int64_t>(o, "id", 0, at, label);
                    object.className = o.contains("class") ? Member<std::string>(o, "class", "", at, label)
                                                           : Member<std::string>(o, "type", "", at, label);
                    if (const auto properties = o.find("properties"); properties != o.end() && properties->is_array())
                        for (const json& p : *properties)
                            if (p.is_object() && p.value("name", json()) == "direction") {
                                const json value = p.value("value", json());
                                object.direction = value.is_string() ? value.get<std::string>() : value.dump();
                            }
                    object.x = Member<double>(o, "x", 0.0, at, label);
                    object.y = Member<double>(o, "y", 0.0, at, label);
                    object.width = Member<double>(o, "width", 0.0, at, label);
                    object.height = Member<double>(o, "height", 0.0, at, label);
                    object.shape = Member<bool>(o, "point", false, at, label)     ? "point"
                                   : Member<bool>(o, "ellipse", false, at, label) ? "ellipse"
                                   : o.contains("polygon")                        ? "polygon"
                                   : o.contains("polyline")                       ? "polyline"
                                   : o.contains("text")                           ? "text"
                                   : o.contains("gid")                            ? "tile object"
                                                                                  : "rectangle";
                    map.objects.push_back(std::move(object));
                }
            }
        }
        map.layers.push_back(std::move(layer));
    }
}

} // namespace

TiledMap ParseTiledJson(std::string_view text, const std::string& label) {
    json doc;
    try {
        // json::parse without a callback, as its own reader: parse() carries the reader that takes
        // a callback too (14 KiB of the page's code, 2.3 KiB deflated). The same errors, thrown alike.
        nlohmann::detail::json_sax_dom_parser<json> reader(doc);
        json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const json::exception& e) {
        // A syntax error's message gives the line and column ("[json.exception.parse_error.101]
        // parse error at line 3, column 5: ..."); a number too large for any type says so.
        const std::string what = e.what();
        const std::size_t at = what.find("] ");
        throw DataFileError(label, "not a JSON file: " + (at == std::string::npos ? what : what.substr(at + 2)));
    }
    if (!doc.is_object() || Member<std::string>(doc, "type", "", "the map's ", label) != "map")
        throw DataFileError(label, "not a Tiled map: the JSON has no \"type\": \"map\"");
    TiledMap map;
    const std::string where = "the map's ";
    map.orientation = Member<std::string>(doc, "orientation", "", where, label);
    map.infinite = Member<bool>(doc, "infinite", false, where, label);
    map.width = Member<std::int64_t>(doc, "width", 0, where, label);
    map.height = Member<std::int64_t>(doc, "height", 0, where, label);
    map.tileWidth = Member<std::int64_t>(doc, "tilewidth", 0, where, label);
    map.tileHeight = Member<std::int64_t>(doc, "tileheight", 0, where, label);
    if (const auto properties = doc.find("properties"); properties != doc.end() && properties->is_array()) {
        for (const json& p : *properties) {
            if (!p.is_object()) continue;
            const std::string name = Member<std::string>(p, "name", "", "a property's ", label);
            if (name == "stageWidth")
                map.stageWidth = Member<std::int64_t>(p, "value", 0, "the property stageWidth's ", label);
            if (name == "stageHeight")
                map.stageHeight = Member<std::int64_t>(p, "value", 0, "the property stageHeight's ", label);
            if (name == "name") {
                // Tiled writes a string property's "type" as "string"; older maps leave it out.
                const std::string type = Member<std::string>(p, "type", "string", "the property name's ", label);
                if (type != "string")
                    throw DataFileError(label, "the map's property \"name\" is of the type " + type +
                                                   "; a stage's name is a string");
                map.name = Member<std::string>(p, "value", "", "the property name's ", label);
            }
        }
    }
    if (const auto tilesets = doc.find("tilesets"); tilesets != doc.end()) {
        if (!tilesets->is_array()) throw DataFileError(label, "the map's \"tilesets\" is not a list");
        for (const json& t : *tilesets) {
            if (!t.is_object())
                throw DataFileError(label, "the map's \"tilesets\" holds something that is not a tileset");
            TiledMap::Tileset tileset;
            const std::string at = "the tileset's ";
            tileset.firstGid = Member<std::int64_t>(t, "firstgid", 0, at, label);
            if (t.contains("source")) tileset.source = Member<std::string>(t, "source", "", at, label);
            tileset.tileWidth = Member<std::int64_t>(t, "tilewidth", 0, at, label);
            tileset.tileHeight = Member<std::int64_t>(t, "tileheight", 0, at, label);
            if (t.contains("columns")) tileset.columns = Member<std::int64_t>(t, "columns", 0, at, label);
            tileset.tileCount = Member<std::int64_t>(t, "tilecount", 0, at, label);
            map.tilesets.push_back(std::move(tileset));
        }
    }
    if (const auto layers = doc.find("layers"); layers != doc.end()) ReadLayers(*layers, map, label);
    return map;
}

std::string WriteTiledJson(const MapData& stage, const StageMarks& marks, const TilesetImage& sheet,
                           const std::string& label, const std::optional<std::string>& name) {
    const int columns = stage.map.columns(), rows = stage.map.rows();
    const std::int64_t tileCount = std::int64_t{sheet.width / kTileSize} * (sheet.height / kTileSize);
    // The gids a row to a line, as the map reads: written in place of a placeholder.
    const std::vector<std::uint32_t> gids = GidsOf(stage, sheet, label);
    std::string data = "[";
    for (std::size_t k = 0; k < gids.size(); ++k) {
        if (k % static_cast<std::size_t>(columns) == 0) data += k == 0 ? "\n   " : ",\n   ";
        else data += ',';
        data += std::to_string(gids[k]);
    }
    data += "]";
    json objects = json::array();
    int nextId = 1;
    if (marks.start)
        objects.push_back({{"id", nextId++},
                           {"name", "start"},
                           {"type", ""},
                           {"point", true},
                           {"x", marks.start->x},
                           {"y", marks.start->y},
                           {"width", 0},
                           {"height", 0},
                           {"rotation", 0},
                           {"visible", true}});
    if (marks.goal) {
        json goal = {{"id", nextId++},          {"name", "goal"},     {"type", ""},
                     {"x", marks.goal->x},      {"y", marks.goal->y}, {"width", marks.goal->w},
                     {"height", marks.goal->h}, {"rotation", 0},      {"visible", true}};
        if (marks.goal->w == 0 && marks.goal->h == 0) goal["point"] = true;
        objects.push_back(std::move(goal));
    }
    // The things, in a layer of their own: each by its class (Tiled 1.10's "type") and name.
    json things = json::array();
    for (const StageThing& thing : marks.things) {
        const std::string kind = ThingKindName(thing.kind);
        json o = {{"id", nextId++},         {"name", kind},      {"type", kind},
                  {"x", thing.area.x},      {"y", thing.area.y}, {"width", thing.area.w},
                  {"height", thing.area.h}, {"rotation", 0},     {"visible", true}};
        if (thing.kind != ThingKind::Spikes) o["point"] = true;
        if (thing.kind == ThingKind::Walker)
            o["properties"] = json::array(
                {{{"name", "direction"}, {"type", "string"}, {"value", thing.startsRight ? "right" : "left"}}});
        things.push_back(std::move(o));
    }
    json layers = json::array();
    layers.push_back({{"id", 1},
                      {"name", "stage"},
                      {"type", "tilelayer"},
                      {"width", columns},
                      {"height", rows},
                      {"x", 0},
                      {"y", 0},
                      {"opacity", 1},
                      {"visible", true},
                      {"data", "@DATA@"}});
    layers.push_back({{"id", 2},
                      {"name", "marks"},
                      {"type", "objectgroup"},
                      {"draworder", "topdown"},
                      {"x", 0},
                      {"y", 0},
                      {"opacity", 1},
                      {"visible", true},
                      {"objects", std::move(objects)}});
    if (!things.empty())
        layers.push_back({{"id", 3},
                          {"name", "things"},
                          {"type", "objectgroup"},
                          {"draworder", "index"},
                          {"x", 0},
                          {"y", 0},
                          {"opacity", 1},
                          {"visible", true},
                          {"objects", std::move(things)}});
    json map = {{"type", "map"},
                {"version", "1.10"},
                {"orientation", "orthogonal"},
                {"renderorder", "right-down"},
                {"infinite", false},
                {"width", columns},
                {"height", rows},
                {"tilewidth", kTileSize},
                {"tileheight", kTileSize},
                {"nextlayerid", marks.things.empty() ? 3 : 4},
                {"nextobjectid", nextId},
                {"layers", std::move(layers)},
                {"tilesets", json::array({{{"firstgid", 1},
                                           {"name", "tiles"},
                                           {"image", sheet.name},
                                           {"imagewidth", sheet.width},
                                           {"imageheight", sheet.height},
                                           {"tilewidth", kTileSize},
                                           {"tileheight", kTileSize},
                                           {"columns", sheet.width / kTileSize},
                                           {"tilecount", tileCount},
                                           {"margin", 0},
                                           {"spacing", 0}}})}};
    json properties = json::array();
    if (name) properties.push_back({{"name", "name"}, {"type", "string"}, {"value", *name}});
    if (stage.width != columns * kTileSize)
        properties.push_back({{"name", "stageWidth"}, {"type", "int"}, {"value", stage.width}});
    if (stage.height != rows * kTileSize)
        properties.push_back({{"name", "stageHeight"}, {"type", "int"}, {"value", stage.height}});
    if (!properties.empty()) map["properties"] = std::move(properties);
    std::string text = map.dump(1) + "\n";
    const std::size_t at = text.find("\"@DATA@\"");
    text.replace(at, 8, data);
    return text;
}

} // namespace kelvane
