#include "win32/dialog_template.h"

#include "win32api/resource_constants.h"
#include "win32/template_reader.h"

namespace win32 {
namespace {

TemplateName readName(ByteReader& in) {
    TemplateName name;
    std::uint16_t first = in.u16();
    if (first == 0xFFFF) {
        name.ordinal = in.u16();
    } else if (first != 0) {
        // The word just read is already the first character of the text, so step back over it; a
        // first word of 0 is an absent field.
        in.seek(in.offset() - 2);
        name.text = in.text();
    }
    return name;
}

bool refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

}  // namespace

std::optional<DialogTemplate> parseDialogTemplate(std::span<const std::uint8_t> bytes, std::string* why) {
    ByteReader in(bytes);
    DialogTemplate t;
    t.version = in.u16();
    t.signature = in.u16();
    if (in.failed()) {
        refuse(why, "the dialog's header is cut short");
        return std::nullopt;
    }
    // The plain form begins with its style where the extended one has 1 and 0xFFFF.
    const bool extended = t.version == 1 && t.signature == 0xFFFF;
    if (extended) {
        t.helpId = in.u32();
        t.exStyle = in.u32();
        t.style = in.u32();
    } else {
        t.style = std::uint32_t(t.version) | std::uint32_t(t.signature) << 16;
        t.version = t.signature = 0;
        t.exStyle = in.u32();
    }
    std::uint16_t count = in.u16();
    t.x = std::int16_t(in.u16());
    t.y = std::int16_t(in.u16());
    t.cx = std::int16_t(in.u16());
    t.cy = std::int16_t(in.u16());
    t.menu = readName(in);
    t.windowClass = readName(in);
    t.title = in.text();
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        t.pointSize = in.u16();
        if (extended) {
            t.weight = in.u16();
            t.italic = in.u8();
            t.charset = in.u8();
        }
        t.typeface = in.text();
    }
    if (in.failed()) {
        refuse(why, "the dialog's header is cut short");
        return std::nullopt;
    }
    for (std::uint16_t k = 0; k < count; ++k) {
        in.align4();
        DialogItemTemplate item;
        if (extended) {
            item.helpId = in.u32();
            item.exStyle = in.u32();
            item.style = in.u32();
        } else {
            item.style = in.u32();
            item.exStyle = in.u32();
        }
        item.x = std::int16_t(in.u16());
        item.y = std::int16_t(in.u16());
        item.cx = std::int16_t(in.u16());
        item.cy = std::int16_t(in.u16());
        item.id = extended ? in.u32() : in.u16();
        item.windowClass = readName(in);
        item.title = readName(in);
        std::uint16_t extra = in.u16();
        auto data = in.bytes(extra);
        item.extra.assign(data.begin(), data.end());
        if (in.failed()) {
            refuse(why, "control " + std::to_string(k + 1) + " of " + std::to_string(count) + " is cut short");
            return std::nullopt;
        }
        t.items.push_back(std::move(item));
    }
    return t;
}

}  // namespace win32
