#include "host/dbus/protocol_names.h"
#include "host/dbus/status_notifier_item.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "host/dbus/method_table.h"
#include "host/dbus/properties.h"

namespace host::dbus {
namespace {


const MethodTable& methods() {
    static const MethodTable table({
        {names::kItem, "Activate", "ii"},
        {names::kItem, "SecondaryActivate", "ii"},
        {names::kItem, "ContextMenu", "ii"},
        {names::kItem, "Scroll", "is"},
        {names::kItem, "ProvideXdgActivationToken", "s"},
    }, true);
    return table;
}

// a(iiay): every image the icon has.
void writePixmaps(Writer& into, const std::vector<Image>& images) {
    Writer list = into.array("(iiay)");
    for (const Image& image : images) {
        if (image.width <= 0 || image.height <= 0) continue;
        // Goes out of scope at each turn, which closes the structure before the next one opens in
        // the same array.
        Writer one = list.structure();
        one.int32(image.width).int32(image.height).bytes(argb32NetworkOrder(image));
    }
}

bool sameImages(const std::vector<Image>& a, const std::vector<Image>& b) {
    // Both ends are given, so lists of different length compare unequal instead of reading past
    // the shorter one; order counts too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Image& x, const Image& y) {
        return x.width == y.width && x.height == y.height && x.pixels == y.pixels;
    });
}

}  // namespace

std::vector<std::uint8_t> argb32NetworkOrder(const Image& image) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(image.pixels.size() * 4);
    for (std::uint32_t p : image.pixels) {
        // Shifting from the top gives the same bytes on any machine: 0x80FF4020 becomes 80 FF 40
        // 20.
        bytes.push_back(std::uint8_t(p >> 24));
        bytes.push_back(std::uint8_t(p >> 16));
        bytes.push_back(std::uint8_t(p >> 8));
        bytes.push_back(std::uint8_t(p));
    }
    return bytes;
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Bus> bus, int number, Look look, Clicked clicked,
                                       DBusMenu::Source menu, WatcherRegistration::Clock clock)
    : bus_(std::move(bus)),
      name_(std::string(names::kItemNamePrefix) + std::to_string(getpid()) + "-" + std::to_string(number)),
      look_(std::move(look)),
      clicked_(std::move(clicked)),
      registration_(*bus_, name_, names::kItemPath, std::move(clock)) {
    ownsName_ = bus_->requestName(name_);
    menu_ = std::make_unique<DBusMenu>(*bus_, names::kItemMenuPath, std::move(menu));
    bus_->exportObject(names::kItemPath, [this](const Message& call) { return handle(call); });
}

StatusNotifierItem::~StatusNotifierItem() {
    bus_->unexportObject(names::kItemPath);
    menu_.reset();
    if (ownsName_) bus_->releaseName(name_);
    bus_->flush();
}

void StatusNotifierItem::registerWithWatcher(WatcherRegistration::Answered done) {
    registration_.start(std::move(done));
}

void StatusNotifierItem::setLook(Look look) {
    const Look before = std::exchange(look_, std::move(look));
    const auto say = [&](const char* member) { bus_->send(Message::signal(names::kItemPath, names::kItem, member)); };
    if (!sameImages(before.images, look_.images)) say("NewIcon");
    if (before.tip != look_.tip) say("NewToolTip");
    if (before.title != look_.title) say("NewTitle");
}

bool StatusNotifierItem::handle(const Message& call) {
    if (methods().refuseWrongArguments(*bus_, call)) return true;
    static const std::vector<std::string> kNames = {"Category", "Id", "Title", "Status", "WindowId",
                                                    "IconName", "IconPixmap", "OverlayIconName", "AttentionIconName",
                                                    "ToolTip", "ItemIsMenu", "Menu"};
    const PropertySet properties{names::kItem, kNames, [this](const std::string& name, Writer& into) {
        if (name == "Category") into.variant("s").string("ApplicationStatus");
        else if (name == "Id") into.variant("s").string(look_.id);
        else if (name == "Title") into.variant("s").string(look_.title);
        else if (name == "Status") into.variant("s").string("Active");
        else if (name == "WindowId") into.variant("i").int32(0);
        else if (name == "IconPixmap") {
            Writer v = into.variant("a(iiay)");
            writePixmaps(v, look_.images);
        } else if (name == "ToolTip") {
            // (icon name, icon pixmaps, title, description): the tip is the title; no second line.
            Writer v = into.variant("(sa(iiay)ss)");
            Writer tip = v.structure();
            tip.string("");
            writePixmaps(tip, {});
            tip.string(look_.tip).string("");
        } else if (name == "ItemIsMenu") into.variant("b").boolean(false);
        else if (name == "Menu") into.variant("o").objectPath(names::kItemMenuPath);
        else into.variant("s").string("");  // the icon names: pixels only
    }};
    if (answerProperties(*bus_, call, properties)) return true;
    if (call.interface() != names::kItem) return false;
    const std::string member = call.member();
    const int button = member == "Activate" ? 1 : member == "SecondaryActivate" ? 2 : member == "ContextMenu" ? 3 : 0;
    if (button) {
        Reader r = call.reader();
        const int x = r.int32();
        const int y = r.int32();
        if (r.failed()) {
            bus_->send(call.error(DBUS_ERROR_INVALID_ARGS, "a point (ii)"));
            return true;
        }
        bus_->send(call.methodReturn());
        if (clicked_) clicked_(button, Point{x, y});
        return true;
    }
    if (member == "Scroll" || member == "ProvideXdgActivationToken") {
        bus_->send(call.methodReturn());  // nothing on Windows answers to them
        return true;
    }
    return false;
}

}  // namespace host::dbus
