// Tiled's JSON map format (.tmj, .json), read with nlohmann-json into a TiledMap, and written as
// text directly (as nlohmann-json would dump it, without its code for building values).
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
    // A null value counts as absent, so `"encoding": null` reads like a missing member and gives
    // the fallback.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    // The throws inside this try carry an empty text because they only lead to the catch below,
    // which writes the one message for a wrong kind. This relies on DataFileError being a
    // std::exception; a failed get<T>() ends there too.
    try {
        if constexpr (std::is_same_v<T, std::int64_t>) {
            // nlohmann-json keeps 16 and 16.0 as different kinds, so a side written as 16.0 is
            // refused as not a whole number, while a double member takes both.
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
        // The value is quoted as JSON and cut to 40 bytes, so that a whole list or object found in
        // the wrong place does not fill the message.
        throw DataFileError(label, where + "\"" + key + "\" is " + it->dump().substr(0, 40) + ", not a " +
                                       (std::is_same_v<T, std::string> ? "string"
                                        : std::is_same_v<T, bool>      ? "boolean"
                                        : std::is_same_v<T, double>    ? "number"
                                                                       : "whole number"));
    }
}

// Appends the layers to map.layers in file order and the objects of every object group to the one
// list map.objects. It raises errors for JSON of the wrong shape and for layer data that does not
// fit its size; what a stage may hold is left to StageFromTiled, so a layer of another kind is
// recorded here without complaint.
void ReadLayers(const json& layers, TiledMap& map, const std::string& label) {
    if (!layers.is_array()) throw DataFileError(label, "the map's \"layers\" is not a list");
    for (const json& l : layers) {
        if (!l.is_object()) throw DataFileError(label, "the map's \"layers\" holds something that is not a layer");
        TiledMap::Layer layer;
        layer.kind = Member<std::string>(l, "type", "", "a layer's ", label);
        layer.name = Member<std::string>(l, "name", "", "a layer's ", label);
        // The name is read before the rest so that later errors can say which layer they are in.
        const std::string where = "the layer \"" + layer.name + "\": ";
        if (layer.kind == "tilelayer") {
            layer.width = Member<std::int64_t>(l, "width", 0, where, label);
            layer.height = Member<std::int64_t>(l, "height", 0, where, label);
            layer.chunked = l.contains("chunks");
            // A chunked layer keeps its gids empty and its size unchecked. The flag is what tells
            // StageFromTiled why there is nothing in it.
            if (!layer.chunked) {
                // Must come before the multiplication below: sides of 4294967296 each would
                // overflow std::int64_t, while a pair that passes has a product of at most 65536,
                // which also bounds the reserve.
                if (const std::optional<std::string> problem = LayerSizeProblem(layer.width, layer.height))
                    throw DataFileError(label, where + *problem);
                const auto cells = static_cast<std::size_t>(layer.width * layer.height);
                const auto data = l.find("data");
                if (data == l.end()) throw DataFileError(label, where + "it has no \"data\"");
                if (data->is_array()) {
                    // Checked before any gid is read, so a layer that gets past here as a list has
                    // one gid for each cell, in row order.
                    if (data->size() != cells)
                        throw DataFileError(label, where + "its data holds " + std::to_string(data->size()) +
                                                       " tiles for its " + std::to_string(cells) + " cells");
                    layer.gids.reserve(cells);
                    for (const json& gid : *data) {
                        // The parser stores a whole number without a minus sign as unsigned, so
                        // -1, 2.0 and "2" all fail the first test. The full 32 bits are let
                        // through, flip flags in the high bits included: 2147483649 (0x80000001)
                        // is kept as it is, for the stage's rules to judge.
                        if (!gid.is_number_unsigned() || gid.get<std::uint64_t>() > 0xFFFFFFFFu)
                            throw DataFileError(label, where + "its data holds " + gid.dump().substr(0, 20) +
                                                           ", not a tile's gid");
                        layer.gids.push_back(gid.get<std::uint32_t>());
                    }
                } else if (data->is_string()) {
                    // Text without an "encoding" is taken as csv. The cell count goes along
                    // because the decoder has to check it, as the list branch did above.
                    layer.gids = DecodeLayerData(Member<std::string>(l, "encoding", "csv", where, label),
                                                 Member<std::string>(l, "compression", "", where, label),
                                                 data->get_ref<const std::string&>(), cells, label);
                } else {
                    throw DataFileError(label, where + "its \"data\" is neither a list of gids nor base64 text");
                }
            }
        } else if (layer.kind == "objectgroup") {
            const auto objects = l.find("objects");
            // An object group without "objects" is taken as an empty one.
            if (objects != l.end()) {
                if (!objects->is_array()) throw DataFileError(label, where + "its \"objects\" is not a list");
                for (const json& o : *objects) {
                    if (!o.is_object()) throw DataFileError(label, where + "it holds something that is not an object");
                    TiledMap::Object object;
                    object.name = Member<std::string>(o, "name", "", where + "an object's ", label);
                    const std::string at = where + "the object \"" + object.name + "\": ";
                    object.id = Member<std::int64_t>(o, "id", 0, at, label);
                    // The presence of "class" decides, not its content: an object with `"class":
                    // ""` or a null class gets an empty class name even if it has a "type" as
                    // well.
                    object.className = o.contains("class") ? Member<std::string>(o, "class", "", at, label)
                                                           : Member<std::string>(o, "type", "", at, label);
                    // Properties that are not a list are passed over. Should "direction" occur
                    // twice, the later one stands.
                    if (const auto properties = o.find("properties"); properties != o.end() && properties->is_array())
                        for (const json& p : *properties)
                            if (p.is_object() && p.value("name", json()) == "direction") {
                                const json value = p.value("value", json());
                                // A value of the wrong kind is kept as its JSON text instead of
                                // raising an error here: true becomes "true", 1 becomes "1" and a
                                // missing value "null". StageFromTiled then has a text to judge
                                // and to quote.
                                object.direction = value.is_string() ? value.get<std::string>() : value.dump();
                            }
                    object.x = Member<double>(o, "x", 0.0, at, label);
                    object.y = Member<double>(o, "y", 0.0, at, label);
                    object.width = Member<double>(o, "width", 0.0, at, label);
                    object.height = Member<double>(o, "height", 0.0, at, label);
                    // The first match wins. A flag given as false falls through to the next test,
                    // and an object with none of these marks is a rectangle, which Tiled writes
                    // without any mark of its own. The width and height above are kept whatever
                    // the shape.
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
        // Layers of every kind are kept, unknown ones with just their kind and name, so that they
        // can be refused by name. Layers nested inside a group layer are not visited.
        map.layers.push_back(std::move(layer));
    }
}

} // namespace

// Works in two steps: the whole text becomes a JSON tree, then the known members are copied into a
// TiledMap. Members missing from the file leave zeros, empty strings or empty optionals, which are
// StageFromTiled's to refuse, so a returned map is well formed but not yet a valid stage.
TiledMap ParseTiledJson(std::string_view text, const std::string& label) {
    json doc;
    try {
        // json::parse without a callback, as its own reader: parse() carries the reader that takes
        // a callback too (14 KiB of the page's code, 2.3 KiB deflated). The same errors, thrown alike.
        nlohmann::detail::json_sax_dom_parser<json> reader(doc);
        // The reader builds its values straight into `doc`, which therefore has to outlive it.
        // Errors arrive as exceptions, so the returned bool has nothing to add.
        json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const json::exception& e) {
        // A syntax error's message gives the line and column ("[json.exception.parse_error.101]
        // parse error at line 3, column 5: ..."); a number too large for any type says so.
        const std::string what = e.what();
        const std::size_t at = what.find("] ");
        throw DataFileError(label, "not a JSON file: " + (at == std::string::npos ? what : what.substr(at + 2)));
    }
    // The test for an object comes first, so a file holding a bare list or number gets this
    // message as well. A "type" that is not a string is reported by Member instead.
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
    // Unknown properties are skipped, and of two with the same name the later one stands.
    if (const auto properties = doc.find("properties"); properties != doc.end() && properties->is_array()) {
        for (const json& p : *properties) {
            if (!p.is_object()) continue;
            const std::string name = Member<std::string>(p, "name", "", "a property's ", label);
            // A stageWidth property without a value sets the optional to 0, not to nothing, so
            // StageFromTiled sees a width of 0 rather than a map that names none.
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
            // The optional is filled when the key is there, which is how StageFromTiled tells an
            // external tileset from an embedded one. A reference to an external file usually has
            // just "firstgid" and "source", so the sizes below stay 0 for it.
            if (t.contains("source")) tileset.source = Member<std::string>(t, "source", "", at, label);
            tileset.tileWidth = Member<std::int64_t>(t, "tilewidth", 0, at, label);
            tileset.tileHeight = Member<std::int64_t>(t, "tileheight", 0, at, label);
            // Kept apart from 0: without the key the optional stays empty.
            if (t.contains("columns")) tileset.columns = Member<std::int64_t>(t, "columns", 0, at, label);
            tileset.tileCount = Member<std::int64_t>(t, "tilecount", 0, at, label);
            map.tilesets.push_back(std::move(tileset));
        }
    }
    // A map without "layers" is returned with none; that is not an error of the reader.
    if (const auto layers = doc.find("layers"); layers != doc.end()) ReadLayers(*layers, map, label);
    return map;
}

namespace {

// JSON text as nlohmann-json's dump(1) writes it, built directly: one space of indent a level,
// ": " after a key, ",\n" between items, "[]" and "{}" when empty. Its objects keep std::map's
// order, so each object's members are written here in the order of their keys' bytes.
class JsonText {
public:
    // Keeps a reference to `label`, not a copy, so the string must outlive the writer.
    explicit JsonText(const std::string& label) : label_(label) {}
    std::string text;

    // Item() has to run while the state still describes the enclosing object or array; only then
    // does the state move one level in.
    void Open(char bracket) {
        Item();
        text += bracket;
        ++depth_;
        empty_ = true;
    }
    // One `empty_` flag is enough for all levels: whatever was open around this bracket now holds
    // at least the item just closed, so the flag is false there without having been saved.
    void Close(char bracket) {
        --depth_;
        if (!empty_) {
            text += '\n';
            text.append(depth_, ' ');
        }
        text += bracket;
        empty_ = false;
    }
    // The key is written unescaped, so it must hold no quote, backslash or control character. The
    // next call has to write its value, which `keyed_` keeps on the same line. The order of keys
    // is the caller's to keep; nothing here checks it.
    JsonText& Key(std::string_view key) {
        Item();
        text += '"';
        text += key;
        text += "\": ";
        keyed_ = true;
        return *this;
    }
    void Number(std::int64_t n) {
        Item();
        text += std::to_string(n);
    }
    void Flag(bool b) {
        Item();
        text += b ? "true" : "false";
    }
    // Copies the text as it is. The caller answers for its being one whole JSON value and for its
    // own line breaks and indent.
    void Raw(std::string_view raw) {
        Item();
        text += raw;
    }
    // A string, escaped as nlohmann-json does without ensure_ascii: the quote, the backslash and
    // \b \t \n \f \r by letter, the other controls below 0x20 as \u00XX (lower-case hex), every
    // other byte as it is. Text that is not UTF-8 is refused (nlohmann-json's dump threw).
    void String(std::string_view s) {
        Item();
        if (!IsUtf8(s)) throw DataFileError(label_, "a name to write in the map is not UTF-8 text");
        text += '"';
        for (const char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                text += '\\';
                text += c;
            } else if (u < 0x20) {
                static constexpr char kLetters[] = "btn\0fr"; // 0x08 to 0x0D
                static constexpr char kHex[] = "0123456789abcdef";
                text += '\\';
                if (u >= 0x08 && u <= 0x0D && u != 0x0B) text += kLetters[u - 0x08];
                else text += {'u', '0', '0', kHex[u >> 4], kHex[u & 15]};
            } else {
                text += c;
            }
        }
        text += '"';
    }

private:
    // Whether the bytes are UTF-8: no stray or missing continuation byte, no overlong form, no
    // surrogate, nothing past U+10FFFF.
    static bool IsUtf8(std::string_view s) {
        for (std::size_t i = 0; i < s.size();) {
            const auto lead = static_cast<unsigned char>(s[i++]);
            if (lead < 0x80) continue;
            const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
            // `i` already stands past the lead byte, so the difference is the number of bytes left
            // after it. Without this test a text cut off inside a character would be read past its
            // end.
            if (more < 0 || s.size() - i < static_cast<std::size_t>(more)) return false;
            char32_t c = lead & (0x3Fu >> more);
            for (int k = 0; k < more; ++k, ++i) {
                const auto next = static_cast<unsigned char>(s[i]);
                if ((next & 0xC0) != 0x80) return false;
                // Each continuation byte adds six bits. For E2 82 AC the lead leaves 2, then 0x82,
                // then 0x20AC, the euro sign.
                c = (c << 6) | (next & 0x3Fu);
            }
            // The least character that needs each number of continuation bytes. C0 80 decodes to
            // 0, below the 0x80 of a two-byte form, and is refused as overlong.
            static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
            if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        }
        return true;
    }
    // Before an item: the separator and the indent, unless it is a key's value.
    void Item() {
        // The value after a key uses up the flag and gets no separator, since Key() has already
        // written the one for the pair.
        if (keyed_) {
            keyed_ = false;
            return;
        }
        // The outermost value starts the text, with no line break before it.
        if (depth_ == 0) return;
        text += empty_ ? "\n" : ",\n";
        text.append(depth_, ' ');
        empty_ = false;
    }
    const std::string& label_;
    // Both the number of brackets open and the number of spaces to indent by.
    std::size_t depth_ = 0;
    bool empty_ = true; // the object or array open has no item yet
    bool keyed_ = false;
};

// An object of the marks or the things layer: a point (its width and height 0) or a rectangle; a
// walker's with its property "direction".
void WriteObject(JsonText& out, int id, std::string_view name, std::string_view type, const Rect& area, bool point,
                 const std::optional<bool>& startsRight) {
    // The keys here must stay in byte order, with the optional "point" and "properties" in their
    // places between "name" and "rotation".
    out.Open('{');
    out.Key("height").Number(area.h);
    out.Key("id").Number(id);
    out.Key("name").String(name);
    if (point) out.Key("point").Flag(true);
    // Tests whether there is a direction at all, not which: an optional holding false still writes
    // the property, as "left".
    if (startsRight) {
        out.Key("properties").Open('[');
        out.Open('{');
        out.Key("name").String("direction");
        out.Key("type").String("string");
        out.Key("value").String(*startsRight ? "right" : "left");
        out.Close('}');
        out.Close(']');
    }
    out.Key("rotation").Number(0);
    out.Key("type").String(type);
    out.Key("visible").Flag(true);
    out.Key("width").Number(area.w);
    out.Key("x").Number(area.x);
    out.Key("y").Number(area.y);
    out.Close('}');
}

// An object layer's members from its "draworder" to its "objects"' key, and after them.
void OpenObjectLayer(JsonText& out, int id, std::string_view name, std::string_view order) {
    // Leaves both the layer's object and its "objects" list open, so each call needs a
    // CloseObjectLayer after the objects. The keys are split where they are because the remaining
    // ones, from "opacity" on, sort after "objects".
    out.Open('{');
    out.Key("draworder").String(order);
    out.Key("id").Number(id);
    out.Key("name").String(name);
    out.Key("objects").Open('[');
}
void CloseObjectLayer(JsonText& out) {
    out.Close(']');
    out.Key("opacity").Number(1);
    out.Key("type").String("objectgroup");
    out.Key("visible").Flag(true);
    out.Key("x").Number(0);
    out.Key("y").Number(0);
    out.Close('}');
}

// A property of the map: its name, type and value (a string or a whole number).
template <class T> void WriteProperty(JsonText& out, std::string_view name, std::string_view type, const T& value) {
    out.Open('{');
    out.Key("name").String(name);
    out.Key("type").String(type);
    if constexpr (std::is_integral_v<T>) out.Key("value").Number(value);
    else out.Key("value").String(value);
    out.Close('}');
}

} // namespace

std::string WriteTiledJson(const MapData& stage, const StageMarks& marks, const TilesetImage& sheet,
                           const std::string& label, const std::optional<std::string>& name) {
    const int columns = stage.map.columns(), rows = stage.map.rows();
    // Whole tiles only: the default sheet of 256 x 32 gives 16 * 2 = 32. The product is taken in
    // 64 bits.
    const std::int64_t tileCount = std::int64_t{sheet.width / kTileSize} * (sheet.height / kTileSize);
    // The gids a row to a line, as the map reads.
    const std::vector<std::uint32_t> gids = GidsOf(stage, sheet, label);
    std::string data = "[";
    for (std::size_t k = 0; k < gids.size(); ++k) {
        // With 20 columns, cells 0, 20, 40 and so on start a new line. The three spaces match the
        // indent of the layer's members, which lie inside the map, the list of layers and the
        // layer itself.
        if (k % static_cast<std::size_t>(columns) == 0) data += k == 0 ? "\n   " : ",\n   ";
        else data += ',';
        data += std::to_string(gids[k]);
    }
    data += "]";
    JsonText out(label);
    out.Open('{');
    out.Key("height").Number(rows);
    out.Key("infinite").Flag(false);
    out.Key("layers").Open('[');
    out.Open('{');
    out.Key("data").Raw(data);
    out.Key("height").Number(rows);
    out.Key("id").Number(1);
    out.Key("name").String("stage");
    out.Key("opacity").Number(1);
    out.Key("type").String("tilelayer");
    out.Key("visible").Flag(true);
    out.Key("width").Number(columns);
    out.Key("x").Number(0);
    out.Key("y").Number(0);
    out.Close('}');
    // Counts on through both object layers, because object ids are unique in the whole map, not in
    // each layer. Layer ids are numbered apart from them, 1 to 3.
    int nextId = 1;
    // This layer is written even when there is neither a start nor a goal; its "objects" is then
    // [].
    OpenObjectLayer(out, 2, "marks", "topdown");
    if (marks.start)
        WriteObject(out, nextId++, "start", "", Rect{marks.start->x, marks.start->y, 0, 0}, true, std::nullopt);
    if (marks.goal)
        WriteObject(out, nextId++, "goal", "", *marks.goal, marks.goal->w == 0 && marks.goal->h == 0, std::nullopt);
    CloseObjectLayer(out);
    // The things, in a layer of their own: each by its class (Tiled 1.10's "type") and name.
    if (!marks.things.empty()) {
        OpenObjectLayer(out, 3, "things", "index");
        for (const StageThing& thing : marks.things) {
            const char* kind = ThingKindName(thing.kind);
            // Spikes keep their area as a rectangle and the other kinds are marked as points. A
            // walker gets its direction written out even when it is the default, left.
            WriteObject(out, nextId++, kind, kind, thing.area, thing.kind != ThingKind::Spikes,
                        thing.kind == ThingKind::Walker ? std::optional<bool>(thing.startsRight) : std::nullopt);
        }
        CloseObjectLayer(out);
    }
    out.Close(']');
    // One past the highest layer id used: 3 with the stage and marks layers alone, 4 when the
    // things layer took id 3. Tiled gives out new ids from here.
    out.Key("nextlayerid").Number(marks.things.empty() ? 3 : 4);
    // Already one past the last id given: a start, a goal and three things use 1 to 5, and this is
    // 6.
    out.Key("nextobjectid").Number(nextId);
    out.Key("orientation").String("orthogonal");
    // The key is left out when it would hold nothing. A stage 330 pixels wide on 21 columns
    // differs from 21 * 16 = 336, so its stageWidth of 330 is written and the reader can restore
    // the exact size.
    if (name || stage.width != columns * kTileSize || stage.height != rows * kTileSize) {
        out.Key("properties").Open('[');
        if (name) WriteProperty(out, "name", "string", *name);
        if (stage.width != columns * kTileSize) WriteProperty(out, "stageWidth", "int", stage.width);
        if (stage.height != rows * kTileSize) WriteProperty(out, "stageHeight", "int", stage.height);
        out.Close(']');
    }
    out.Key("renderorder").String("right-down");
    out.Key("tileheight").Number(kTileSize);
    out.Key("tilesets").Open('[');
    out.Open('{');
    out.Key("columns").Number(sheet.width / kTileSize);
    // Has to agree with the gids written above, where tile n is n + 1 and 0 is an empty cell.
    out.Key("firstgid").Number(1);
    out.Key("image").String(sheet.name);
    out.Key("imageheight").Number(sheet.height);
    out.Key("imagewidth").Number(sheet.width);
    out.Key("margin").Number(0);
    out.Key("name").String("tiles");
    out.Key("spacing").Number(0);
    out.Key("tilecount").Number(tileCount);
    out.Key("tileheight").Number(kTileSize);
    out.Key("tilewidth").Number(kTileSize);
    out.Close('}');
    out.Close(']');
    out.Key("tilewidth").Number(kTileSize);
    out.Key("type").String("map");
    // The format version goes with the objects' class being written under "type", as 1.10 has it.
    out.Key("version").String("1.10");
    out.Key("width").Number(columns);
    out.Close('}');
    out.text += '\n';
    // The text is a member of a local, not a local itself, so without the move it would be copied.
    return std::move(out.text);
}

} // namespace kelvane
