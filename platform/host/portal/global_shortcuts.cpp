#include "host/dbus/protocol_names.h"
#include "host/portal/global_shortcuts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <utility>

#include "host/event_loop.h"
#include "host/portal/kde_shortcut_registry.h"

namespace host::portal {

namespace names = dbus::names;
namespace {


// A piece of an object path: letters, digits and underscores only.
std::string pathElement(std::string text) {
    // Works byte by byte: "my-app" becomes "my_app". The cast matters, since isalnum is undefined
    // for a negative char, as bytes above 0x7F can be.
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

// Built from the key's id alone, as in "hotkey-1124"; the window plays no part, which is why bind
// refuses a second key with the same id.
std::string shortcutIdOf(const HotKey& key) { return "hotkey-" + std::to_string(key.id); }

// One shortcut, a(sa{sv}), as both CreateSession's option and BindShortcuts take it.
void writeShortcut(dbus::Writer& into, const std::string& id, const std::string& description,
                   const std::string& trigger) {
    // The writers are destroyed in reverse order of declaration, so the properties close first,
    // then the structure, then the list. A container has to be closed before the one around it.
    dbus::Writer list = into.array("(sa{sv})");
    dbus::Writer shortcut = list.structure();
    shortcut.string(id);
    dbus::Writer properties = shortcut.array("{sv}");
    properties.entry("description", description);
    properties.entry("preferred_trigger", trigger);
}

// One entry of a Response's results (its vardict), its value ready to read; nothing when the
// portal sent no such entry.
std::optional<dbus::Reader> resultValue(const dbus::Message& response, const std::string& wanted) {
    dbus::Reader r = response.reader();
    r.uint32();
    dbus::Reader results = r.recurse();
    while (results.more()) {
        dbus::Reader entry = results.recurse();
        const std::string key = entry.string();
        if (!entry.failed() && key == wanted) return entry.recurse();
    }
    return std::nullopt;
}

// A Response's code (0: granted). An answer that is not a Response's (ua{sv}) ended the request
// some other way (2), as a portal that failed says.
unsigned responseCode(const dbus::Message& response) {
    if (response.signature() != "ua{sv}") return 2;
    return response.reader().uint32();
}

// The ids in a Response's `shortcuts` result.
std::vector<std::string> boundIds(const dbus::Message& response) {
    std::vector<std::string> ids;
    std::optional<dbus::Reader> value = resultValue(response, "shortcuts");
    if (!value) return ids;
    dbus::Reader list = value->recurse();
    while (list.more()) {
        dbus::Reader shortcut = list.recurse();
        const std::string id = shortcut.string();
        if (!shortcut.failed()) ids.push_back(id);
    }
    return ids;
}

std::string sessionHandleOf(const dbus::Message& response) {
    std::optional<dbus::Reader> value = resultValue(response, "session_handle");
    if (!value) return {};
    // Portals have sent it as a path and as a string; it becomes the path of calls we make, which
    // libdbus would end the process for if it were no path.
    const std::string handle = value->string();
    return value->failed() || !dbus_validate_path(handle.c_str(), nullptr) ? std::string() : handle;
}

// Serves only the bus until done() or for at most ms, as a blocking call would wait: in a loop
// of its own that holds this bus alone.
void serveBusUntil(dbus::Bus& bus, const std::function<bool()>& done, int ms) {
    EventLoop loop;
    loop.add(bus.loopSource());
    const Millis end = EventLoop::steadyMillis() + ms;
    while (!done() && bus.connected() && EventLoop::steadyMillis() < end)
        if (!loop.waitOnce(end)) break;
}

// Gives the error's name, followed by ": " and its text when the first argument is a string. The
// type is checked first because an error may carry no argument.
std::string errorOf(const dbus::Message& reply) {
    if (!reply) return "no answer";
    dbus::Reader r = reply.reader();
    const std::string text = r.type() == DBUS_TYPE_STRING ? r.string() : std::string();
    return reply.errorName() + (text.empty() ? "" : ": " + text);
}

}  // namespace

std::string shortcutTrigger(unsigned modifiers, unsigned vk) {
    std::string key;
    // Function keys run from 0x70 (F1) to 0x87 (F24): 0x7B gives 0x7B - 0x70 + 1 = 12, so "F12".
    // Letters are written in lower case, the key symbol of the key without Shift.
    if (vk >= 0x70 && vk <= 0x87) key = "F" + std::to_string(vk - 0x70 + 1);
    else if (vk >= 'A' && vk <= 'Z') key = std::string(1, char(vk - 'A' + 'a'));
    else if (vk >= '0' && vk <= '9') key = std::string(1, char(vk));
    // Leaves before the modifiers are added; otherwise an unnameable key would give "CTRL+" and
    // bind's test for an empty trigger would miss it.
    if (key.empty()) return {};
    std::string text;
    // The order is fixed whatever the order of the flags: Control and Shift with A give
    // "CTRL+SHIFT+a".
    if (modifiers & ModControl) text += "CTRL+";
    if (modifiers & ModAlt) text += "ALT+";
    if (modifiers & ModShift) text += "SHIFT+";
    if (modifiers & ModWin) text += "LOGO+";
    return text + key;
}

std::unique_ptr<GlobalShortcuts> GlobalShortcuts::open(dbus::Bus& bus, std::string programName, PressHandler onPress,
                                                       std::string* why, uid_t user) {
    auto fail = [&](std::string reason) -> std::unique_ptr<GlobalShortcuts> {
        if (why) *why = std::move(reason);
        return nullptr;
    };
    // A portal is usually started on demand: ask the bus to start it, and wait until it runs.
    dbus::Message start = dbus::Message::methodCall(names::kBus, names::kBusPath, names::kBus, "StartServiceByName");
    start.writer().string(names::kPortal).uint32(0);
    const dbus::Message started = bus.callAndWait(start, 25000);
    if (started.isError()) return fail("no desktop portal on the session bus (" + errorOf(started) + ")");

    dbus::Message get = dbus::Message::methodCall(names::kPortal, names::kPortalPath, names::kProperties, "Get");
    get.writer().string(names::kGlobalShortcuts).string("version");
    const dbus::Message version = bus.callAndWait(get, kPromptMillis);
    if (version.isError()) return fail("the desktop portal offers no global shortcuts (" + errorOf(version) + ")");

    const std::string portalOwner = bus.nameOwner(names::kPortal);
    if (portalOwner.empty()) return fail("the desktop portal left the session bus");
    // Its signals speak for the desktop's keys: only a portal of our own user's is trusted.
    auto ours = std::make_shared<std::optional<bool>>();
    bus.peers().isOf(portalOwner, user, [ours](bool mine) { *ours = mine; });
    serveBusUntil(bus, [&] { return ours->has_value(); }, kPromptMillis);
    if (!ours->value_or(false)) return fail("the program that owns the desktop portal's name runs as another user");
    return std::unique_ptr<GlobalShortcuts>(
        new GlobalShortcuts(bus, std::move(programName), portalOwner, std::move(onPress), user));
}

GlobalShortcuts::GlobalShortcuts(dbus::Bus& bus, std::string programName, std::string portalOwner,
                                 PressHandler onPress, uid_t user)
    : bus_(bus), programName_(std::move(programName)), portalOwner_(std::move(portalOwner)), user_(user),
      onPress_(std::move(onPress)) {
    activatedSubscription_ =
        bus_.subscribe({names::kPortal, names::kPortalPath, names::kGlobalShortcuts, "Activated", ""},
                       [this](const dbus::Message& signal) { activated(signal); });
    ownerWatch_ = bus_.watchName(names::kPortal, [this](const std::string& newOwner) { portalChanged(newOwner); });
}

// Clearing alive_ comes first: reply handlers left over from ask hold a copy of that pointer and
// read it before they touch this object. Sessions are closed next, then the handlers that capture
// this are unsubscribed.
GlobalShortcuts::~GlobalShortcuts() {
    *alive_ = false;
    for (const Session& session : sessions_) closeSession(session.handle);
    for (int subscription : pendingAnswers_) bus_.unsubscribe(subscription);
    bus_.unsubscribe(activatedSubscription_);
    bus_.unsubscribe(ownerWatch_);
    bus_.flush();
}

// The counter rises before use, so a program named "harnolt" starts with "harnolt_1". A fresh
// token per request gives each its own path, and so keeps one request's Response from being taken
// for another's.
std::string GlobalShortcuts::nextToken() { return pathElement(programName_) + "_" + std::to_string(++nextToken_); }

// The request's path is known before the call, so nothing the portal answers is missed.
std::string GlobalShortcuts::requestPath(const std::string& token) const {
    std::string sender = bus_.uniqueName().substr(1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    return std::string(names::kPortalPath) + "/request/" + sender + "/" + token;
}

dbus::Message GlobalShortcuts::createSessionCall(const HotKey& key, const std::string& token) const {
    dbus::Message create =
        dbus::Message::methodCall(names::kPortal, names::kPortalPath, names::kGlobalShortcuts, "CreateSession");
    {  // each container closes as its scope ends, the innermost first
        dbus::Writer args = create.writer();
        dbus::Writer options = args.array("{sv}");
        options.entry("handle_token", token);
        options.entry("session_handle_token", sessionTokenOf(key));
        dbus::Writer entry = options.dictEntry();
        entry.string("shortcuts");
        dbus::Writer value = entry.variant("a(sa{sv})");
        writeShortcut(value, shortcutIdOf(key), descriptionOf(key), shortcutTrigger(key.modifiers, key.vk));
    }
    return create;
}

dbus::Message GlobalShortcuts::bindShortcutsCall(const std::string& session, const HotKey& key,
                                                 const std::string& token) const {
    dbus::Message bind =
        dbus::Message::methodCall(names::kPortal, names::kPortalPath, names::kGlobalShortcuts, "BindShortcuts");
    {
        dbus::Writer args = bind.writer();
        args.objectPath(session);
        writeShortcut(args, shortcutIdOf(key), descriptionOf(key), shortcutTrigger(key.modifiers, key.vk));
        args.string("");  // no parent window: ours are X windows the portal may not know
        dbus::Writer options = args.array("{sv}");
        options.entry("handle_token", token);
    }
    return bind;
}

std::string GlobalShortcuts::descriptionOf(const HotKey& key) const {
    return programName_ + ": " + hotKeyName(key.modifiers, key.vk);
}

// Also the name of the shortcut's component in KDE, which knows no application id for a program
// that is not sandboxed.
std::string GlobalShortcuts::sessionTokenOf(const HotKey& key) const {
    // For "harnolt" and id 1124 this is "harnolt_hotkey_1124". The combination is left out, so an
    // id whose keys change keeps its session name.
    return pathElement(programName_ + "_hotkey_" + std::to_string(key.id));
}

// The binding stays: keys the user gives the shortcut in the settings reach us at once.
void GlobalShortcuts::tellWhenKeyless(const HotKey& key) {
    const std::string component = sessionTokenOf(key);
    // Only a definite false goes on to the message; any other answer stays silent.
    if (kdeShortcutHasKey(bus_, component, shortcutIdOf(key)) != false) return;
    const std::string name = hotKeyName(key.modifiers, key.vk);
    std::fprintf(stderr,
                 "%s: KDE's portal bound %s, but another shortcut holds that key, so KDE gave %s's shortcut no key "
                 "and %s does nothing here: in System Settings > Shortcuts, give %s a key (%s once you free it from "
                 "the other shortcut); a key set there works at once\n",
                 programName_.c_str(), name.c_str(), programName_.c_str(), name.c_str(), component.c_str(),
                 name.c_str());
}

// Whether BindShortcuts' answer bound this key; why not in *why.
bool GlobalShortcuts::boundAsAsked(unsigned code, const dbus::Message& bound, const HotKey& key, std::string* why) {
    // Code 0 alone is not enough: the portal can grant the request and still leave the shortcut
    // out of its list, so the id has to be there too.
    const std::vector<std::string> ids = boundIds(bound);
    if (code == 0 && std::find(ids.begin(), ids.end(), shortcutIdOf(key)) != ids.end()) return true;
    if (why) *why = code != 0 ? "the portal refused it (response " + std::to_string(code) + ")" : "the portal bound it to nothing";
    return false;
}

void GlobalShortcuts::ask(dbus::Message call, const std::string& token, Answered answered, Refused refused) {
    auto subscription = std::make_shared<int>(0);
    const auto finish = [this, subscription] {
        bus_.unsubscribe(*subscription);
        pendingAnswers_.erase(*subscription);
    };
    *subscription = bus_.subscribe({names::kPortal, requestPath(token), names::kRequest, "Response", ""},
                                   [this, finish, answered](const dbus::Message& signal) {
                                       if (signal.sender() != portalOwner_) return;
                                       finish();
                                       answered(responseCode(signal), signal);
                                   });
    pendingAnswers_.insert(*subscription);
    bus_.call(std::move(call), [alive = alive_, finish, refused](const dbus::Message& reply) {
        if (!*alive || !reply.isError()) return;
        finish();  // refused outright: no Response comes
        refused(errorOf(reply));
    }, kAnswerMillis);
}

bool GlobalShortcuts::pendingFor(const HotKey& key) const {
    return std::find(pending_.begin(), pending_.end(), key) != pending_.end();
}

bool GlobalShortcuts::bind(const HotKey& key, std::string* why, LateAnswer late, bool* pending) {
    if (pending) *pending = false;
    const std::string id = shortcutIdOf(key);
    const bool ours = std::any_of(sessions_.begin(), sessions_.end(), [&](const Session& s) {
        return (s.key.modifiers == key.modifiers && s.key.vk == key.vk) || s.shortcutId == id;
    });
    if (ours || pendingFor(key)) {
        if (why) *why = "held by this program already";
        return false;
    }
    if (shortcutTrigger(key.modifiers, key.vk).empty()) {
        if (why) *why = "a key the portal cannot name";
        return false;
    }
    // The answers come from the wait; this one waits for them a moment only, serving just the
    // bus, as an X grab waits for the server's answer.
    struct Outcome {
        bool answered = false, waited = true;
        std::string session, why;
    };
    auto outcome = std::make_shared<Outcome>();
    pending_.push_back(key);
    establish(key, [this, key, outcome, late](const std::string& session, const std::string& why) {
        const bool wanted = pendingFor(key);  // not released meanwhile
        std::erase(pending_, key);
        if (!session.empty() && !wanted) return closeSession(session);
        if (!session.empty()) sessions_.push_back(Session{key, session, shortcutIdOf(key)});
        *outcome = Outcome{true, outcome->waited, session, why};
        if (!outcome->waited && wanted && late) late(!session.empty(), why);
    });
    serveBusUntil(bus_, [&] { return outcome->answered; }, kPromptMillis);
    outcome->waited = false;
    if (!outcome->answered) {
        if (pending) *pending = bus_.connected();
        if (why) *why = "the portal did not answer within " + std::to_string(kPromptMillis / 1000) + " s";
        return false;
    }
    if (outcome->session.empty()) {
        if (why) *why = outcome->why;
        return false;
    }
    tellWhenKeyless(key);
    return true;
}

void GlobalShortcuts::release(WindowId window, int id) {
    std::erase_if(pending_, [&](const HotKey& k) { return k.window == window && k.id == id; });
    auto it = std::find_if(sessions_.begin(), sessions_.end(),
                           [&](const Session& s) { return s.key.window == window && s.key.id == id; });
    if (it == sessions_.end()) return;
    closeSession(it->handle);
    sessions_.erase(it);
}

void GlobalShortcuts::closeSession(const std::string& handle) {
    if (handle.empty() || !bus_.connected()) return;
    bus_.send(dbus::Message::methodCall(names::kPortal, handle, names::kSession, "Close"));
    bus_.flush();
}

// A portal that goes takes its sessions along. One that comes (the same restarted, or another)
// is asked again for every key, with the same session token, so the desktop finds the user's own
// trigger again.
void GlobalShortcuts::portalChanged(const std::string& newOwner) {
    portalOwner_.clear();
    for (Session& s : sessions_) s.handle.clear();
    if (newOwner.empty()) return;
    bus_.peers().isOf(newOwner, user_, [this, alive = alive_, newOwner](bool ours) {
        if (!*alive) return;
        if (!ours) {
            std::fprintf(stderr, "%s: the desktop portal's name went to a program of another user, which is not trusted with the hot keys\n",
                         programName_.c_str());
            return;
        }
        portalOwner_ = newOwner;
        for (const Session& s : sessions_) rebind(s.key);
    });
}

void GlobalShortcuts::rebind(const HotKey& key) {
    establish(key, [this, key](const std::string& session, const std::string& why) {
        if (!session.empty()) return adopt(key, session);
        if (std::none_of(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.key == key; })) return;
        std::fprintf(stderr, "%s: the desktop's portal restarted and did not bind %s again (%s); it does nothing here until %s starts again\n",
                     programName_.c_str(), hotKeyName(key.modifiers, key.vk).c_str(), why.c_str(), programName_.c_str());
    });
}

// From the bus's dispatch where no wait may nest: each step starts from the answer to the one
// before. A session the portal made for a shortcut it then did not bind is closed.
void GlobalShortcuts::establish(const HotKey& key, Established done) {
    const std::string createToken = nextToken();
    const auto refused = [done](const std::string& why) { done("", why); };
    ask(createSessionCall(key, createToken), createToken, [this, key, done, refused](unsigned code, const dbus::Message& created) {
        const std::string session = sessionHandleOf(created);
        if (code != 0 || session.empty()) return done("", "the portal refused a session (response " + std::to_string(code) + ")");
        // KDE Plasma 5.27 binds the shortcut from CreateSession's option and lists it in its
        // answer; its BindShortcuts would only open System Settings' shortcut page, at every start.
        if (boundAsAsked(0, created, key, nullptr)) return done(session, "");
        const std::string bindToken = nextToken();
        ask(bindShortcutsCall(session, key, bindToken), bindToken,
            [this, key, session, done](unsigned code, const dbus::Message& bound) {
                std::string why;
                if (boundAsAsked(code, bound, key, &why)) return done(session, "");
                closeSession(session);
                done("", why);
            },
            refused);
    }, refused);
}

// A rebound session belongs to its key, unless the key was released while the portal answered.
void GlobalShortcuts::adopt(const HotKey& key, const std::string& session) {
    // Compares the whole key and not just its id, so a different key registered under the same id
    // does not take this session.
    auto it = std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.key == key; });
    if (it == sessions_.end()) return closeSession(session);
    it->handle = session;
}

void GlobalShortcuts::activated(const dbus::Message& signal) {
    if (signal.sender() != portalOwner_) return;  // only the portal speaks for the desktop's keys
    dbus::Reader r = signal.reader();
    // The session path and shortcut id come first in the signal; what follows them is not read.
    const std::string session = r.string();
    const std::string shortcut = r.string();
    if (r.failed()) return;
    // Both session and id must match, and anything else is dropped silently. The handler receives
    // a reference into sessions_, valid only while that entry stays in place.
    for (const Session& s : sessions_)
        if (s.handle == session && s.shortcutId == shortcut) return onPress_(s.key);
}

}  // namespace host::portal
